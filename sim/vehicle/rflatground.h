// RFlatGround: an endless horizontal plane at a given height with one surface record; the
// ground of the tests and the benchmark until a track is loaded.
#pragma once

#include <cmath>

#include "sim/vehicle/rground.h"

class RFlatGround : public RGround {
 public:
  explicit RFlatGround(float groundHeight = 0.0f) : height(groundHeight) {}

  bool CastRay(const DVector3& origin, const DVector3& dir, float length,
               RGroundHit* hit) const override {
    hit->surface = nullptr;
    if (std::fabs(dir.y) < 1e-6f) return false;
    const float t = (height - origin.y) / dir.y;
    if (t < 0 || t > length) return false;
    hit->point = origin + dir * t;
    hit->normal = DVector3(0, 1, 0);
    hit->surface = &surface;
    return true;
  }

  float height;
  RGroundSurface surface;
};
