// RWayPoint: one waypoint of the track, placed in the editor and kept in special.ini.
#pragma once

#include "zq/math/dvector3.h"

struct RWayPoint {
  enum { FLAG_SELECTED = 1 };

  int flags = 0;
  DVector3 pos, posdir, left, right;
  float lon = 0;
};
