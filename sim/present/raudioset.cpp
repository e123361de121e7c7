/*
 * Builds a group of producers from numbered ini keys and drives them from one value and one level.
 * Load starts the looping sounds silently; from then on Update only moves volume, pitch and
 * position, so SetValue and SetLevel take effect at the next Update. A producer's loudness is the
 * smoothed level times its envelope times the set volume.
 */
#include "sim/present/raudioset.h"

#include <cctype>
#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "sim/present/qsamplechannel.h"
#include "sim/present/raudioproducer.h"
#include "sim/race/rmanager.h"
#include "sim/race/rscene.h"
#include "sim/race/tv.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"

RAudioset::RAudioset(RCar* car, const char* setName) : owner(car), name(setName) {}

RAudioset::~RAudioset() = default;

bool RAudioset::Load(const QInfo* ini) {
  // Set before the ini test, so a set without an ini gets it too. Each SetLevel call now covers a
  // tenth of the remaining way: from 0 towards 1 it gives 0.1, 0.19, 0.271.
  smoothing = 0.1f;
  if (!ini) return true;
  char prefix[128], key[192];
  snprintf(prefix, sizeof prefix, "audio.%s", name.cstr());
  snprintf(key, sizeof key, "%s.volume", prefix);
  volume = ini->GetFloat(key, 1.0f);
  snprintf(key, sizeof key, "%s.pitch_scale", prefix);
  pitchScale = ini->GetFloat(key, 1.0f);
  snprintf(key, sizeof key, "%s.pitch_offset", prefix);
  pitchOffset = ini->GetFloat(key, 0.0f);
  for (int i = 0; i < kMaxProducers; i++) {
    snprintf(key, sizeof key, "%s.smp%d.sample", prefix, i);
    // The first missing number ends the list: with smp0 and smp2 but no smp1, just smp0 is loaded.
    if (!ini->PathExists(key)) break;
    char file[256];
    ini->GetString(key, file, "");
    for (char* c = file; *c; c++)
      *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
    const char* path =
        owner ? tvFindFile(file, owner->GetCarDir(), "data/audio") : tvFindFile(file, "data/audio");
    auto p = std::make_unique<RAudioProducer>(path);
    snprintf(key, sizeof key, "%s.smp%d", prefix, i);
    p->Load(ini, key);
    // Play checks the loop state to choose a silent start, hence SetLoop first.
    if (p->IsSampleLoaded() && (flags & ENVELOPE)) {
      p->SetLoop(true);
      p->Play();
    }
    p->SetPitch(0);
    // The set owns what it took; an 11th producer goes again.
    RAudioProducer* raw = p.release();
    if (!AddProducer(raw)) delete raw;
  }
  return true;
}

// Takes ownership only when it returns true; on false the caller still has to delete the producer.
bool RAudioset::AddProducer(RAudioProducer* p) {
  if (producerCount >= kMaxProducers) {
    qwarn("RAudioset:AddProducer(); already full");
    return false;
  }
  producers[producerCount++].reset(p);
  return true;
}

// With scale 0.5 and offset 500, a value of 3000 gives 2000. The natural rule cancels out in
// SetPitch, so the sample plays at the base frequency whatever the value.
float RAudioset::PitchValue(const RAudioProducer& p) const {
  if (mode == PITCH_SCALED) return pitchScale * value + pitchOffset;
  if (mode == PITCH_NATURAL) return p.GetNatural();
  return 0.0f;
}

void RAudioset::Update() {
  if (!owner || !owner->GetBody()) return;
  const DVector3& pos = owner->GetBody()->position;
  const DVector3& vel = owner->GetBody()->velocity;
  bool inside = false;
  if (flags & CAMERA_HOOK) {
    RManager* m = RManager::GetInstance();
    inside = m && m->GetScene() && m->GetScene()->IsCameraOnCar(owner);
  }
  for (int i = 0; i < producerCount; i++) {
    RAudioProducer* p = producers[i].get();
    if (flags & CAMERA_HOOK) {
      if (inside)
        p->GetChannel()->Make2D();
      else
        p->GetChannel()->Make3D();
    }
    // Without ENVELOPE, value and level play no part; the set volume goes straight to the channel.
    if (!(flags & ENVELOPE)) {
      p->Set3DAttributes(pos, vel);
      p->SetVolume(volume);
      continue;
    }
    float v, active;
    p->Envelope(value, v, active);
    // Level 0.5, envelope 0.75 and volume 0.8 give 0.3, which the channel gets as 76 of 255. Pitch
    // and position are left alone while the result is 0.
    const float vol = level * v * volume;
    p->SetVolume(vol);
    if (vol > 0) {
      p->SetPitch(PitchValue(*p));
      if (p->IsSampleLoaded()) p->Set3DAttributes(pos, vel);
    }
  }
}
