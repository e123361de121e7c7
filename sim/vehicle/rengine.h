// REngine: the car's engine, the root of its drive line. This object carries what building and
// stepping the drive line needs (mass, inertia, output torque, free acceleration while the
// clutch slips); the torque curve and the engine's own step live here too. Owned by the car.
#pragma once

#include "sim/vehicle/rdrivelinecomp.h"

class QInfo;
class RCar;

class REngine : public RDriveLineComp {
 public:
  explicit REngine(RCar* car);

  // Reads the keys of the section (default "engine"). Always true.
  virtual bool Load(const QInfo* info, const char* section = nullptr);
  void CalcAccelerations() override;
  // Throttle input in thousandths (0..1000).
  void SetInput(int throttleThousandths);

  float GetMass() const { return mass; }
  float GetMaxTorque() const { return maxTorque; }
  float GetThrottle() const { return throttle; }

 protected:
  RCar* car;
  float mass = 0;
  float maxTorque = 340;
  float torqueFactor = 1;
  float throttle = 0;
};
