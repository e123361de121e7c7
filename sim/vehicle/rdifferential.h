// RDifferential: splits the drive-line torque between two output wheels. The car links it (its
// two wheels and the engine) while loading; the drive line hands it the input torque each step.
// Owned by the car.
#pragma once

#include "sim/vehicle/rdrivelinecomp.h"

class QInfo;
class RCar;
class REngine;
class RWheel;

class RDifferential : public RDriveLineComp {
 public:
  explicit RDifferential(RCar* car);

  void Init();
  // Reads the section's keys (differentials.diff0 or differential). Always true.
  virtual bool Load(const QInfo* info, const char* section);
  // The step: input torque (already times the total ratio) and the drive line's inertia.
  virtual void Solve(float torqueIn, float driveLineInertia);
  void Integrate() override;

  int GetOutputWheelIndex(int i) const { return i == 0 ? output0 : output1; }
  void SetWheel(int i, RWheel* w) { wheel[i & 1] = w; }
  RWheel* GetWheel(int i) const { return wheel[i & 1]; }
  void SetEngine(REngine* e) { engine = e; }
  REngine* GetEngine() const { return engine; }
  float GetInputAcceleration() const { return inputAcceleration; }
  float GetOutputAcceleration(int i) const { return outputAcceleration[i & 1]; }
  void SetBrakeLocked(int i) { brakeLocked |= 1 << (i & 1); }
  bool IsBrakeLocked(int i) const { return (brakeLocked & (1 << (i & 1))) != 0; }
  float GetTorqueIn() const { return torqueIn; }

 protected:
  RCar* car;
  int type = 0;
  int output0 = 0, output1 = 0;
  float torqueIn = 0;
  float driveLineInertia = 0;
  float inputAcceleration = 0;
  float outputAcceleration[2] = {0, 0};
  float meanOutputVelocity = 0;
  int brakeLocked = 0;
  RWheel* wheel[2] = {nullptr, nullptr};
  REngine* engine = nullptr;
};
