// DCameraKey: one keyframe of a camera path: time, position, angles and
// field of view. Plain record.
#pragma once

#include "zq/math/zqmath.h"

struct DCameraKey {
  dfloat t = 0;  // seconds
  dfloat x = 0, y = 0, z = 0;
  dfloat yaw = 0, pitch = 0, roll = 0;  // degrees
  dfloat fov = 0;                       // degrees
};
