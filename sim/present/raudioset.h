// RAudioset: up to 10 sound producers driven by one input value (engine speed,
// road speed ...), read from the main ini under "audio.<name>". An owner car
// places the sounds; a set without one belongs to the track (surface sounds).
#pragma once

#include "naxo/core/qstring.h"

class QInfo;
class RCar;

class RAudioset {
 public:
  static constexpr int kMaxProducers = 10;
  enum { ENVELOPE = 0x1, CAMERA_HOOK = 0x2 };

  // car: the owner car (not owned), or null.
  RAudioset(RCar* car, const char* setName);
  ~RAudioset() = default;
  RAudioset(const RAudioset&) = delete;
  RAudioset& operator=(const RAudioset&) = delete;

  // Reads volume, pitch scale and offset of "audio.<name>"; false when the
  // group is missing.
  bool Load(const QInfo* ini);
  void SetLevel(float target) { level = (1.0f - smoothing) * level + smoothing * target; }
  void SetValue(float v) { value = v; }

  const qstring& GetName() const { return name; }
  RCar* GetOwner() const { return owner; }
  int GetFlags() const { return flags; }
  float GetVolume() const { return volume; }
  float GetLevel() const { return level; }
  float GetPitchScale() const { return pitchScale; }
  float GetPitchOffset() const { return pitchOffset; }
  float GetSmoothing() const { return smoothing; }

 private:
  RCar* owner;
  qstring name;
  int flags = ENVELOPE;
  float volume = 1.0f;
  float level = 0.0f;
  float smoothing = 0.0f;
  int mode = 0;
  float value = 0.0f;
  float pitchScale = 1.0f;
  float pitchOffset = 0.0f;
};
