// RCarAudio: a car's 17 audio sets (group "audio" of its car.ini) and the per-frame rule that
// sets their levels and values from the engine, the gearbox, the speed, the pedals and the
// wheels' skidding.
#pragma once

#include <memory>

class QInfo;
class RAudioProducer;
class RAudioset;
class RCar;

class RCarAudio {
 public:
  enum Set {
    ACCELERATE_OUT, DECELERATE_OUT, ACCELERATE_IN, DECELERATE_IN, REVERSE_IN, REVERSE_OUT,
    THROTTLE_ON, THROTTLE_OFF, SKID, WIND, COLLIDE, BRAKE_SQUEAL, BUMPSTOP, HORN, GEARWHINE,
    GEARWHINE_OFF, BRAKE, SETS
  };
  // The car's single sounds, each a sample of its own (null when not configured).
  enum Single {
    SHIFT_IN,
    SHIFT_OUT,
    SHIFT_MISS,
    STARTER,
    HORN_SOUND,
    INDICATOR_SOUND,
    SKID_SOUND2,
    SKID_SOUND,
    SINGLES
  };
  static const char* SetName(int i);

  explicit RCarAudio(RCar* car);
  ~RCarAudio();
  RCarAudio(const RCarAudio&) = delete;
  RCarAudio& operator=(const RCarAudio&) = delete;

  // Every set reads its keys; a failure warns "Can't load audio set %d (%s)". Then the single
  // sounds, each found in the car's folder, then in data/audio: "audio.skid.sample" (or
  // "car.skid.sample"), "audio.skid.sample2", "audio.horn.sample" and
  // "audio.indicator.sample" loop from the start at volume 0; "audio.shiftin.sample",
  // "audio.shiftout.sample", "shift_miss.wav" and "starter.wav" play once when asked.
  void Load(const QInfo* carIni, bool hookInCarToCamera);
  // Per frame. cockpit: the focus car's current camera is a cockpit view; localCarSilent: the
  // main ini's dev.no_local_car_sound for a local car.
  void Update(bool cockpit, bool localCarSilent);
  // Every set to level 0 (the race paused).
  void Silence();
  RAudioset* GetSet(int i) const { return i >= 0 && i < SETS ? sets[i].get() : nullptr; }
  RAudioProducer* GetSingle(int i) const {
    return i >= 0 && i < SINGLES ? singles[i].get() : nullptr;
  }

 private:
  void LoadSingle(int slot, const char* file, bool loop);

  RCar* car;
  std::unique_ptr<RAudioset> sets[SETS];
  std::unique_ptr<RAudioProducer> singles[SINGLES];
};
