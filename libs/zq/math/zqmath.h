// The graphics library's scalar and the small numeric helpers that the math
// types and the renderer share. Everything here is pure and allocation-free.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

typedef float dfloat;

// The dfloat constants that conversions between degrees and radians use.
constexpr dfloat ZQ_DEG_PER_RAD = 57.29578f;
constexpr double ZQ_PI = 3.141592653589793;
constexpr dfloat ZQ_HALF_PI = 1.5707964f;

class DVector3;

// -1 for negative values, else 1 (0 gives 1).
inline int zqSign(int v) { return v < 0 ? -1 : 1; }

// True when the exponent bits are all ones: NaN or an infinity.
inline bool zqIsNaN(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return (bits & 0x7F800000u) == 0x7F800000u;
}

// Approximate 1/sqrt(x): a bit-level first guess and one Newton step, good to
// about 0.2 %. Used where a unit length is only needed roughly.
inline float zqInvSqrt(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits = 0x5F3759DFu - (bits >> 1);
  float y;
  std::memcpy(&y, &bits, sizeof y);
  return y * (1.5f - 0.5f * x * y * y);
}

// Rotates point p by angle (radians) about the line through a with direction
// b - a, right-handed; the result goes to out (which may be p).
void zqRotateAroundAxis(const DVector3& p, double angle, const DVector3& a, const DVector3& b,
                        DVector3& out);

// Patch parameters (u, v) of p over the four-corner patch a (0,0), b (1,0),
// c (0,1), d (1,1) in the ground plane (x and z only). False when the patch is
// degenerate or p lies outside it. dir is not used.
bool zqInverseBilinear(const DVector3& p, const DVector3& dir, const DVector3& a, const DVector3& b,
                       const DVector3& c, const DVector3& d, dfloat& u, dfloat& v);

// zqInverseBilinear in two halves, for a patch inverted many times (the road under the wheel
// rays): Set does the work that depends on the corners alone, Inverse the rest. Together they
// give zqInverseBilinear's result, bit for bit.
struct zqBilinearPatch {
  dfloat ax, az, ex, ez, gx, gz;
  dfloat ef, fg, k, k2;  // the corners' cross products; k and k2 are the divisors
  bool invertible;       // false: both divisors are not large enough and Inverse always fails

  void Set(const DVector3& a, const DVector3& b, const DVector3& c, const DVector3& d);
  bool Inverse(dfloat px, dfloat pz, dfloat& u, dfloat& v) const {
    if (!invertible) return false;
    const dfloat hx = px - ax, hz = pz - az;
    const dfloat hg = hx * gz - hz * gx;
    const dfloat disc = (ef + hg) * (ef + hg) + 4 * (ex * hz - ez * hx) * fg;
    if (disc < 0) return false;
    // The float square root: the double one rounded to float is the same number.
    const dfloat root = std::sqrt(disc);
    const dfloat uu = (ef - hg + root) / k;
    if (uu < 0 || uu > 1) return false;
    const dfloat vv = (ef + hg + root) / k2;
    if (vv < 0 || vv > 1) return false;
    u = uu;
    v = vv;
    return true;
  }
};
