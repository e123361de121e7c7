/*
 * Builds 3x3 rotations from quaternions or 4x4 matrices, multiplies them and prints them. Euler
 * angles are obtained by way of a DMatrix4, so both classes share one convention.
 */
#include "zq/math/dmatrix3.h"

#include <cmath>

#include "naxo/core/qdebug.h"
#include "zq/math/dmatrix4.h"
#include "zq/math/dquat.h"

void DMatrix3::FromQuat(const DQuat& q) { FromQuatScaled(q, 1.0f); }

void DMatrix3::FromQuatScaled(const DQuat& q, dfloat n) {
  // Here n is the squared length of q and must not be zero. For q = (0, 0, 2, 2), n is 8 and s
  // 0.25, giving a quarter turn about z.
  const dfloat s = 2.0f / n;
  const dfloat x = q.x, y = q.y, z = q.z, w = q.w;
  Set(0, 0, 1 - s * (y * y + z * z));
  Set(0, 1, s * (x * y - z * w));
  Set(0, 2, s * (x * z + y * w));
  Set(1, 0, s * (x * y + z * w));
  Set(1, 1, 1 - s * (x * x + z * z));
  Set(1, 2, s * (y * z - x * w));
  Set(2, 0, s * (x * z - y * w));
  Set(2, 1, s * (y * z + x * w));
  Set(2, 2, 1 - s * (x * x + y * y));
}

void DMatrix3::FromMatrix4(const DMatrix4& m4) {
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) Set(r, c, m4.Get(r, c));
  }
}

void DMatrix3::Multiply(const DMatrix3& o) {
  // Results are gathered apart because m is still being read, and o may be this same matrix.
  dfloat r[9];
  for (int row = 0; row < 3; row++) {
    for (int c = 0; c < 3; c++) {
      r[3 * row + c] = Get(row, 0) * o.Get(0, c) + Get(row, 1) * o.Get(1, c) + Get(row, 2) * o.Get(2, c);
    }
  }
  for (int i = 0; i < 9; i++) m[i] = r[i];
}

void DMatrix3::ToEuler(dfloat& yAngle, dfloat& xAngle, dfloat& zAngle) const {
  DMatrix4 m4;
  m4.FromMatrix3(*this);
  m4.ToEuler(yAngle, xAngle, zAngle);
}

void DMatrix3::DbgPrint(const char* name) const {
  qdbg(" ___ [DMatrix3 %s] ___\n", name);
  for (int r = 0; r < 3; r++) qdbg(" | %8.3f %8.3f %8.3f |", Get(r, 0), Get(r, 1), Get(r, 2));
}
