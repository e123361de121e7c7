// RSplineTri: one triangle of the road strip between two spline lines; the track's triangle tree
// points at its corners, so the array that holds it must outlive the tree.
#pragma once

#include "zq/math/dvector3.h"

struct RSplineTri {
  DVector3 v[3];
};
