/*
 * Builds, merges and prints axis-aligned boxes and picks their corners. The sweep and oriented-box
 * builders overwrite min and max, while Merge grows the box already there, so a box cleared to
 * zero pulls the origin into the result.
 */
#include "zq/math/dbox.h"

#include <cmath>

#include "naxo/core/qdebug.h"
#include "zq/math/dmatrix3.h"
#include "zq/math/dmatrix4.h"

void DBox::GetCorner(int k, DVector3& out) const {
  // Codes outside 0 to 7 yield the origin. Code 5 takes max x, min y and max z.
  if (k < 0 || k > 7) {
    out = DVector3(0, 0, 0);
    return;
  }
  out.x = (k & 1) ? max.x : min.x;
  out.y = (k & 2) ? max.y : min.y;
  out.z = (k & 4) ? max.z : min.z;
}

void DBox::Merge(const DBox& b) {
  min.x = std::fmin(min.x, b.min.x);
  min.y = std::fmin(min.y, b.min.y);
  min.z = std::fmin(min.z, b.min.z);
  max.x = std::fmax(max.x, b.max.x);
  max.y = std::fmax(max.y, b.max.y);
  max.z = std::fmax(max.z, b.max.z);
}

void DBox::FromSweep(const DVector3& p, const DVector3& d, dfloat len) {
  const dfloat ps[3] = {p.x, p.y, p.z}, ds[3] = {d.x, d.y, d.z};
  dfloat mn[3], mx[3];
  for (int i = 0; i < 3; i++) {
    // A negative direction moves the lower bound: p = 1, d = -2, len = 3 gives -5 to 1. The order
    // min <= max holds for len >= 0.
    if (ds[i] < 0) {
      mn[i] = ps[i] + len * ds[i];
      mx[i] = ps[i];
    } else {
      mn[i] = ps[i];
      mx[i] = ps[i] + len * ds[i];
    }
  }
  min = DVector3(mn[0], mn[1], mn[2]);
  max = DVector3(mx[0], mx[1], mx[2]);
}

namespace {

template <class M>
void OrientedExtent(const DVector3& centre, const DVector3& half, const M& rot, DVector3& mn,
                    DVector3& mx) {
  dfloat e[3];
  for (int r = 0; r < 3; r++) {
    // Absolute values add each rotated half axis at its full reach, whichever way it points.
    e[r] = std::fabs(rot.Get(r, 0)) * half.x + std::fabs(rot.Get(r, 1)) * half.y +
           std::fabs(rot.Get(r, 2)) * half.z;
  }
  const DVector3 ev(e[0], e[1], e[2]);
  mn = centre - ev;
  mx = centre + ev;
}

}  // namespace

void DBox::FromOrientedBox(const DVector3& centre, const DVector3& half, const DMatrix4& rot) {
  OrientedExtent(centre, half, rot, min, max);
}

void DBox::FromOrientedBox(const DVector3& centre, const DVector3& half, const DMatrix3& rot) {
  OrientedExtent(centre, half, rot, min, max);
}

void DBox::DbgPrint(const char* name) const {
  qdbg("%s: (%.2f,%.2f,%.2f)-(%.2f,%.2f,%.2f)\n", name, min.x, min.y, min.z, max.x, max.y, max.z);
}

void DBox::Print(const char* label) const {
  qdbg("Box (%.2f,%.2f,%.2f)-(%.2f,%.2f,%.2f) [%s]\n", min.x, min.y, min.z, max.x, max.y, max.z,
       label ? label : "");
}
