// RSteeringWheel: the car's steering wheel: the driver's steering input turned into a wheel
// angle within its lock, and the ratio between that angle and the road wheels'. Owned by the
// car.
#pragma once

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
  float GetAngle() const { return angle; }
  // A recorded angle put back as it was (replay playback).
  void SetAngle(float a) { angle = a; }
  float GetLock() const { return lock; }
  float GetRatio() const { return ratio; }
  int GetInput() const { return input; }

 private:
  RCar* car;
  float lock = 2.0f / 57.29578f;
  float ratio = 1;
  float angle = 0;
  int input = 0;
};
