// RAudioProducer: one sound source, a shared sample playing on its own
// channel, with a window (min..max of an input such as engine rpm) outside
// which it fades, and a pitch that follows the input. Created and deleted by
// its owner (car, track, audio set, manager); registered with RAudio.
#pragma once

#include <memory>

class DVector3;
class QInfo;
class QSampleChannel;
class RAudio;
class RAudioSample;
class RCar;

class RAudioProducer {
 public:
  explicit RAudioProducer(const char* path);
  ~RAudioProducer();
  RAudioProducer(const RAudioProducer&) = delete;
  RAudioProducer& operator=(const RAudioProducer&) = delete;

  // Reads <prefix>.volume, .min, .max, .attack, .decay and .natural.
  bool Load(const QInfo* info, const char* prefix);
  // Looping samples start silent (the envelope raises them), one-shots at full volume.
  void Play();
  void PlayAt(const RCar* car);
  void SetLoop(bool on);
  // 0..1 of the channel's full scale.
  void SetVolume(float v);
  // The input value; played at audio.frequency x value / natural (at least 1000 Hz).
  void SetPitch(float value);
  void SetFrequency(int hz);
  void Envelope(float x, float& volume, float& active) const;
  void Set3DAttributes(const DVector3& position, const DVector3& velocity);

  // The sample (null without a sound cache or with a full one).
  RAudioSample* GetSample() const { return sample; }
  bool IsSampleLoaded() const;
  bool IsSample3D() const;
  // Called by RAudio when the sample goes before the producer.
  // The sound system goes before its producer: the producer lets go of both.
  void DetachSample() {
    sample = nullptr;
    audio = nullptr;
  }
  QSampleChannel* GetChannel() const { return channel.get(); }
  float GetVolume() const { return volume; }
  float GetMin() const { return min; }
  float GetMax() const { return max; }
  float GetAttack() const { return attack; }
  float GetDecay() const { return decay; }
  float GetNatural() const { return natural; }

 private:
  RAudioSample* sample = nullptr;
  // The sound system this producer registered with (another may have replaced it since).
  RAudio* audio = nullptr;
  std::unique_ptr<QSampleChannel> channel;
  float volume = 1.0f;
  float min = 0.0f;
  float max = 1.0f;
  float attack = 0.0f;
  float decay = 0.0f;
  float natural = 0.0f;
};
