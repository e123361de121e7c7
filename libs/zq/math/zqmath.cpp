/*
 * Rotates a point about a line by way of the x axis, and inverts a bilinear patch in x and z. Set
 * reduces the corners to the terms Inverse reads, so it must run first; zqInverseBilinear does
 * both on a temporary patch.
 */
#include "zq/math/zqmath.h"

#include <cmath>

#include "zq/math/dmatrix4.h"
#include "zq/math/dvector3.h"

void zqRotateAroundAxis(const DVector3& p, double angle, const DVector3& a, const DVector3& b,
                        DVector3& out) {
  DVector3 axis = b - a;
  axis.Normalize();
  // Turn the axis onto x (through the x-z plane), rotate about x, turn back.
  DMatrix4 toX;
  const double yz = std::sqrt(double(axis.y) * axis.y + double(axis.z) * axis.z);
  // Below this the axis already lies along x, and atan2 would work on rounding noise.
  if (yz > 0.00001) {
    // Rotate about x so that the axis lies in the x-z plane, then about y onto x.
    DMatrix4 rx, ry;
    rx.MakeRotationX(static_cast<dfloat>(std::atan2(double(axis.y), double(axis.z))));
    DVector3 inXZ;
    rx.TransformVector(axis, inXZ);
    ry.MakeRotationY(static_cast<dfloat>(std::atan2(double(inXZ.z), double(inXZ.x))));
    toX.SetProduct(ry, rx);
  }
  DMatrix4 rot;
  rot.MakeRotationX(static_cast<dfloat>(angle));
  DMatrix4 back = toX;
  // For a pure rotation the transpose is the inverse.
  back.Transpose3x3();
  DMatrix4 all;
  all.SetProduct(back, rot);
  all.Multiply(toX);
  // Both operands are read before out is written, so out may be p.
  DVector3 rel = p - a, turned;
  all.TransformVector(rel, turned);
  out = turned + a;
}

void zqBilinearPatch::Set(const DVector3& a, const DVector3& b, const DVector3& c,
                          const DVector3& d) {
  auto cross = [](dfloat sx, dfloat sz, dfloat tx, dfloat tz) { return sx * tz - sz * tx; };
  ax = a.x;
  az = a.z;
  ex = b.x - a.x;
  ez = b.z - a.z;
  const dfloat fx = c.x - a.x, fz = c.z - a.z;
  // A patch point is a + u e + v f + u v g; g is zero for a parallelogram.
  gx = d.x - c.x - b.x + a.x;
  gz = d.z - c.z - b.z + a.z;
  k = 2 * cross(gx, gz, ex, ez);
  k2 = 2 * cross(fx, fz, gx, gz);
  ef = cross(ex, ez, fx, fz);
  fg = cross(gx, gz, fx, fz);
  // The unit square has g = 0, so k = k2 = 0 and Inverse refuses before dividing by them.
  invertible = !(std::fabs(k) < 0.01f) && !(std::fabs(k2) < 0.01f);
}

bool zqInverseBilinear(const DVector3& p, const DVector3&, const DVector3& a, const DVector3& b,
                       const DVector3& c, const DVector3& d, dfloat& u, dfloat& v) {
  zqBilinearPatch patch;
  patch.Set(a, b, c, d);
  return patch.Inverse(p.x, p.z, u, v);
}
