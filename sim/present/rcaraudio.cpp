/*
 * Turns the state of a car into sound: each frame Update reads engine, gearbox, wheels and
 * controls, gives the sets their value and level, and lets the sets push the result to their
 * channels last. Alongside the sets there are single sounds, loaded from the car's folder or the
 * common one; a slot stays null when its file is absent, so each use tests it. Looping singles run
 * all the time and are switched by volume. Load must run before Update, which otherwise returns at
 * once.
 */
#include "sim/present/rcaraudio.h"

#include <algorithm>
#include <cmath>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "sim/present/raudioproducer.h"
#include "sim/present/raudioset.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarcontrols.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rwheel.h"

namespace {

// Indexed by the set constants and used as the ini section names, so the order here must match
// those constants.
const char* const kNames[RCarAudio::SETS] = {
    "accelerate_out", "decelerate_out", "accelerate_in", "decelerate_in", "reverse_in",
    "reverse_out",    "throttle_on",    "throttle_off",  "skid",          "wind",
    "collide",        "brake_squeal",   "bumpstop",      "horn",          "gearwhine",
    "gearwhine_off",  "brake"};

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

bool HasProducers(const RAudioset* s) { return s && s->GetProducerCount() > 0; }

}  // namespace

const char* RCarAudio::SetName(int i) { return i >= 0 && i < SETS ? kNames[i] : ""; }

RCarAudio::RCarAudio(RCar* c) : car(c) {}

RCarAudio::~RCarAudio() = default;

void RCarAudio::Load(const QInfo* ini, bool hook) {
  for (int i = 0; i < SETS; i++) {
    sets[i] = std::make_unique<RAudioset>(car, kNames[i]);
    const bool hooked = i <= DECELERATE_IN || i == SKID || i == WIND || i == GEARWHINE ||
                        i == GEARWHINE_OFF || i == BRAKE;
    // Added to the existing flags, because the set's Load starts its sounds only while ENVELOPE is
    // set.
    if (hook && hooked) sets[i]->SetFlags(sets[i]->GetFlags() | RAudioset::CAMERA_HOOK);
    if (!sets[i]->Load(ini)) qwarn("Can't load audio set %d (%s)", i, kNames[i]);
  }
  // The brake set starts at full level; the skid set takes its producers' natural pitch.
  for (int k = 0; k < 1000; k++)
    sets[BRAKE]->SetLevel(1);
  sets[SKID]->SetMode(RAudioset::PITCH_NATURAL);
  qstring key;
  // The returned pointer refers to the shared key and holds until the next call, so each name is
  // used up by LoadSingle before another is fetched.
  auto file = [&](const char* name, const char* fallback = nullptr) {
    key = "";
    if (ini) ini->GetString(name, &key, "");
    if (key.IsEmpty() && ini && fallback) ini->GetString(fallback, &key, "");
    return key.cstr();
  };
  LoadSingle(SKID_SOUND, file("audio.skid.sample", "car.skid.sample"), true);
  LoadSingle(SKID_SOUND2, file("audio.skid.sample2"), true);
  LoadSingle(HORN_SOUND, file("audio.horn.sample"), true);
  LoadSingle(INDICATOR_SOUND, file("audio.indicator.sample"), true);
  LoadSingle(SHIFT_IN, file("audio.shiftin.sample"), false);
  LoadSingle(SHIFT_OUT, file("audio.shiftout.sample"), false);
  LoadSingle(SHIFT_MISS, "shift_miss.wav", false);
  LoadSingle(STARTER, "starter.wav", false);
}

void RCarAudio::LoadSingle(int slot, const char* name, bool loop) {
  // The old sound goes first; each early return below then leaves the slot empty.
  singles[slot].reset();
  if (!name || !*name) return;
  std::string path = std::string("data/cars/") + car->GetFolderName() + "/" + name;
  if (!QFileExists(path.c_str())) path = std::string("data/audio/") + name;
  if (!QFileExists(path.c_str())) return;
  auto p = std::make_unique<RAudioProducer>(path.c_str());
  if (!p->IsSampleLoaded()) return;
  p->SetLoop(loop);
  if (loop) {
    p->Play();
    p->SetVolume(0);
  }
  singles[slot] = std::move(p);
}

void RCarAudio::Silence() {
  for (auto& s : sets)
    if (s) {
      // Enough steps to bring the level practically to 0 at once; Update then passes it to the
      // channels.
      for (int k = 0; k < 1000; k++)
        s->SetLevel(0);
      s->Update();
    }
}

void RCarAudio::Update(bool cockpit, bool localSilent) {
  if (!sets[0]) return;
  const REngine* engine = car->GetEngine();
  // From radians per second to turns per minute: 628.3 becomes about 6000.
  const float rpm = engine->GetRotationalVelocity() / 6.2831853f * 60;
  const float T = engine->GetTorque();
  const float speed = car->GetSpeed();
  const float throttle = car->GetControls().throttle;
  const float brakes = car->GetControls().brakes;
  // A hidden car has factor 0, which mutes the sounds that are multiplied by it.
  const float a = (car->GetFlags() & RCar::HIDDEN) ? 0.0f : 1.0f;
  bool accelerating = T > 0;

  int acc = cockpit ? ACCELERATE_IN : ACCELERATE_OUT;
  int dec = cockpit ? DECELERATE_IN : DECELERATE_OUT;
  // A car without the wanted cockpit or deceleration sounds falls back to the outside pair and
  // counts as accelerating, which also steers the gear whine below.
  if (!HasProducers(sets[accelerating ? acc : dec].get())) {
    acc = ACCELERATE_OUT;
    dec = DECELERATE_OUT;
    accelerating = true;
  }
  // With a deceleration set, L blends the pair: throttle 0.4 over an idle throttle of 0.1 gives
  // 0.6 for acceleration and 0.4 for deceleration. Without one, the single set gets louder with
  // torque: 100 gives 0.9.
  float L = HasProducers(sets[dec].get()) ? 2 * (throttle - engine->CalcIdleThrottle(rpm))
                                          : std::fabs(T) / 400 + 0.65f;
  if (localSilent) L = 0;
  L = Clamp(L, 0, 1);

  if (HasProducers(sets[BRAKE].get())) {
    sets[BRAKE]->SetValue(44100);
    // Repeated so that the level follows the brakes within this frame instead of gliding there
    // over many.
    for (int k = 0; k < 1000; k++)
      sets[BRAKE]->SetLevel(brakes * speed);
  }
  sets[acc]->SetLevel(L * a);
  if (HasProducers(sets[dec].get()))
    sets[dec]->SetLevel((1 - L) * a);
  else
    sets[dec]->SetLevel(L * a);
  const int otherAcc = acc == ACCELERATE_OUT ? ACCELERATE_IN : ACCELERATE_OUT;
  const int otherDec = dec == DECELERATE_OUT ? DECELERATE_IN : DECELERATE_OUT;
  // The pair of the other view glides to 0, so a camera change fades: after 22 frames about a
  // tenth of the level is left. All four sets still get the engine speed below, which keeps the
  // fading ones in tune.
  sets[otherAcc]->SetLevel(0);
  sets[otherDec]->SetLevel(0);
  const float jitter = engine->GetJitter().value;
  for (int i = ACCELERATE_OUT; i <= DECELERATE_IN; i++)
    sets[i]->SetValue(rpm + jitter);

  sets[WIND]->SetValue(speed);
  sets[WIND]->SetLevel(speed * 0.01f * a);

  const RGearBox* box = car->GetGearBox();
  const float gearV = box ? box->GetRotationalVelocity() : 0;
  // A torque of 200 gives 0.65, and 340 or more gives 1. Below speed 5 this is scaled down to
  // nothing at standstill; at 5 the factor is exactly 1, so there is no jump.
  float g = std::min(1.0f, std::fabs(T) * 0.0025f + 0.15f);
  if (speed < 5) g *= speed * 0.2f;
  g = Clamp(g, 0, 1) * a;
  sets[GEARWHINE]->SetValue(gearV);
  sets[GEARWHINE_OFF]->SetValue(gearV);
  // With no separate off-throttle set, one whine plays for both cases; otherwise the two swap with
  // the torque.
  if (!HasProducers(sets[GEARWHINE_OFF].get())) {
    sets[GEARWHINE]->SetLevel(g);
  } else {
    sets[GEARWHINE]->SetLevel(accelerating ? g : 0);
    sets[GEARWHINE_OFF]->SetLevel(accelerating ? 0 : g);
  }

  float s1 = 0, s2 = 0;
  for (int i = 0; i < car->GetWheelCount(); i++) {
    s1 += std::fabs(car->GetWheel(i)->skidIntensityLong);
    s2 += std::fabs(car->GetWheel(i)->skidIntensityLat);
  }
  const RBody* body = car->GetBody();
  auto place = [&](RAudioProducer* p) {
    if (p && body) p->Set3DAttributes(body->position, body->velocity);
  };
  // Single skid sounds take precedence; the skid set then gets no level and stays at its initial
  // 0. Lengthwise slip drives the first sound and sideways slip the second: wheel slips adding up
  // to 1 give volume 0.5.
  if (singles[SKID_SOUND] || singles[SKID_SOUND2]) {
    if (RAudioProducer* p = singles[SKID_SOUND2].get()) p->SetVolume(Clamp(s2 * 0.5f * a, 0, 1));
    if (RAudioProducer* p = singles[SKID_SOUND].get()) p->SetVolume(Clamp(s1 * 0.5f * a, 0, 1));
    place(singles[SKID_SOUND].get());
    place(singles[SKID_SOUND2].get());
  } else {
    // Here the slip is the envelope's input, so the producers' windows lie within 0..10.
    sets[SKID]->SetValue(Clamp((s1 + s2) * 0.5f * a, 0, 10));
    sets[SKID]->SetLevel(1);
  }
  const RCarControls& c = car->GetControls();
  if (RAudioProducer* p = singles[HORN_SOUND].get()) p->SetVolume(c.horn != 0 ? a : 0);
  if (RAudioProducer* p = singles[INDICATOR_SOUND].get())
    p->SetVolume(c.indicatorLeft != 0 || c.indicatorRight != 0 || c.hazardLights != 0 ? a : 0);
  for (int i : {HORN_SOUND, INDICATOR_SOUND, SHIFT_IN, SHIFT_OUT})
    place(singles[i].get());

  for (auto& s : sets)
    s->Update();
}
