// The test drivers' steering along a path of road points (one a metre): towards the point 15 m
// ahead, slow enough for the tightest bend of the next 80 m, throttle and brakes holding the
// speed. `cursor` is the car's last path index (-1 before the first call).
#pragma once

#include <vector>

#include "sim/race/rcardriver.h"
#include "zq/math/dvector3.h"

class RCar;
class RTrack;

void SteerAlong(const std::vector<DVector3>& path, int* cursor, RCar* car, float speed);

// A good human line: the middle of the road at up to 30 m/s, slower for the bends.
class MiddleDriver : public RCarDriver {
 public:
  explicit MiddleDriver(const RTrack* track);
  void Drive(RCar* car) override { SteerAlong(path, &cursor, car, 30.0f); }

 private:
  std::vector<DVector3> path;
  int cursor = -1;
};
