// A plane n.p + d = 0; points with a positive value lie in front. Used by
// culling, shadows and the track's collision helpers.
#pragma once

#include "zq/math/dvector3.h"

class DPlane3 {
public:
  DVector3 normal;
  dfloat distance;

  DPlane3() : normal(0, 1, 0), distance(0) {}
  DPlane3(const DVector3& n, dfloat d) : normal(n), distance(d) {}

  dfloat Distance(const DVector3& p) const { return normal.Dot(p) + distance; }
  void Normalize() {
    const dfloat len = normal.Length();
    normal /= len;
    distance /= len;
  }
  void FromPoints(const DVector3& p1, const DVector3& p2, const DVector3& p3) {
    normal.Cross(p1 - p3, p2 - p3);
    normal.Normalize();
    distance = -p1.Dot(normal);
  }
  bool IsBehind(const DVector3& p) const { return !(Distance(p) >= 0); }
  enum { IN_FRONT = 0, BEHIND = 1, ON_PLANE = 2 };
  int Classify(const DVector3& p) const {
    const dfloat v = Distance(p);
    if (v > 0.00001f) return IN_FRONT;
    if (v < -0.00001f) return BEHIND;
    return ON_PLANE;
  }
  void DbgPrint(const char* name) const;
};
