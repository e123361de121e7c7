// RDifferential: splits the drive-line torque between two output wheels and limits their
// relative motion by its type: free, viscous, Salisbury (ramp-type clutch pack), limited slip
// with preload and power/coast ratios, or locked. It also holds a wheel that its brake has
// stopped. The car links it (its two wheels and the engine) while loading; the drive line hands
// it the input torque each step. Owned by the car.
#pragma once

#include "sim/vehicle/rdrivelinecomp.h"

class QInfo;
class RCar;
class REngine;
class RWheel;

class RDifferential : public RDriveLineComp {
 public:
  enum Type { FREE = 0, VISCOUS = 1, SALISBURY = 2, LSD = 3, LOCKED = 4 };

  explicit RDifferential(RCar* car);

  void Init();
  bool LoadState(QFile* f) override;
  bool SaveState(QFile* f) override;
  // Reads the section's keys (differentials.diff0 or differential). Always true.
  virtual bool Load(const QInfo* info, const char* section);
  // The step: input torque (already times the total ratio) and the drive line's inertia.
  virtual void Solve(float torqueIn, float driveLineInertia);
  void CalcLockingTorque();
  void Integrate() override;
  const char* GetTypeName() const;

  int GetType() const { return type; }
  void SetType(int t) { type = t; }
  int GetOutputWheelIndex(int i) const { return i == 0 ? output0 : output1; }
  void SetWheel(int i, RWheel* w) { wheel[i & 1] = w; }
  RWheel* GetWheel(int i) const { return wheel[i & 1]; }
  void SetEngine(REngine* e) { engine = e; }
  REngine* GetEngine() const { return engine; }
  float GetInputAcceleration() const { return inputAcceleration; }
  float GetOutputAcceleration(int i) const { return outputAcceleration[i & 1]; }
  float GetRelativeAcceleration() const { return relativeAcceleration; }
  float GetLockingTorque() const { return lockingTorque; }
  float GetTorqueRatio() const { return torqueRatio; }
  void SetBrakeLocked(int i) { brakeLocked |= 1 << (i & 1); }
  bool IsBrakeLocked(int i) const { return (brakeLocked & (1 << (i & 1))) != 0; }
  int GetBrakeLocked() const { return brakeLocked; }
  bool IsLsdLocked() const { return lsdLocked != 0; }
  float GetTorqueIn() const { return torqueIn; }
  float GetFriction() const { return friction; }
  void SetFriction(float f) { friction = f; }
  float GetPowerRatio() const { return powerRatio; }
  float GetCoastRatio() const { return coastRatio; }
  void SetRatios(float power, float coast) {
    powerRatio = power;
    coastRatio = coast;
  }
  void SetPreload(float p) { preload = p; }
  float GetPreload() const { return preload; }
  float GetTorqueOut(int i) const { return torqueOut[i & 1]; }
  void SetLockingCoeff(float c) { lockingCoeff = c; }
  float GetMeanOutputVelocity() const { return meanOutputVelocity; }

 protected:
  RCar* car;
  int type = FREE;
  float lockingCoeff = 0;
  int output0 = 0, output1 = 0;
  float preload = 0;
  float powerRatio = 0, coastRatio = 0;
  float powerAngle = 0, coastAngle = 0;
  int clutches = 0;
  float clutchFactor = 0;
  float torqueIn = 0;
  float torqueOut[2] = {0, 0};
  float brakeTorque[2] = {0, 0};
  float inertiaOut[2] = {0, 0};
  float lockingTorque = 0;
  float velocityDiff = 0;
  float torqueRatio = 1;
  int brakeLocked = 0;
  unsigned char lsdLocked = 0;
  float driveLineInertia = 0;
  float inputAcceleration = 0;
  float relativeAcceleration = 0;
  float outputAcceleration[2] = {0, 0};
  float meanOutputVelocity = 0;
  RWheel* wheel[2] = {nullptr, nullptr};
  REngine* engine = nullptr;
};
