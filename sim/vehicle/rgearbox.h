// RGearBox: the drive-line node between the clutch and the differential. Its ratio and inertia
// are those of the selected gear: index 0 neutral, 1 reverse, 2 the first forward gear and so on
// up to 9. It runs gear changes as timed sequences (declutch, neutral, clutch in), shifts by
// itself for automatic cars and AI drivers, and takes sequential or direct requests from the
// controls. Owned by the car.
#pragma once

#include "sim/vehicle/rdrivelinecomp.h"

class QInfo;
class RCar;

class RGearBox : public RDriveLineComp {
 public:
  static constexpr int kMaxGears = 10;
  enum Flags { AUTOMATIC = 1, FAST_SHIFTING = 2 };
  // Control numbers of the controller engine that the gearbox reads.
  enum Control { CONTROL_SHIFT_UP = 4, CONTROL_SHIFT_DOWN = 5, CONTROL_SHIFT_R = 10 };
  static constexpr int kControls = 20;

  explicit RGearBox(RCar* car);

  void SetDefaults();
  void Reset() override;
  bool LoadState(QFile* f) override;
  bool SaveState(QFile* f) override;
  void Integrate() override;
  // Reads the shifting keys under `section` (default "engine") and the gears. Always true.
  virtual bool Load(const QInfo* info, const char* section = nullptr);
  // Selects a gear index; the car then recomputes the drive line's ratios and inertias.
  void SetGear(int index);
  // Per step from the car's controls update: decides new shifts.
  void ProcessShifting();
  // The value (0..1) of one of the controller engine's controls, as the car hands it over.
  void SetControlValue(int control, float value);
  float GetControlValue(int control) const;
  // The controls file's global.free_shifting (direct gear selection).
  void SetFreeShifting(bool on) { freeShifting = on; }

  int GetGear() const { return gear; }
  int GetTargetGear() const { return targetGear; }
  bool IsNeutral() const { return gear == 0; }
  bool IsShifting() const { return shiftStart != 0; }
  bool IsAutomatic() const;
  float GetGearRatio() const { return gearRatio[gear]; }
  float GetGearRatio(int index) const {
    return index >= 0 && index < kMaxGears ? gearRatio[index] : 1.0f;
  }
  char GetGearLetter() const;
  int GetGearNumber() const { return gear == 0 ? 0 : gear == 1 ? -1 : gear - 1; }
  static const char* GetGearName(int index);
  int GetGearCount() const { return gearCount; }
  int GetBoxFlags() const { return boxFlags; }
  int GetShiftStart() const { return shiftStart; }
  float GetShiftUpRPM() const { return shiftUpRpm; }
  float GetShiftDownRPM() const { return shiftDownRpm; }

 protected:
  void ShiftUp(int now);
  void ShiftDown(int now);
  void PlayShiftSound(bool neutral) { (void)neutral; }

  RCar* car;
  int boxFlags = 0;
  float gearRatio[kMaxGears];
  int gearCount = 4;
  float gearInertia[kMaxGears];
  int timeToDeclutch = 500, timeInNeutral = 0, timeToClutch = 500;
  int timeToDeclutchDown = 0, timeInNeutralDown = 0, timeToClutchDown = 0;
  float shiftUpRpm = 3500, shiftDownRpm = 2000;
  float speedshiftAllow = 1000;
  int badShiftPenalty = 250;
  int gear = 0;
  int shiftStart = 0;
  int shiftPause = 0;
  int selectorDelay = 0;
  int selectorTime = 0, lastGear = 0;
  int targetGear = 0;
  int triggerControl = -1;
  int curDeclutch = 0, curNeutral = 0, curClutch = 0;
  bool autoShiftAssist = false;  // the main ini's assist.auto_shift
  bool freeShifting = false;
  float controls[kControls] = {};
};
