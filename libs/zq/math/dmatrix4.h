// A 4x4 transform, column-major exactly as OpenGL takes it (element (r, c) at
// 4c + r, translation at 12..14). Vectors are columns; A*B applies B first.
#pragma once

#include "zq/math/dvector3.h"

class DMatrix3;
class DQuat;
class DPlane3;

class DMatrix4 {
public:
  dfloat m[16];

  DMatrix4() { SetIdentity(); }
  dfloat Get(int r, int c) const { return m[4 * c + r]; }
  void Set(int r, int c, dfloat v) { m[4 * c + r] = v; }
  const dfloat* GetM() const { return m; }

  void SetIdentity() {
    for (int i = 0; i < 16; i++) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  }
  void Copy(const DMatrix4& o) {
    for (int i = 0; i < 16; i++) m[i] = o.m[i];
  }
  // this = this * o.
  void Multiply(const DMatrix4& o);
  // this = o * this.
  void PreMultiply(const DMatrix4& o);
  // this = a * b; this may be a or b.
  void SetProduct(const DMatrix4& a, const DMatrix4& b);
  // out = this * o; out must be neither operand.
  DMatrix4& MultiplyInto(DMatrix4& out, const DMatrix4& o) const;
  void Transpose();
  // Transposes the rotation part only.
  void Transpose3x3();
  // Inverse of a rotation-plus-translation matrix, in place.
  void InvertRigid();
  // 3x3 part times v (no translation).
  void TransformVector(const DVector3& v, DVector3& out) const;
  // Full transform of (p, 1), divided by the resulting w.
  void ProjectPoint(const DVector3& p, DVector3& out) const;
  void AddTranslation(const DVector3& v) {
    m[12] += v.x;
    m[13] += v.y;
    m[14] += v.z;
  }
  // Post-multiplication by diag(sx, sy, sz, 1).
  void Scale(dfloat sx, dfloat sy, dfloat sz);

  void FromMatrix3(const DMatrix3& m3);
  void FromQuat(const DQuat& q);
  void ToQuat(DQuat& out) const;
  // R = Rz(a3) * Rx(a2) * Ry(a1), radians.
  void FromEuler(dfloat a1, dfloat a2, dfloat a3);
  // Angles in radians about y, x and z.
  void ToEuler(dfloat& yAngle, dfloat& xAngle, dfloat& zAngle) const;
  void MakeRotationX(dfloat a);
  void MakeRotationY(dfloat a);
  void MakeRotationZ(dfloat a);
  // Rotation by a about the unit axis (x, y, z).
  void MakeRotation(dfloat a, dfloat x, dfloat y, dfloat z);
  // Columns side, up, forward; false (unchanged) when the two are too close.
  bool MakeBasis(const DVector3& forward, const DVector3& up);
  // The projection of gluPerspective; fov vertical, in degrees.
  void MakePerspective(dfloat fovDeg, dfloat aspect, dfloat zNear, dfloat zFar);
  // Projection onto plane along direction dir (a light at infinity).
  void MakeShadowDirectional(const DPlane3& plane, const DVector3& dir);
  // Projection onto plane from a point light.
  void MakeShadowPoint(const DPlane3& plane, const DVector3& light);
  void DbgPrint(const char* name) const;
};
