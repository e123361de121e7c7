/*
 * Reads the audio keys, brings up the sound device through QSampleSetup and shares cached samples
 * among the listed producers. A producer asks GetSample for its file, adds a reference and joins
 * the list; when it goes it drops the reference first and then calls RemoveProducer, which frees
 * the sample once its count is down to 0. Reload restarts the device in a fixed order: sounds
 * dropped, device released and set up again, sounds loaded, producers started. The listener and 3D
 * calls do nothing while there is no device.
 */
#include "sim/present/raudio.h"

#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "platform/sound/snddevice.h"
#include "sim/present/qsamplesetup.h"
#include "sim/present/raudioproducer.h"
#include "sim/present/raudiosample.h"

namespace {
RAudio* instance = nullptr;

void ToFloats(const DVector3& v, float out[3]) {
  out[0] = static_cast<float>(v.x);
  out[1] = static_cast<float>(v.y);
  out[2] = static_cast<float>(v.z);
}
}  // namespace

RAudio* RAudio::Instance() {
  return instance;
}

RAudio::RAudio(const QInfo* mainIni) : ini(mainIni) {
  if (instance) qwarn("RAudio: a second audio manager replaces the first");
  instance = this;
  Load();
}

RAudio::~RAudio() {
  // The one-shot is ours: it leaves the producer list before the list goes.
  oneShot.reset();
  if (producerCount > 0) {
    qwarn("RAudio:dtor(); not all producers were removed yet");
    for (int i = 0; i < producerCount; i++) {
      const RAudioSample* s = producers[i]->GetSample();
      qdbg("  producer %d: %s\n", i, s ? s->GetName().cstr() : "(none)");
      // Their samples go with the cache; they must not reach them later.
      producers[i]->DetachSample();
    }
  }
  bool any = false;
  for (int i = 0; i < sampleCount; i++)
    any = any || samples[i];
  if (any) {
    qwarn("RAudio:dtor(); not all samples were removed yet");
    DumpSamples();
  }
  for (auto& s : samples)
    s.reset();
  qdbg("RAudio:dtor(); FSOUND_Close\n");
  // A newer manager may hold the pointer by now; clearing it then would cut new producers off from
  // that one.
  if (instance == this) instance = nullptr;
}

void RAudio::Load() {
  if (ini) {
    masterVolume = ini->GetInt("audio.mastervolume", 255);
    frequency = ini->GetInt("audio.frequency", 0);
    bits = ini->GetInt("audio.bits", 0);
    channels = ini->GetInt("audio.channels", 0);
    enabled = ini->GetInt("audio.enable", 0) != 0;
  }
  Init();
  ApplyMasterVolume(masterVolume);
}

// Reload runs this again, so the effects are also added after a restart. For each effect the main
// key is just a switch (above 0 is on); distortion and flange take their strength from separate
// keys.
void RAudio::Init() {
  QSampleSetup(ini, "audio");
  SndDevice* d = QSampleDevice();
  if (!d || !ini) return;
  if (ini->GetFloat("audio.distortion", 0) > 0)
    if (!d->AddDistortion(ini->GetFloat("audio.distortion.level", 0.5f)))
      qwarn("RAudio:Init(); the sound system has no distortion effect");
  if (ini->GetFloat("audio.reverb", 0) > 0)
    if (!d->AddReverb(0.9f)) qwarn("RAudio:Init(); the sound system has no reverb effect");
  if (ini->GetFloat("audio.flange", 0) > 0)
    if (!d->AddFlanger(ini->GetFloat("audio.flange.drymix", 0.45f),
                       ini->GetFloat("audio.flange.wetmix", 0.55f),
                       ini->GetFloat("audio.flange.depth", 1.0f),
                       ini->GetFloat("audio.flange.rate", 0.1f)))
      qwarn("RAudio:Init(); the sound system has no flange effect");
}

void RAudio::SetMasterVolume(int v) {
  masterVolume = v;
  ApplyMasterVolume(v);
}

void RAudio::ApplyMasterVolume(int v) {
  // Scales 0..255 to a gain: 255 gives 1.0, 51 gives 0.2.
  if (SndDevice* d = QSampleDevice()) d->SetMasterGain(static_cast<float>(v) / 255.0f);
}

RAudioSample* RAudio::GetSample(const char* path) {
  if (!path) path = "";
  // The first free slot is only remembered; the scan goes on, because the path may still be cached
  // behind a gap left by a freed sample.
  int empty = -1;
  for (int i = 0; i < kMaxSamples; i++) {
    if (samples[i]) {
      if (!strcmp(samples[i]->GetName().cstr(), path)) return samples[i].get();
    } else if (empty < 0) {
      empty = i;
    }
  }
  if (empty < 0) {
    // Handing out another file's sample would play the wrong sound.
    qerr("RAudio:GetSample(%s); out of sample space (max=%d)", path, kMaxSamples);
    return nullptr;
  }
  samples[empty] = std::make_unique<RAudioSample>();
  // A failed load keeps its slot and name, so the next request for the path gets the same silent
  // entry; callers find out through IsSampleLoaded.
  samples[empty]->Load(path);
  // The count is the highest used slot plus one, not the number of samples: filling a gap at 1
  // while slot 2 is in use leaves it at 3. Loops up to it must therefore test for null.
  if (empty >= sampleCount) sampleCount = empty + 1;
  return samples[empty].get();
}

bool RAudio::PlayOnce(const char* path) {
  // Leave the list before the new one joins it: with a full list the old slot is needed.
  oneShot.reset();
  auto p = std::make_unique<RAudioProducer>(path);
  if (!p->IsSampleLoaded()) return false;
  // Must come before Play: samples load as looping, and Play starts a looping one at volume 0.
  p->SetLoop(false);
  p->Play();
  oneShot = std::move(p);
  return true;
}

bool RAudio::AddProducer(RAudioProducer* p) {
  if (producerCount >= kMaxProducers) {
    qwarn("RAudio:AddProducer(); max (%d) reached", kMaxProducers);
    return false;
  }
  producers[producerCount++] = p;
  return true;
}

bool RAudio::RemoveProducer(RAudioProducer* p) {
  // The producer leaves the list before its sample can go, so that nothing
  // listed points at a freed sample.
  int at = -1;
  for (int i = 0; i < producerCount; i++)
    if (producers[i] == p) at = i;
  if (at < 0) {
    qwarn("RAudio:RemoveProducer(); producer not found");
    return false;
  }
  for (int i = at; i + 1 < producerCount; i++)
    producers[i] = producers[i + 1];
  producers[--producerCount] = nullptr;

  RAudioSample* s = p->GetSample();
  // The producer's destructor has already released its reference, so a count above 0 means others
  // still use the sample.
  if (!s || s->GetReferenceCount() > 0) return true;
  for (int i = 0; i < sampleCount; i++) {
    if (samples[i].get() == s) {
      p->DetachSample();
      samples[i].reset();
      // Trailing empty slots are dropped too: with slots 0 and 2 in use, freeing 2 brings the
      // count from 3 to 1.
      while (sampleCount > 0 && !samples[sampleCount - 1])
        sampleCount--;
      return true;
    }
  }
  qwarn("RAudio::RemoveProducer(%s) RAudioSample not found", s->GetName().cstr());
  return false;
}

void RAudio::Reload() {
  for (int i = 0; i < sampleCount; i++)
    if (samples[i]) samples[i]->Unload();
  QSampleRelease();
  Init();
  ApplyMasterVolume(masterVolume);
  // Unload leaves the LOADED flag set, and that flag picks the samples to load again here.
  for (int i = 0; i < sampleCount; i++)
    if (samples[i] && samples[i]->IsLoaded()) samples[i]->Load(samples[i]->GetName().cstr());
  // Looping producers come back at volume 0 until their owners set a volume again.
  for (int i = 0; i < producerCount; i++)
    producers[i]->Play();
}

void RAudio::DumpSamples() const {
  for (int i = 0; i < sampleCount; i++)
    if (samples[i]) qdbg("  sample[%d]='%s'\n", i, samples[i]->GetName().cstr());
}

void RAudio::Set3DSettings(float dopplerScale, float distanceFactor, float rolloffFactor) {
  if (SndDevice* d = QSampleDevice()) d->Set3DSettings(dopplerScale, distanceFactor, rolloffFactor);
}

void RAudio::SetListener(const DVector3& position, const DVector3& velocity,
                         const DVector3& forward, const DVector3& up) {
  SndDevice* d = QSampleDevice();
  if (!d) return;
  float p[3], v[3], f[3], u[3];
  ToFloats(position, p);
  ToFloats(velocity, v);
  ToFloats(forward, f);
  ToFloats(up, u);
  d->SetListener(p, v, f, u);
}

void RAudio::Update() {
  QSampleUpdate();
}
