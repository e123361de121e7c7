// RAudio: the simulator's audio manager, owned by the race manager. It reads
// the audio settings, starts the sound system, adds the global effects, keeps
// the master volume, shares sound files among producers through a cache of
// RAudioSamples (owned) and lists every RAudioProducer (not owned). One at a
// time; producers reach it through Instance(). Main thread only.
#pragma once

#include <array>
#include <memory>

#include "sim/race/rsceneaudio.h"

class QInfo;
class RAudioProducer;
class RAudioSample;

class RAudio : public RSceneAudio {
 public:
  static constexpr int kMaxProducers = 500;
  static constexpr int kMaxSamples = 250;

  // mainIni (not owned, may be null: every key takes its default).
  explicit RAudio(const QInfo* mainIni);
  ~RAudio() override;
  RAudio(const RAudio&) = delete;
  RAudio& operator=(const RAudio&) = delete;

  static RAudio* Instance();

  void Load();
  void Init();
  void SetMasterVolume(int v);
  int GetMasterVolume() const { return masterVolume; }
  // Sets the mix's volume (0..255) without storing it: mutes and restores.
  static void ApplyMasterVolume(int v);

  // The cached sample of the path, else a new one; null when the cache is full.
  RAudioSample* GetSample(const char* path);
  bool AddProducer(RAudioProducer* p);
  bool RemoveProducer(RAudioProducer* p);
  void Reload();
  // Plays the sample once at full volume; the sound system owns the sound (the previous one-shot
  // stops) and lets it go before it shuts down. False when the sample does not load.
  bool PlayOnce(const char* path);
  void DumpSamples() const;

  int GetFrequency() const { return frequency; }
  int GetBits() const { return bits; }
  int GetChannels() const { return channels; }
  bool IsEnabled() const { return enabled; }
  int GetProducerCount() const { return producerCount; }
  RAudioProducer* GetProducer(int i) const { return producers[i]; }
  int GetSampleCount() const { return sampleCount; }
  RAudioSample* GetSampleSlot(int i) const { return samples[i].get(); }

  // Once per frame from the scene: the 3D settings, the listener and the
  // sound system's update.
  void Set3DSettings(float dopplerScale, float distanceFactor, float rolloffFactor) override;
  void SetListener(const DVector3& position, const DVector3& velocity, const DVector3& forward,
                   const DVector3& up) override;
  void Update() override;

 private:
  const QInfo* ini;
  int masterVolume = 255;
  int frequency = 0;
  int bits = 0;
  int channels = 0;
  bool enabled = false;
  std::array<RAudioProducer*, kMaxProducers> producers{};
  int producerCount = 0;
  std::array<std::unique_ptr<RAudioSample>, kMaxSamples> samples;
  int sampleCount = 0;
  std::unique_ptr<RAudioProducer> oneShot;
};
