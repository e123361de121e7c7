// A 3x3 rotation, row-major (element (r, c) at 3r + c), used with column
// vectors: physics bodies and oriented boxes keep their orientation in it.
#pragma once

#include "zq/math/zqmath.h"

class DMatrix4;
class DQuat;

class DMatrix3 {
public:
  dfloat m[9];

  DMatrix3() { SetIdentity(); }
  void SetIdentity() {
    for (int i = 0; i < 9; i++) m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
  }
  dfloat Get(int r, int c) const { return m[3 * r + c]; }
  void Set(int r, int c, dfloat v) { m[3 * r + c] = v; }

  // Rotation of a unit quaternion.
  void FromQuat(const DQuat& q);
  // The same with 2/n in place of 2, n being the squared norm of q.
  void FromQuatScaled(const DQuat& q, dfloat n);
  // Rotation part of a 4x4 matrix.
  void FromMatrix4(const DMatrix4& m4);
  // this = this * o.
  void Multiply(const DMatrix3& o);
  // Angles in radians about y, x and z.
  void ToEuler(dfloat& yAngle, dfloat& xAngle, dfloat& zAngle) const;
  void DbgPrint(const char* name) const;
};
