// RSteeringWheel: the car's steering wheel: the driver's steering input turned into a wheel
// angle within its lock, the ratio between that angle and the road wheels', and where the
// wheel sits in the car (its model is the presentation's). Owned by the car.
#pragma once

#include "zq/math/dvector3.h"

class QInfo;
class RCar;

class RSteeringWheel {
 public:
  explicit RSteeringWheel(RCar* car);
  virtual ~RSteeringWheel() = default;

  // Reads the group ("steer" when null). Always true.
  virtual bool Load(const QInfo* info, const char* group = nullptr);
  // Steering input in thousandths, clamped to -1000..1000.
  virtual void SetInput(int steer);
  // The angle the road wheels follow: linear in the input.
  float GetAngle() const { return angle; }
  // The same angle by reference, for a live graph that follows it.
  const float& GetAngleRef() const { return angle; }
  // The angle the wheel's model shows: a player's input goes through the wheel's linearity
  // curve, a computer driver's turns it linearly.
  float GetModelAngle() const { return modelAngle; }
  // A recorded angle put back as it was (replay playback).
  void SetAngle(float a) { angle = a; }
  float GetLock() const { return lock; }
  float GetRatio() const { return ratio; }
  int GetInput() const { return input; }
  // Body-frame position, radius and tilt about x (degrees).
  const DVector3& GetPosition() const { return position; }
  float GetRadius() const { return radius; }
  float GetTilt() const { return xa; }
  float GetLinearity() const { return linearity; }

 private:
  RCar* car;
  float lock = 2.0f / 57.29578f;
  DVector3 position;
  float radius = 0.2f;
  float xa = 20;
  float linearity = 0;
  float ratio = 1;
  float angle = 0;
  float modelAngle = 0;
  int input = 0;
};
