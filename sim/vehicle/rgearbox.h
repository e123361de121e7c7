// RGearBox: the drive-line node between the clutch and the differential. Its ratio and inertia
// are those of the selected gear: index 0 neutral, 1 reverse, 2 the first forward gear and so on
// up to 9. Owned by the car.
#pragma once

#include "sim/vehicle/rdrivelinecomp.h"

class QInfo;
class RCar;

class RGearBox : public RDriveLineComp {
 public:
  static constexpr int kMaxGears = 10;

  explicit RGearBox(RCar* car);

  void Reset() override;
  // Reads gearbox.gears and the gear ratios. Always true.
  virtual bool Load(const QInfo* info);
  // Selects a gear index; the car then recomputes the drive line's ratios and inertias.
  void SetGear(int index);
  int GetGear() const { return gear; }
  bool IsNeutral() const { return gear == 0; }
  float GetGearRatio() const { return gearRatio[gear]; }
  int GetGearNumber() const { return gear == 0 ? 0 : gear == 1 ? -1 : gear - 1; }
  int GetGearCount() const { return gearCount; }

 protected:
  RCar* car;
  float gearRatio[kMaxGears];
  float gearInertia[kMaxGears];
  int gearCount = 4;
  int gear = 0;
};
