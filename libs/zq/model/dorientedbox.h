// DOrientedBox: a box with its own rotation (centre, half extents, rotation),
// used by the physics code for the bounds of bodies. Plain value type.
#pragma once

#include "zq/math/dmatrix3.h"
#include "zq/math/dvector3.h"

class DOrientedBox {
 public:
  DOrientedBox() = default;
  DOrientedBox(const DVector3& c, const DVector3& halfExtents) : centre(c), extents(halfExtents) {}

  const DVector3& GetExtents() const { return extents; }
  dfloat GetMaxExtent() const {
    dfloat m = extents.x;
    if (extents.y > m) m = extents.y;
    if (extents.z > m) m = extents.z;
    return m;
  }

  DVector3 centre;
  DVector3 extents;  // half extents
  DMatrix3 rotation;
};
