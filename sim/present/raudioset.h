// RAudioset: up to 10 sound producers (owned) driven together by one input
// value (engine speed, road speed ...), read from the main ini under
// "audio.<name>". Each producer fades in and out with the value inside its own
// window; the set adds a common volume, a smoothed level and a pitch rule. An
// owner car places the sounds; a set without one (the manager's surface
// sounds) is left as its users set it.
#pragma once

#include <array>
#include <memory>

#include "naxo/core/qstring.h"

class QInfo;
class RAudioProducer;
class RCar;

class RAudioset {
 public:
  static constexpr int kMaxProducers = 10;
  enum { ENVELOPE = 0x1, CAMERA_HOOK = 0x2 };
  enum { PITCH_SCALED = 0, PITCH_NATURAL = 1 };

  // car: the owner car (not owned), or null.
  RAudioset(RCar* car, const char* setName);
  ~RAudioset();
  RAudioset(const RAudioset&) = delete;
  RAudioset& operator=(const RAudioset&) = delete;

  // Reads the set's keys and its producers "audio.<name>.smp<i>". True.
  bool Load(const QInfo* ini);
  bool AddProducer(RAudioProducer* p);
  void SetLevel(float target) {
    level = (1.0f - smoothing) * level + smoothing * target;
    levelCopy = level;
  }
  void SetValue(float v) { value = v; }
  // Per frame, only with an owner car.
  void Update();

  void SetOwner(RCar* car) { owner = car; }
  void SetFlags(int f) { flags = f; }
  void SetMode(int m) { mode = m; }
  void SetVolume(float v) { volume = v; }

  const qstring& GetName() const { return name; }
  RCar* GetOwner() const { return owner; }
  int GetFlags() const { return flags; }
  int GetMode() const { return mode; }
  float GetValue() const { return value; }
  float GetVolume() const { return volume; }
  float GetLevel() const { return level; }
  float GetPitchScale() const { return pitchScale; }
  float GetPitchOffset() const { return pitchOffset; }
  float GetSmoothing() const { return smoothing; }
  int GetProducerCount() const { return producerCount; }
  RAudioProducer* GetProducer(int i) const { return producers[i].get(); }
  // The pitch value the rule gives at the current value.
  float PitchValue(const RAudioProducer& p) const;

 private:
  RCar* owner;
  std::array<std::unique_ptr<RAudioProducer>, kMaxProducers> producers;
  int producerCount = 0;
  qstring name;
  int flags = ENVELOPE;
  float volume = 1.0f;
  float level = 0.0f;
  float levelCopy = 0.0f;
  float smoothing = 0.0001f;
  int mode = PITCH_SCALED;
  float value = 0.0f;
  float pitchScale = 1.0f;
  float pitchOffset = 0.0f;
};
