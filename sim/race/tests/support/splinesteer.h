// The test drivers' steering along a path of road points (one a metre): towards the point 15 m
// ahead, slow enough for the tightest bend of the next 80 m, throttle and brakes holding the
// speed. `cursor` is the car's last path index (-1 before the first call).
#pragma once

#include <vector>

#include "zq/math/dvector3.h"

class RCar;

void SteerAlong(const std::vector<DVector3>& path, int* cursor, RCar* car, float speed);
