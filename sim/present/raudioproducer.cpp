/*
 * Ties one channel to a shared sample and turns an input value into volume and pitch. The
 * constructor takes the sample from the current RAudio, adds a reference and registers; without a
 * manager the producer stays silent but can still be called. Loop state belongs to the shared
 * sample, while volume, frequency and position belong to the channel.
 */
#include "sim/present/raudioproducer.h"

#include <cstdio>

#include "naxo/core/qinfo.h"
#include "sim/present/qsample.h"
#include "sim/present/qsamplechannel.h"
#include "sim/present/raudio.h"
#include "sim/present/raudiosample.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "zq/math/dvector3.h"

RAudioProducer::RAudioProducer(const char* path) : channel(std::make_unique<QSampleChannel>()) {
  audio = RAudio::Instance();
  if (!audio) return;
  sample = audio->GetSample(path);
  if (sample) sample->AddRef();
  audio->AddProducer(this);
}

RAudioProducer::~RAudioProducer() {
  // The channel's sound would go on without an owner.
  channel->Stop();
  // The reference goes before RemoveProducer, which frees the sample only at a count of 0. After
  // DetachSample both pointers are null and neither step runs.
  if (sample) sample->Release();
  if (audio) audio->RemoveProducer(this);
}

bool RAudioProducer::Load(const QInfo* info, const char* prefix) {
  char key[256];
  auto get = [&](const char* name, float def) {
    snprintf(key, sizeof key, "%s.%s", prefix, name);
    return info->GetFloat(key, def);
  };
  volume = get("volume", 1.0f);
  min = get("min", 0.0f);
  max = get("max", 99999.0f);
  attack = get("attack", 0.0f);
  decay = get("decay", 0.0f);
  // The default is the middle of the window, so min and max must be read first: 1000 and 5000 give
  // 3000.
  natural = get("natural", (min + max) / 2);
  if (sample) sample->SetNatural(static_cast<int>(natural));
  return true;
}

bool RAudioProducer::IsSampleLoaded() const {
  // The cache entry can exist without a sound, after a failed load or an Unload, so both levels
  // are tested.
  return sample && sample->GetSample();
}

bool RAudioProducer::IsSample3D() const {
  return IsSampleLoaded() && (sample->GetSample()->GetFlags() & QSample::SOUND_3D);
}

void RAudioProducer::Play() {
  if (!IsSampleLoaded()) return;
  QSample* s = sample->GetSample();
  if (s->IsLooping()) {
    s->Play(channel.get(), 0.0f);
    channel->SetVolume(0);
  } else {
    s->SetLoop(false);
    s->Play(channel.get(), 1.0f);
    channel->SetVolume(QSampleChannel::kFullVolume);
  }
}

void RAudioProducer::PlayAt(const RCar* car) {
  Play();
  if (car && car->GetBody()) Set3DAttributes(car->GetBody()->position, car->GetBody()->velocity);
  channel->SetVolume(255);
}

void RAudioProducer::SetLoop(bool on) {
  if (IsSampleLoaded()) sample->GetSample()->SetLoop(on);
}

void RAudioProducer::SetVolume(float v) {
  channel->SetVolume(static_cast<int>(v * 255));
}

void RAudioProducer::SetPitch(float value) {
  if (!sample) return;
  const RAudio* sound = RAudio::Instance();
  const float base = sound ? static_cast<float>(sound->GetFrequency()) : 0.0f;
  int hz = 1000;
  if (natural != 0) {
    // At a base of 44100 and a natural of 6000, a value of 3000 plays at 22050 Hz.
    hz = static_cast<int>(base * value / natural);
    if (hz < 1000) hz = 1000;
  }
  channel->SetFrequency(hz);
}

void RAudioProducer::SetFrequency(int hz) {
  channel->SetFrequency(hz);
}

// Inside the window, edges included, v is the full volume; outside it falls in a straight line.
// With max 6000, decay 1000 and volume 1, x = 6250 gives 0.75 and anything above 7000 gives 0. The
// test for a zero attack or decay also keeps the division below it from dividing by zero.
void RAudioProducer::Envelope(float x, float& v, float& active) const {
  float c;
  if (x > max) {
    if (decay <= 0 || x > max + decay) {
      v = active = 0;
      return;
    }
    c = 1 - (x - max) / decay;
  } else if (x >= min) {
    v = volume;
    active = 1.0f;
    return;
  } else {
    if (attack <= 0 || x < min - attack) {
      v = active = 0;
      return;
    }
    c = 1 - (min - x) / attack;
  }
  v = volume * c;
  active = 1.0f;
}

void RAudioProducer::Set3DAttributes(const DVector3& position, const DVector3& velocity) {
  channel->Set3DAttributes(position, velocity);
}
