// RPilotAnimation: the driver figure's animation: a time-held steering clip whose time follows
// the steering wheel's angle, and shift clips that fade in, play forward and back and fade out
// on each gear change. It poses the figure's skeleton every graphics update.
#pragma once

#include <memory>
#include <vector>

#include "zq/anim/danimmixer.h"

class QInfo;
class RCar;
class RGearBox;
class RSteeringWheel;
struct DAnimObject;
class DAnimMixerEntry;

class RPilotAnimation {
 public:
  enum Flags { STEER_CLIP = 1, SHIFT_CLIPS = 2 };
  struct ShiftSequence {
    int up, spare, down;
  };

  RPilotAnimation() = default;
  ~RPilotAnimation() = default;
  RPilotAnimation(const RPilotAnimation&) = delete;
  RPilotAnimation& operator=(const RPilotAnimation&) = delete;

  // The figure's skeleton, skin and clips and the keys under pilot.body.model.animation; false
  // when the figure has no skin or no clips.
  bool Load(RCar* car, DAnimObject* model, const QInfo* info);
  // Every graphics update: gear changes, the mixer stepped by the simulation time passed, the
  // steering clip's time, and the skeleton posed.
  void Update();
  void PaintSkeleton(const DMatrix4& m) const;

  int GetFlags() const { return flags; }
  float GetSteerFactor() const { return steerFactor; }
  float GetShiftSpeed() const { return shiftSpeed; }
  float GetBlendSpeed() const { return blendSpeed; }
  const DAnimMixer* GetMixer() const { return mixer.get(); }
  // The clip index the last gear change played (-1 before any).
  int GetLastShiftClip() const { return lastShiftClip; }
  DAnimMixerEntry* GetSteerEntry() const { return steerEntry; }

 private:
  void ChangeGear(int gear);

  int flags = 0;
  int shiftMode = 0;
  RCar* car = nullptr;
  RSteeringWheel* steeringWheel = nullptr;
  RGearBox* gearbox = nullptr;
  DAnimObject* model = nullptr;
  std::unique_ptr<DAnimMixer> mixer;
  float steerFactor = 0;
  DAnimMixerEntry* steerEntry = nullptr;
  float steerBase = 0;
  float shiftSpeed = 1;
  float blendSpeed = 1;
  int lastTime = 0;
  int lastGear = 0;
  int lastShiftClip = -1;
  std::vector<ShiftSequence> shiftSequences;
};
