/*
 * Converts quaternions to and from axis-angle, Euler angles and 3x3 matrices, and blends between
 * two of them. Since q and -q are the same rotation, both blends flip the target when the dot
 * product is negative. Units differ: FromEuler takes and ToAxisAngle returns degrees, while
 * FromAxisAngle and ToEuler use radians.
 */
#include "zq/math/dquat.h"

#include <cmath>

#include "naxo/core/qdebug.h"
#include "zq/math/dmatrix3.h"

dfloat DQuat::Length() const {
  return static_cast<dfloat>(std::sqrt(double(w) * w + double(x) * x + double(y) * y + double(z) * z));
}

void DQuat::Inverse(DQuat& out) const {
  DQuat c;
  Conjugate(c);
  out = c / Length();
}

void DQuat::FromAxisAngle(const DVector3& axis, dfloat angleRad) {
  DVector3 n;
  // The axis must be at least 0.00001 long; below that n is zero and just w carries a value.
  axis.GetNormalized(n);
  const double half = angleRad * 0.5;
  const dfloat s = static_cast<dfloat>(std::sin(half));
  w = static_cast<dfloat>(std::cos(half));
  x = n.x * s;
  y = n.y * s;
  z = n.z * s;
}

dfloat DQuat::ToAxisAngle(DVector3& axis) const {
  const double angle = 2.0 * std::acos(double(w));
  const double s = std::sin(angle * 0.5);
  axis = DVector3(static_cast<dfloat>(x / s), static_cast<dfloat>(y / s), static_cast<dfloat>(z / s));
  return static_cast<dfloat>(angle * 180.0 / ZQ_PI);
}

void DQuat::FromEuler(dfloat axDeg, dfloat ayDeg, dfloat azDeg) {
  const double toRad = ZQ_PI / 180.0;
  const double hx = axDeg * toRad * 0.5, hy = ayDeg * toRad * 0.5, hz = azDeg * toRad * 0.5;
  const DQuat qx(static_cast<dfloat>(std::cos(hx)), static_cast<dfloat>(std::sin(hx)), 0, 0);
  const DQuat qy(static_cast<dfloat>(std::cos(hy)), 0, static_cast<dfloat>(std::sin(hy)), 0);
  const DQuat qz(static_cast<dfloat>(std::cos(hz)), 0, 0, static_cast<dfloat>(std::sin(hz)));
  SetProduct(qx, qy);
  Multiply(qz);
}

// Reads the angles of qy * qz * qx, where 2h / n is sin(z); using n lets q have a length other
// than 1. Near 90 degrees of z the x and y turns merge, so x becomes 0 and y takes both. For q =
// (0.7071, 0, 0, 0.7071), h is about 0.5 and z becomes pi/2.
void DQuat::ToEuler(DVector3& out) const {
  const dfloat n = w * w + x * x + y * y + z * z;
  const dfloat h = x * y + z * w;
  if (h > 0.499f * n) {
    out.y = static_cast<dfloat>(2 * std::atan2(double(x), double(w)));
    out.z = ZQ_HALF_PI;
    out.x = 0;
    return;
  }
  if (h < -0.499f * n) {
    out.y = static_cast<dfloat>(-2 * std::atan2(double(x), double(w)));
    out.z = -ZQ_HALF_PI;
    out.x = 0;
    return;
  }
  out.y = static_cast<dfloat>(std::atan2(2.0 * (y * w - x * z), double(w * w + x * x - y * y - z * z)));
  out.z = static_cast<dfloat>(std::asin(2.0 * h / n));
  out.x = static_cast<dfloat>(std::atan2(2.0 * (x * w - y * z), double(w * w - x * x + y * y - z * z)));
}

void DQuat::FromMatrix3(const DMatrix3& m3) {
  auto e = [&](int r, int c) { return m3.Get(r, c); };
  const dfloat t = e(0, 0) + e(1, 1) + e(2, 2);
  auto r = [](dfloat h) { return zqInvSqrt(h) * 0.5f; };
  // Here h is four times the square of the chosen component and s is 0.5 / sqrt(h), so s * h is
  // that component. For a rotation matrix the branches keep h at about 1 or more. The identity
  // gives h = 4, s near 0.25 and w near 1.
  if (t > 0) {
    const dfloat h = t + 1, s = r(h);
    w = s * h;
    x = s * (e(2, 1) - e(1, 2));
    y = s * (e(0, 2) - e(2, 0));
    z = s * (e(1, 0) - e(0, 1));
  } else if (e(0, 0) > e(1, 1) && e(0, 0) > e(2, 2)) {
    const dfloat h = e(0, 0) - e(1, 1) - e(2, 2) + 1, s = r(h);
    x = s * h;
    y = s * (e(1, 0) + e(0, 1));
    z = s * (e(2, 0) + e(0, 2));
    w = s * (e(2, 1) - e(1, 2));
  } else if (e(1, 1) > e(2, 2)) {
    const dfloat h = e(1, 1) - e(0, 0) - e(2, 2) + 1, s = r(h);
    y = s * h;
    x = s * (e(1, 0) + e(0, 1));
    w = s * (e(0, 2) - e(2, 0));
    z = s * (e(2, 1) + e(1, 2));
  } else {
    const dfloat h = e(2, 2) - e(0, 0) - e(1, 1) + 1, s = r(h);
    z = s * h;
    w = s * (e(1, 0) - e(0, 1));
    x = s * (e(2, 0) + e(0, 2));
    y = s * (e(2, 1) + e(1, 2));
  }
}

void DQuat::Slerp(const DQuat& q, dfloat t, DQuat& out) const {
  dfloat d = Dot(q);
  // Rounding can push d past 1, where acos gives NaN. At 1 or -1 both ends are the same rotation.
  if (std::fabs(d) >= 1) {
    out = *this;
    return;
  }
  DQuat to = q;
  if (d < 0) {
    to = DQuat(-q.w, -q.x, -q.y, -q.z);
    d = -d;
  }
  const double theta = std::acos(double(d));
  const double s = std::sqrt(1.0 - double(d) * d);
  if (std::fabs(s) < 0.001) {
    out = DQuat(0.5f * to.w + 0.5f * w, 0.5f * to.x + 0.5f * x, 0.5f * to.y + 0.5f * y,
                0.5f * to.z + 0.5f * z);
    return;
  }
  const dfloat a = static_cast<dfloat>(std::sin((1.0 - t) * theta) / s);
  const dfloat b = static_cast<dfloat>(std::sin(t * theta) / s);
  out = DQuat(a * w + b * to.w, a * x + b * to.x, a * y + b * to.y, a * z + b * to.z);
}

void DQuat::Nlerp(const DQuat& q, dfloat t, DQuat& out) const {
  // Negating the weight flips q without copying it: t = 0.25 with a negative dot gives weights
  // 0.75 and -0.25.
  const dfloat t2 = Dot(q) < 0 ? -t : t;
  const dfloat t1 = 1 - t;
  DQuat r(t1 * w + t2 * q.w, t1 * x + t2 * q.x, t1 * y + t2 * q.y, t1 * z + t2 * q.z);
  const dfloat inv = zqInvSqrt(r.Dot(r));
  out = DQuat(r.w * inv, r.x * inv, r.y * inv, r.z * inv);
}

void DQuat::DbgPrint(const char* name) const {
  qdbg("%s: (%.3f, %.3f, %.3f, w=%.3f)\n", name, x, y, z, w);
}
