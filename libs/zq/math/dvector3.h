// A position or direction in metres: the value type that physics, track,
// renderer and cameras pass around. Plain record, copied freely.
#pragma once

#include <cmath>

#include "zq/math/zqmath.h"

class DVector3 {
public:
  dfloat x, y, z;

  DVector3() : x(0), y(0), z(0) {}
  DVector3(dfloat _x, dfloat _y, dfloat _z) : x(_x), y(_y), z(_z) {}
  explicit DVector3(dfloat v) : x(v), y(v), z(v) {}
  DVector3(const DVector3&) = default;
  DVector3& operator=(const DVector3&) = default;
  // Assigning a scalar has no meaning; it warns and changes nothing.
  DVector3& operator=(dfloat v);

  bool operator==(const DVector3& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const DVector3& v) const { return x != v.x || y != v.y || z != v.z; }
  bool Equals(dfloat _x, dfloat _y, dfloat _z) const { return x == _x && y == _y && z == _z; }

  DVector3& operator+=(const DVector3& v) { x += v.x; y += v.y; z += v.z; return *this; }
  DVector3& operator-=(const DVector3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  DVector3& operator*=(dfloat s) { x *= s; y *= s; z *= s; return *this; }
  DVector3& operator/=(dfloat s) { x /= s; y /= s; z /= s; return *this; }
  DVector3 operator-() const { return DVector3(-x, -y, -z); }
  DVector3 operator+(const DVector3& v) const { return DVector3(x + v.x, y + v.y, z + v.z); }
  DVector3 operator-(const DVector3& v) const { return DVector3(x - v.x, y - v.y, z - v.z); }
  DVector3 operator*(dfloat s) const { return DVector3(x * s, y * s, z * s); }
  DVector3 operator/(dfloat s) const { return DVector3(x / s, y / s, z / s); }
  void Negate() { x = -x; y = -y; z = -z; }
  void Scale(dfloat s) { x *= s; y *= s; z *= s; }

  dfloat Dot(const DVector3& v) const { return x * v.x + y * v.y + z * v.z; }
  // this = a x b (a or b may be this).
  void Cross(const DVector3& a, const DVector3& b) {
    const dfloat cx = a.y * b.z - a.z * b.y;
    const dfloat cy = a.z * b.x - a.x * b.z;
    const dfloat cz = a.x * b.y - a.y * b.x;
    x = cx; y = cy; z = cz;
  }
  dfloat SquaredLength() const { return x * x + y * y + z * z; }
  dfloat Length() const { return static_cast<dfloat>(std::sqrt(static_cast<double>(SquaredLength()))); }
  dfloat SquaredDistance(const DVector3& v) const { return (v - *this).SquaredLength(); }
  dfloat Distance(const DVector3& v) const { return (v - *this).Length(); }

  // A vector too short to have a direction becomes straight up (0, 1, 0).
  void Normalize() {
    const dfloat sq = SquaredLength();
    if (sq < 0.00001f) {
      x = 0; y = 1; z = 0;
      return;
    }
    Scale(static_cast<dfloat>(1.0 / std::sqrt(static_cast<double>(sq))));
  }
  // Unit vector into out; a vector shorter than 0.00001 gives (0, 0, 0).
  void GetNormalized(DVector3& out) const {
    const dfloat len = Length();
    if (len < 0.00001f) {
      out = DVector3(0, 0, 0);
      return;
    }
    out = DVector3(x / len, y / len, z / len);
  }
  void SetLength(dfloat l) {
    const dfloat len = Length();
    if (len < 0.00001f) {
      x = y = z = 0;
      return;
    }
    Scale(l / len);
  }
  bool IsZero() const { return x == 0 && y == 0 && z == 0; }
  bool HasInvalid() const { return zqIsNaN(x) || zqIsNaN(y) || zqIsNaN(z); }
  // Each component into [0, m).
  void Wrap(dfloat m) {
    x = WrapOne(x, m);
    y = WrapOne(y, m);
    z = WrapOne(z, m);
  }
  void DbgPrint(const char* name) const;

private:
  static dfloat WrapOne(dfloat v, dfloat m) {
    dfloat r = std::fmod(v, m);
    if (r < 0) r += m;
    return r;
  }
};

// out = a x b.
inline void Cross(const DVector3& a, const DVector3& b, DVector3& out) { out.Cross(a, b); }
