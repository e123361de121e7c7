// A rotation as a quaternion, stored w, x, y, z (scalar first). Stored
// quaternions are unit length; only Nlerp and FromMatrix3 renormalise.
#pragma once

#include "zq/math/dvector3.h"

class DMatrix3;

class DQuat {
public:
  dfloat w, x, y, z;

  DQuat() : w(1), x(0), y(0), z(0) {}
  DQuat(dfloat _w, dfloat _x, dfloat _y, dfloat _z) : w(_w), x(_x), y(_y), z(_z) {}

  bool operator==(const DQuat& q) const { return w == q.w && x == q.x && y == q.y && z == q.z; }
  DQuat operator/(dfloat s) const { return DQuat(w / s, x / s, y / s, z / s); }

  // this = this * q (Hamilton product).
  void Multiply(const DQuat& q) { SetProduct(*this, q); }
  // this = a * b; either may be this.
  void SetProduct(const DQuat& a, const DQuat& b) {
    const dfloat nw = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    const dfloat nx = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    const dfloat ny = a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z;
    const dfloat nz = a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x;
    w = nw; x = nx; y = ny; z = nz;
  }
  void Conjugate(DQuat& out) const { out = DQuat(w, -x, -y, -z); }
  dfloat Length() const;
  // The conjugate divided by the length.
  void Inverse(DQuat& out) const;
  dfloat Dot(const DQuat& q) const { return w * q.w + x * q.x + y * q.y + z * q.z; }

  // Angle in radians about axis (normalised first).
  void FromAxisAngle(const DVector3& axis, dfloat angleRad);
  // Returns the angle in degrees; axis gets the rotation axis.
  dfloat ToAxisAngle(DVector3& axis) const;
  // Angles in degrees: q = qx * qy * qz.
  void FromEuler(dfloat axDeg, dfloat ayDeg, dfloat azDeg);
  // Angles in radians: out.x about x, out.y about y, out.z about z.
  void ToEuler(DVector3& out) const;
  // From a row-major rotation matrix; renormalised with the fast inverse root.
  void FromMatrix3(const DMatrix3& m3);
  // From this (t = 0) to q (t = 1) along the shortest arc.
  void Slerp(const DQuat& q, dfloat t, DQuat& out) const;
  // Normalised linear blend; cheaper than Slerp, for small steps.
  void Nlerp(const DQuat& q, dfloat t, DQuat& out) const;
  void DbgPrint(const char* name) const;
};
