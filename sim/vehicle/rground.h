// RGround: the ground query of the wheels. A wheel casts one ray per step from above its contact
// point downwards; the track's collision implements this, and a flat plane serves the tests and
// the benchmark.
#pragma once

#include "sim/vehicle/rgroundsurface.h"
#include "zq/math/dvector3.h"

struct RGroundHit {
  DVector3 point;
  DVector3 normal{0, 1, 0};
  const RGroundSurface* surface = nullptr;  // not owned; null when nothing was hit
  // The track's own record of the hit, for the graphs: its flags (1 = a spline triangle) and
  // the coordinates on the triangle hit.
  int flags = 0;
  float t = 0, u = 0, v = 0;
};

class RGround {
 public:
  virtual ~RGround() = default;
  // Casts the ray from `origin` along the unit vector `dir` for `length` metres. True with the
  // first hit filled in; false (hit left with no surface) when nothing is in reach.
  virtual bool CastRay(const DVector3& origin, const DVector3& dir, float length,
                       RGroundHit* hit) const = 0;
};
