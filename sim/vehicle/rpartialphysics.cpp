/*
 * Lets a shared library supply the car's engine torque, its aerodynamic forces or both, passing
 * data as flat byte records with fixed offsets. Load must come first: it reads the ini switches
 * into flags, opens the library and looks up its entry points. SetStates then sends the step and
 * car records, and EngineStep and AeroStep ask for results, each going ahead only if the library,
 * its flag and its entry point are all present. A false return means the plug-in contributed
 * nothing to that call. PollDebug passes the plug-in's texts to the host's console.
 */
#include "sim/vehicle/rpartialphysics.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "naxo/core/qdebug.h"
#include "naxo/core/qdynamiclibrary.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"

namespace {

// The argument's type decides how many bytes are written, so a double passed for a four-byte field
// would spill into the next one; callers cast to float for that reason. Copying the bytes also
// frees the offset from T's alignment.
template <class T>
void Put(unsigned char* at, int offset, T v) {
  std::memcpy(at + offset, &v, sizeof v);
}

}  // namespace

RPartialPhysics::RPartialPhysics(RCar* owner) : car(owner) {}

// Defined here because the header only forward-declares QDynamicLibrary, and the unique_ptr needs
// the complete type to delete it.
RPartialPhysics::~RPartialPhysics() = default;

// The flags are set before the library is opened, so they can be non-zero while nothing is loaded.
// That is why the other methods test library as well as their flag.
void RPartialPhysics::Load(const QInfo* carIni) {
  const QInfo* mainIni = car ? car->GetHost()->GetMainIni() : nullptr;
  if (!mainIni || !mainIni->GetBool("pambex.enable", false) || !carIni) return;
  qlog("RPartialPhysics: enabled (pambex.enable=1)");
  if (mainIni->GetBool("pambex.debug_input", false)) flags |= DEBUG_INPUT;
  if (mainIni->GetBool("pambex.debug_output", false)) flags |= DEBUG_OUTPUT;
  qstring model;
  carIni->GetString("partialphysics.model", &model, "");
  if (model.IsEmpty()) return;
  if (carIni->GetBool("partialphysics.engine", false)) flags |= ENGINE;
  if (carIni->GetBool("partialphysics.aero", false)) flags |= AERO;
  // Plug-ins are code: a plain name, from the program's own folder only.
  if (!RCar::IsSafeFolderName(model.cstr()) || std::strstr(model.cstr(), "..")) {
    qwarn("RPartialPhysics: refused plugin name '%s'", model.cstr());
    return;
  }
  const std::string path = std::string("data/plugins/physics/") + model.cstr() + ".so";
  qlog("RPartialPhysics: loading plugin '%s'", path.c_str());
  if (!QFileExists(path.c_str())) {
    qwarn("RPartialPhysics: no plugin '%s'; plug-ins load only from data/plugins/physics",
          path.c_str());
    return;
  }
  auto lib = std::make_unique<QDynamicLibrary>(path.c_str());
  if (!lib->IsValid()) return;
  // The member is filled only once the library has proved valid, so a non-null library means an
  // open one; on the earlier returns IsLoaded stays false.
  library = std::move(lib);
  getPluginInfo = reinterpret_cast<InfoFn>(library->GetSymbol("GetPluginInfo"));
  if (getPluginInfo) {
    // The first four bytes serve both ways: the host writes its version 1 there, and the plug-in's
    // version is read back from the same place.
    unsigned char info[1024] = {};
    Put(info, 0, 1);
    getPluginInfo(info);
    int version = 0;
    std::memcpy(&version, info, 4);
    if (version != 1) {
      qerr("RPartialPhysics: plugin (%s) version mismatch; plugin=%d, Tovik=%d\n", path.c_str(),
           version, 1);
      car->GetHost()->Print("RPartialPhysics: plugin version mismatch, see QLOG\n");
    }
  } else {
    qerr("RPartialPhysics: can't find GetPluginInfo function in plugin; this plugin won't work");
  }
  // Symbols are matched by name alone, so the cast is the only statement of the signature. A
  // missing one leaves a null pointer, which the callers test before use.
  engineStep = reinterpret_cast<StepFn>(library->GetSymbol("EngineStep"));
  if (!engineStep) qerr("RPartialPhysics: can't find EngineStep function in plugin");
  aeroStep = reinterpret_cast<StepFn>(library->GetSymbol("AeroStep"));
  if (!aeroStep) qerr("RPartialPhysics: can't find AeroStep function in plugin");
  debugGetString = reinterpret_cast<DebugFn>(library->GetSymbol("DebugGetString"));
  if (!debugGetString) qerr("RPartialPhysics: can't find DebugGetString function in plugin");
  carSetState = reinterpret_cast<StateFn>(library->GetSymbol("CarSetState"));
  if (!carSetState) qerr("RPartialPhysics: can't find CarSetState function in plugin");
  // This entry and the next are optional, so their absence is not reported.
  stepSetState = reinterpret_cast<StateFn>(library->GetSymbol("StepSetState"));
  globalSetState = reinterpret_cast<StateFn>(library->GetSymbol("GlobalSetState"));
  if (globalSetState) {
    // Version at 0 and track length at 4. The length must be a four-byte value to fit the record,
    // and it is sent only here, so the host has to know it before Load runs.
    unsigned char global[8];
    Put(global, 0, 1);
    Put(global, 4, car->GetHost()->GetTrackLength());
    globalSetState(global);
  }
}

// Builds the record the plug-in reads by offset. The fixed part takes 152 bytes and each opponent
// 56, so ten opponents end at 152 + 560 = 712, which is kCarStateSize. Clearing it first gives
// unused opponent slots and unwritten offsets a defined zero.
void RPartialPhysics::FillCarState(unsigned char* s) const {
  std::memset(s, 0, kCarStateSize);
  Put(s, 0, car->GetIndex());
  Put(s, 4, static_cast<int>(car->GetFlags() & 3));
  // The name is cut to 31 characters and a terminator, filling bytes 8 to 39 at most, so the
  // floats from 40 on are not touched.
  std::snprintf(reinterpret_cast<char*>(s + 8), 32, "%s", car->GetCarName());
  const RBody* b = car->GetBody();
  const float values[] = {static_cast<float>(b->position.x), static_cast<float>(b->position.y),
                          static_cast<float>(b->position.z), static_cast<float>(b->velocity.x),
                          static_cast<float>(b->velocity.y), static_cast<float>(b->velocity.z),
                          static_cast<float>(b->rotation.w), static_cast<float>(b->rotation.x),
                          static_cast<float>(b->rotation.y), static_cast<float>(b->rotation.z)};
  // Position, velocity and the quaternion with w first: the tenth float starts at 76 and ends just
  // before the lap distance at 80.
  for (int i = 0; i < 10; i++)
    Put(s, 40 + 4 * i, values[i]);
  Put(s, 88, car->GetEngine() ? car->GetEngine()->GetRPM() : 0.0f);
  const RCarControls& c = car->GetControls();
  Put(s, 92, c.throttle);
  Put(s, 96, c.brakes);
  Put(s, 100, c.clutch);
  // The centre of gravity's height over the mean tyre contact.
  double ground = 0;
  int contacts = 0;
  for (int w = 0; w < 4 && w < car->GetWheelCount(); w++) {
    ground += car->GetWheel(w)->contactWorld.y;
    contacts++;
  }
  // With contacts at heights 0.1, 0.1, 0.2 and 0.2 the mean is 0.15, so a body at 0.65 is sent as
  // 0.5. Without wheels the body's height is sent as it stands, which avoids a division by zero.
  Put(s, 112, static_cast<float>(b->position.y - (contacts ? ground / contacts : 0.0)));
  for (int w = 0; w < 4 && w < car->GetWheelCount(); w++) {
    const RWheel* wheel = car->GetWheel(w);
    const RSuspension* susp = car->GetSuspension(w);
    Put(s, 116 + 4 * w, (susp ? susp->length : 0.0f) + wheel->GetPenetration() + wheel->GetRadius());
    Put(s, 132 + 4 * w, wheel->steerAngle);
  }
  Put(s, 80, car->GetLapDistance());
  RCarHost::Opponent others[kMaxOpponents];
  int n = car->GetHost()->GetOpponents(car, others, kMaxOpponents);
  // The host's answer bounds the loop over others and the writes into the record, so it is held to
  // 0..10 on both sides.
  n = n < 0 ? 0 : n > kMaxOpponents ? kMaxOpponents : n;
  Put(s, 148, n);
  for (int i = 0; i < n; i++) {
    const RCarHost::Opponent& o = others[i];
    // Opponent 2, for example, starts at 152 + 112 = 264; its position is at 280, its velocity at
    // 292 and its rotation at 304, and it ends at 320.
    const int at = 152 + 56 * i;
    Put(s, at, o.index);
    Put(s, at + 4, o.flags & 3);
    Put(s, at + 8, o.lon);
    Put(s, at + 12, o.lat);
    for (int k = 0; k < 3; k++) {
      Put(s, at + 16 + 4 * k, o.position[k]);
      Put(s, at + 28 + 4 * k, o.velocity[k]);
    }
    for (int k = 0; k < 4; k++)
      Put(s, at + 40 + 4 * k, o.rotation[k]);
  }
}

// Reads the values back from the record, not from the car, so the console shows what the plug-in
// is given. An offset changed in FillCarState has to be changed here too.
void RPartialPhysics::PrintCarState(const unsigned char* s) const {
  auto f = [&](int at) {
    float v = 0;
    std::memcpy(&v, s + at, 4);
    return static_cast<double>(v);
  };
  auto i = [&](int at) {
    int v = 0;
    std::memcpy(&v, s + at, 4);
    return v;
  };
  char name[32];
  std::memcpy(name, s + 8, sizeof name);
  name[31] = 0;
  const int flagsWord = i(4);
  char text[512];
  RCarHost* host = car->GetHost();
  std::snprintf(text, sizeof text, "pP: cgHgt=%.3f, throttle=%.3f, brk=%.3f, clt=%.3f\n", f(112),
                f(92), f(96), f(100));
  host->Print(text);
  std::snprintf(text, sizeof text, "carIndex=%d, name=%s, AI=%d, NW=%d, rpm=%.2f\n", i(0), name,
                flagsWord & 1, (flagsWord >> 1) & 1, f(88));
  host->Print(text);
  std::snprintf(text, sizeof text, "suspHgt[]=%.3f, %.3f, %.3f, %.3f\n", f(116), f(120), f(124),
                f(128));
  host->Print(text);
  std::snprintf(text, sizeof text, "wheelAngle[]=%.3f, %.3f, %.3f, %.3f\n", f(132), f(136),
                f(140), f(144));
  host->Print(text);
  std::snprintf(text, sizeof text, "lon=%.2f, lat=%.2f\n", f(80), f(84));
  host->Print(text);
  const int n = i(148);
  if (n == 0) host->Print("No opponents.\n");
  for (int k = 0; k < n && k < kMaxOpponents; k++) {
    const int at = 152 + 56 * k;
    const int of = i(at + 4);
    std::snprintf(text, sizeof text, "Op%d: #%d, lon %.2f, lat %.2f, AI=%d, NW=%d\n", k, i(at),
                  f(at + 8), f(at + 12), of & 1, (of >> 1) & 1);
    host->Print(text);
  }
  const double mean = (f(116) + f(120) + f(124) + f(128)) / 4;
  // A centre of gravity at 0.50 over a mean of 0.48 prints as 20.000 mm.
  std::snprintf(text, sizeof text, "suspHgt vs cgHgt: %.3f mm\n", (f(112) - mean) * 1000);
  host->Print(text);
}

void RPartialPhysics::SetStates() {
  if (!library || !(flags & (ENGINE | AERO))) return;
  if (stepSetState) {
    // Time at 0, then the corners of a box reaching one unit to each side of the body: x = 10
    // gives 9 at offset 4 and 11 at offset 16.
    unsigned char step[28];
    Put(step, 0, car->GetHost()->GetSimTime());
    const RBody* b = car->GetBody();
    const float p[3] = {static_cast<float>(b->position.x), static_cast<float>(b->position.y),
                        static_cast<float>(b->position.z)};
    for (int i = 0; i < 3; i++) {
      Put(step, 4 + 4 * i, p[i] - 1.0f);
      Put(step, 16 + 4 * i, p[i] + 1.0f);
    }
    stepSetState(step);
  }
  // The record lives on the stack, so the plug-in's pointer to it is good only during the call. It
  // is printed before the plug-in, which gets it writable, can change it.
  unsigned char state[kCarStateSize];
  FillCarState(state);
  if (flags & DEBUG_INPUT) PrintCarState(state);
  if (carSetState) carSetState(state);
}

// The caller's torque is the starting value of the output, so torque must point to a set number.
// It is overwritten only when the plug-in returns non-zero.
bool RPartialPhysics::EngineStep(float rpm, float* torque) {
  if (!library || !(flags & ENGINE) || !engineStep) return false;
  float in = rpm;
  float out = *torque;
  if (!engineStep(&in, &out)) return false;
  *torque = out;
  return true;
}

bool RPartialPhysics::AeroStep() {
  if (!library || !(flags & AERO) || !aeroStep) return false;
  float in = 0;
  // Reset before each call so that a plug-in that fills in only part of the record does not get
  // the last step's forces applied again.
  aero = RPartialAero();
  aeroStep(&in, &aero);
  // The count comes from the plug-in and indexes a table of ten, so it is clamped before the loop.
  const int n = aero.count < 0 ? 0 : aero.count > 10 ? 10 : aero.count;
  RBody* b = car->GetBody();
  for (int i = 0; i < n; i++) {
    // Elements 0 to 2 are the point and 3 to 5 the force. A force of 100 longitudinal, 0 lateral
    // and 50 vertical reaches the body as (0, 50, 100).
    const float* f = aero.forces[i];
    // Plug-in axes: 0 longitudinal (body z), 1 lateral (body x), 2 vertical (body y).
    b->AddBodyForceAtBodyPos(DVector3(f[4], f[5], f[3]), DVector3(f[1], f[2], f[0]));
  }
  return true;
}

// Fetches texts until the plug-in reports no more. The limit of 100 per call keeps a plug-in that
// always has another from holding up the caller.
void RPartialPhysics::PollDebug() {
  if (!library || !debugGetString) return;
  char buffer[1024];
  for (int guard = 0; guard < 100; guard++) {
    std::memset(buffer, 0, sizeof buffer);
    if (!debugGetString(buffer, sizeof buffer)) return;
    buffer[sizeof buffer - 1] = 0;
    char line[1100];
    std::snprintf(line, sizeof line, "DLL: %s\n", buffer);
    car->GetHost()->Print(line);
  }
}
