// RSplineLine: one cross-section of the road strip, from the left edge point cp0 to the right edge
// point cp1, with its crown height. Distance and length along the track are derived by
// RSplineRep, never read from a file.
#pragma once

#include "zq/math/dvector3.h"

struct RSplineLine {
  enum { FLAG_PIT_ENTRY = 1 };

  int flags = 0;
  DVector3 cp0, cp1;
  float elevation = 0;  // crown height, m
  float distance = 0;   // along the track to this line, m
  float length = 0;     // to the next line, m
};
