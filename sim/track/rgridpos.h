// RGridPos: a grid or pit place: the front of the car stands at `from`, and `to` is a point
// behind it, so the car faces from - to.
#pragma once

#include "zq/math/dvector3.h"

struct RGridPos {
  DVector3 from, to;
};
