// RGridPos: a grid or pit place; the car stands at `from` and faces `to`.
#pragma once

#include "zq/math/dvector3.h"

struct RGridPos {
  DVector3 from, to;
};
