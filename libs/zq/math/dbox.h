// An axis-aligned box, min then max: the bounds of meshes, models, tree nodes
// and swept volumes.
#pragma once

#include "zq/math/dvector3.h"

class DMatrix3;
class DMatrix4;

class DBox {
public:
  DVector3 min, max;

  DBox() {}
  ~DBox() {}
  DBox(const DVector3& mn, const DVector3& mx) : min(mn), max(mx) {}

  void Clear() {
    min = DVector3(0, 0, 0);
    max = DVector3(0, 0, 0);
  }
  void Set(const DVector3& mn, const DVector3& mx) {
    min = mn;
    max = mx;
  }
  // Product of the three extents.
  dfloat GetVolume() const { return (max.x - min.x) * (max.y - min.y) * (max.z - min.z); }

  // Corner k (0..7): bit 0 takes x from max, bit 1 y, bit 2 z.
  void GetCorner(int k, DVector3& out) const;
  // Lower faces inside, upper faces outside.
  bool Contains(dfloat x, dfloat y, dfloat z) const {
    return x >= min.x && y >= min.y && z >= min.z && x < max.x && y < max.y && z < max.z;
  }
  void Merge(const DBox& b);
  dfloat GetRadius() const { return (max - min).Length() * 0.5f; }
  // The box swept by p moving len along d.
  void FromSweep(const DVector3& p, const DVector3& d, dfloat len);
  void FromOrientedBox(const DVector3& centre, const DVector3& half, const DMatrix4& rot);
  void FromOrientedBox(const DVector3& centre, const DVector3& half, const DMatrix3& rot);
  void DbgPrint(const char* name) const;
  void Print(const char* label) const;
};
