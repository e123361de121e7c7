/*
 * Builds, combines, inverts and applies 4x4 transforms, and converts them to and from quaternions,
 * Euler angles and 3x3 rotations. The multiply methods all end in one helper, Product, so the
 * column-vector order is settled in one place. The From and Make methods replace whatever the
 * matrix held, except MakeBasis when it refuses its input. Perspective and shadow matrices can
 * give a w other than 1, so their points need ProjectPoint; TransformVector suits directions.
 */
#include "zq/math/dmatrix4.h"

#include <cmath>
#include <cstdio>

#include "naxo/core/qdebug.h"
#include "zq/math/dmatrix3.h"
#include "zq/math/dplane3.h"
#include "zq/math/dquat.h"

namespace {

// out = a * b, written from locals so that out may alias neither operand only
// through the callers that allow it.
void Product(const dfloat* a, const dfloat* b, dfloat* out) {
  // Multiply and PreMultiply pass one array as both input and output, so the result waits in r
  // until every input element has been read.
  dfloat r[16];
  for (int c = 0; c < 4; c++) {
    for (int row = 0; row < 4; row++) {
      r[4 * c + row] = a[row] * b[4 * c] + a[4 + row] * b[4 * c + 1] + a[8 + row] * b[4 * c + 2] +
                       a[12 + row] * b[4 * c + 3];
    }
  }
  for (int i = 0; i < 16; i++) out[i] = r[i];
}

dfloat Sqrt(dfloat v) { return static_cast<dfloat>(std::sqrt(double(v))); }

}  // namespace

void DMatrix4::Multiply(const DMatrix4& o) { Product(m, o.m, m); }

void DMatrix4::PreMultiply(const DMatrix4& o) { Product(o.m, m, m); }

void DMatrix4::SetProduct(const DMatrix4& a, const DMatrix4& b) {
  // These tests compare addresses, not values. When a and b are both this, the first branch
  // squares the matrix.
  if (&a == this) {
    Multiply(b);
  } else if (&b == this) {
    PreMultiply(a);
  } else {
    Product(a.m, b.m, m);
  }
}

DMatrix4& DMatrix4::MultiplyInto(DMatrix4& out, const DMatrix4& o) const {
  Product(m, o.m, out.m);
  return out;
}

void DMatrix4::Transpose() {
  for (int r = 0; r < 4; r++) {
    // Starting c above r swaps each off-diagonal pair once; walking the full square would swap it
    // back.
    for (int c = r + 1; c < 4; c++) {
      const dfloat t = m[4 * c + r];
      m[4 * c + r] = m[4 * r + c];
      m[4 * r + c] = t;
    }
  }
}

void DMatrix4::Transpose3x3() {
  for (int r = 0; r < 3; r++) {
    for (int c = r + 1; c < 3; c++) {
      const dfloat t = m[4 * c + r];
      m[4 * c + r] = m[4 * r + c];
      m[4 * r + c] = t;
    }
  }
}

// The inverse of R p + t is R^T p - R^T t, so the rotation must be transposed before t goes
// through it. A quarter turn about z with t = (1, 0, 0) gives R^T t = (0, -1, 0) and a new
// translation of (0, 1, 0). Scale or shear breaks this, because the transpose is then not the
// inverse.
void DMatrix4::InvertRigid() {
  Transpose3x3();
  const DVector3 t(m[12], m[13], m[14]);
  DVector3 rt;
  TransformVector(t, rt);
  m[12] = -rt.x;
  m[13] = -rt.y;
  m[14] = -rt.z;
  m[3] = m[7] = m[11] = 0;
  m[15] = 1;
}

void DMatrix4::TransformVector(const DVector3& v, DVector3& out) const {
  const dfloat x = m[0] * v.x + m[4] * v.y + m[8] * v.z;
  const dfloat y = m[1] * v.x + m[5] * v.y + m[9] * v.z;
  const dfloat z = m[2] * v.x + m[6] * v.y + m[10] * v.z;
  out = DVector3(x, y, z);
}

void DMatrix4::ProjectPoint(const DVector3& p, DVector3& out) const {
  const dfloat x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
  const dfloat y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
  const dfloat z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
  // A rigid matrix gives w = 1, MakePerspective gives w = -p.z. The point must not map to w = 0,
  // or the division yields infinities or NaN.
  const dfloat w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
  out = DVector3(x / w, y / w, z / w);
}

// Scaling columns makes the scale act on a vector before the existing rotation and leaves the
// translation alone.
void DMatrix4::Scale(dfloat sx, dfloat sy, dfloat sz) {
  for (int r = 0; r < 4; r++) {
    m[r] *= sx;
    m[4 + r] *= sy;
    m[8 + r] *= sz;
  }
}

void DMatrix4::FromMatrix3(const DMatrix3& m3) {
  for (int r = 0; r < 3; r++) {
    // Get and Set bridge the row-major source and the column-major target; a plain array copy
    // would transpose the rotation.
    for (int c = 0; c < 3; c++) Set(r, c, m3.Get(r, c));
  }
  m[3] = m[7] = m[11] = m[12] = m[13] = m[14] = 0;
  m[15] = 1;
}

void DMatrix4::FromQuat(const DQuat& q) {
  // The product of the two 4x4 matrices of q keeps index 15 = |q|^2.
  const dfloat w = q.w, x = q.x, y = q.y, z = q.z;
  // The 3x3 part comes out as |q|^2 times the rotation. A q of length 2 gives 4R with 4 at index
  // 15, which ProjectPoint divides away but TransformVector does not.
  DMatrix4 a, b;
  const dfloat ra[16] = {w, -z, y, -x, z, w, -x, -y, -y, x, w, -z, x, y, z, w};
  const dfloat rb[16] = {w, -z, y, x, z, w, -x, y, -y, x, w, z, -x, -y, -z, w};
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) {
      a.Set(r, c, ra[4 * r + c]);
      b.Set(r, c, rb[4 * r + c]);
    }
  }
  a.MultiplyInto(*this, b);
}

// Expects a rotation without scale. The branches choose a component large enough to divide by, and
// the others follow from mirrored elements. A half turn about x has diagonal 1, -1, -1, so t = -1,
// and the second branch gives s = 4 and x = 1.
void DMatrix4::ToQuat(DQuat& out) const {
  auto e = [&](int r, int c) { return Get(r, c); };
  const dfloat t = e(0, 0) + e(1, 1) + e(2, 2);
  if (t > 0) {
    const dfloat s = 0.5f / Sqrt(t + 1);
    out.w = 0.25f / s;
    out.x = s * (e(2, 1) - e(1, 2));
    out.y = s * (e(0, 2) - e(2, 0));
    out.z = s * (e(1, 0) - e(0, 1));
  } else if (e(0, 0) > e(1, 1) && e(0, 0) > e(2, 2)) {
    const dfloat s = 2 * Sqrt(1 + e(0, 0) - e(1, 1) - e(2, 2));
    out.x = s / 4;
    out.w = (e(2, 1) - e(1, 2)) / s;
    out.y = (e(0, 1) + e(1, 0)) / s;
    out.z = (e(0, 2) + e(2, 0)) / s;
  } else if (e(1, 1) > e(2, 2)) {
    const dfloat s = 2 * Sqrt(1 + e(1, 1) - e(0, 0) - e(2, 2));
    out.y = s / 4;
    out.w = (e(0, 2) - e(2, 0)) / s;
    out.x = (e(0, 1) + e(1, 0)) / s;
    out.z = (e(1, 2) + e(2, 1)) / s;
  } else {
    const dfloat s = 2 * Sqrt(1 + e(2, 2) - e(0, 0) - e(1, 1));
    out.z = s / 4;
    out.w = (e(1, 0) - e(0, 1)) / s;
    out.x = (e(0, 2) + e(2, 0)) / s;
    out.y = (e(1, 2) + e(2, 1)) / s;
  }
}

void DMatrix4::FromEuler(dfloat a1, dfloat a2, dfloat a3) {
  DMatrix4 ry, rx;
  MakeRotationZ(a3);
  rx.MakeRotationX(a2);
  ry.MakeRotationY(a1);
  // Multiplying from the right means a column vector turns about y first, then x, then z; swapping
  // these calls changes the result.
  Multiply(rx);
  Multiply(ry);
}

// Reads the angles of Ry(y) * Rz(z) * Rx(x), where element (1, 0) is sin(z).
void DMatrix4::ToEuler(dfloat& yAngle, dfloat& xAngle, dfloat& zAngle) const {
  const dfloat m10 = Get(1, 0);
  // Beyond about 86.4 degrees of z, the elements used by the last branch approach zero and the x
  // and y turns share an axis. So x is set to 0 and y takes the combined angle.
  if (m10 > 0.998f) {
    yAngle = static_cast<dfloat>(std::atan2(double(Get(0, 2)), double(Get(2, 2))));
    xAngle = 0;
    zAngle = ZQ_HALF_PI;
  } else if (m10 < -0.998f) {
    yAngle = static_cast<dfloat>(std::atan2(double(Get(0, 2)), double(Get(2, 2))));
    xAngle = 0;
    zAngle = -ZQ_HALF_PI;
  } else {
    yAngle = static_cast<dfloat>(std::atan2(-double(Get(2, 0)), double(Get(0, 0))));
    xAngle = static_cast<dfloat>(std::atan2(-double(Get(1, 2)), double(Get(1, 1))));
    zAngle = static_cast<dfloat>(std::asin(double(m10)));
  }
}

void DMatrix4::MakeRotationX(dfloat a) {
  SetIdentity();
  const dfloat c = static_cast<dfloat>(std::cos(double(a))), s = static_cast<dfloat>(std::sin(double(a)));
  Set(1, 1, c);
  Set(1, 2, -s);
  Set(2, 1, s);
  Set(2, 2, c);
}

void DMatrix4::MakeRotationY(dfloat a) {
  SetIdentity();
  const dfloat c = static_cast<dfloat>(std::cos(double(a))), s = static_cast<dfloat>(std::sin(double(a)));
  Set(0, 0, c);
  Set(0, 2, s);
  Set(2, 0, -s);
  Set(2, 2, c);
}

void DMatrix4::MakeRotationZ(dfloat a) {
  SetIdentity();
  const dfloat c = static_cast<dfloat>(std::cos(double(a))), s = static_cast<dfloat>(std::sin(double(a)));
  Set(0, 0, c);
  Set(0, 1, -s);
  Set(1, 0, s);
  Set(1, 1, c);
}

void DMatrix4::MakeRotation(dfloat a, dfloat x, dfloat y, dfloat z) {
  SetIdentity();
  const dfloat c = static_cast<dfloat>(std::cos(double(a))), s = static_cast<dfloat>(std::sin(double(a)));
  const dfloat k = 1 - c;
  Set(0, 0, c + x * x * k);
  Set(0, 1, x * y * k - z * s);
  Set(0, 2, x * z * k + y * s);
  Set(1, 0, x * y * k + z * s);
  Set(1, 1, c + y * y * k);
  Set(1, 2, y * z * k - x * s);
  Set(2, 0, x * z * k - y * s);
  Set(2, 1, y * z * k + x * s);
  Set(2, 2, c + z * z * k);
}

bool DMatrix4::MakeBasis(const DVector3& forward, const DVector3& up) {
  if (forward.Dot(up) > 0.99999f) {
    qwarn("DMatrix4:MakeBasis(); forward and up are too close to eachother; need more difference");
    return false;
  }
  DVector3 side, newUp, f;
  side.Cross(forward, up);
  side.Normalize();
  // The given up may lean towards forward; this second cross product makes it perpendicular.
  // Forward +z with up +y gives side -x and newUp +y.
  newUp.Cross(side, forward);
  newUp.Normalize();
  forward.GetNormalized(f);
  SetIdentity();
  const DVector3* cols[3] = {&side, &newUp, &f};
  for (int c = 0; c < 3; c++) {
    Set(0, c, cols[c]->x);
    Set(1, c, cols[c]->y);
    Set(2, c, cols[c]->z);
  }
  return true;
}

void DMatrix4::MakePerspective(dfloat fovDeg, dfloat aspect, dfloat zNear, dfloat zFar) {
  const dfloat f = static_cast<dfloat>(1.0 / std::tan(double(fovDeg / 2 / ZQ_DEG_PER_RAD)));
  for (int i = 0; i < 16; i++) m[i] = 0;
  m[0] = f / aspect;
  m[5] = f;
  // After division by w = -z, the near plane lands on -1 and the far plane on 1. With zNear = 1
  // and zFar = 3, m[10] = -2 and m[14] = -3, so z = -3 gives 3 / 3 = 1. The two distances must
  // differ.
  m[10] = (zNear + zFar) / (zNear - zFar);
  m[11] = -1;
  m[14] = 2 * zNear * zFar / (zNear - zFar);
}

namespace {

// element (r, c) = (P.L) delta(r, c) - L_r P_c
void PlanarShadow(DMatrix4& out, const DPlane3& plane, const dfloat light[4]) {
  // A point p becomes (P.L) p - (P.p) L, so points on the plane stay put once divided by w. For
  // plane y = 0, light (0, 4, 0) and point (1, 2, 0), P.L = 4 and P.p = 2, giving (4, 0, 0, 2),
  // that is (2, 0, 0). P.L must not be 0.
  const dfloat p[4] = {plane.normal.x, plane.normal.y, plane.normal.z, plane.distance};
  const dfloat dot = p[0] * light[0] + p[1] * light[1] + p[2] * light[2] + p[3] * light[3];
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) out.Set(r, c, (r == c ? dot : 0) - light[r] * p[c]);
  }
}

}  // namespace

void DMatrix4::MakeShadowDirectional(const DPlane3& plane, const DVector3& dir) {
  const dfloat l[4] = {dir.x, dir.y, dir.z, 0};
  PlanarShadow(*this, plane, l);
}

void DMatrix4::MakeShadowPoint(const DPlane3& plane, const DVector3& light) {
  const dfloat l[4] = {light.x, light.y, light.z, 1};
  PlanarShadow(*this, plane, l);
}

void DMatrix4::DbgPrint(const char* name) const {
  char row[128];
  qdbg(" _                                    _\n");
  for (int r = 0; r < 4; r++) {
    char values[96];
    // Stepping by 4 picks a row out of the column-major array.
    snprintf(values, sizeof values, " %8.3f  %8.3f  %8.3f  %8.3f", m[r], m[r + 4], m[r + 8], m[r + 12]);
    if (r == 0) {
      qdbg("| Matrix4x4 '%s'\n", name);
      snprintf(row, sizeof row, "| %s", values);
    } else if (r < 3) {
      snprintf(row, sizeof row, "| %s |", values);
    } else {
      snprintf(row, sizeof row, "|_%s_|", values);
    }
    qdbg("%s\n", row);
  }
}
