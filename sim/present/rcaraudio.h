// RCarAudio: a car's 17 audio sets (group "audio" of its car.ini) and the per-frame rule that
// sets their levels and values from the engine, the gearbox, the speed, the pedals and the
// wheels' skidding.
#pragma once

#include <memory>

class QInfo;
class RAudioset;
class RCar;

class RCarAudio {
 public:
  enum Set {
    ACCELERATE_OUT, DECELERATE_OUT, ACCELERATE_IN, DECELERATE_IN, REVERSE_IN, REVERSE_OUT,
    THROTTLE_ON, THROTTLE_OFF, SKID, WIND, COLLIDE, BRAKE_SQUEAL, BUMPSTOP, HORN, GEARWHINE,
    GEARWHINE_OFF, BRAKE, SETS
  };
  static const char* SetName(int i);

  explicit RCarAudio(RCar* car);
  ~RCarAudio();
  RCarAudio(const RCarAudio&) = delete;
  RCarAudio& operator=(const RCarAudio&) = delete;

  // Every set reads its keys; a failure warns "Can't load audio set %d (%s)".
  void Load(const QInfo* carIni, bool hookInCarToCamera);
  // Per frame. cockpit: the focus car's current camera is a cockpit view; localCarSilent: the
  // main ini's dev.no_local_car_sound for a local car.
  void Update(bool cockpit, bool localCarSilent);
  // Every set to level 0 (the race paused).
  void Silence();
  RAudioset* GetSet(int i) const { return i >= 0 && i < SETS ? sets[i].get() : nullptr; }

 private:
  RCar* car;
  std::unique_ptr<RAudioset> sets[SETS];
};
