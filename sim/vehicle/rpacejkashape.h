// The small pieces of the Magic Formula that the tyre model (rpacejka.cpp) and its four-lane form
// (rpacejkalanes.cpp) share, so that both take the very same float operations: the shape
// D sin(C atan(B x - E (B x - atan(B x)))), its curvature argument, and the closed forms of
// cos(atan(x)) and sin(2 atan(x)). The arc tangents come from zqatanf.h: the C library's atanf
// bits for every float, inline, and four lanes at a time where the formula has independent ones.
#pragma once

#include <bit>
#include <cmath>

#include "zq/math/zqatanf.h"

namespace rpacejka_shape {

constexpr float kPi = 3.14159265358979f;

inline float Sgn(float v) {
  return v < 0 ? -1.0f : 1.0f;
}

// The argument B x - E (B x - atan(B x)) of the Magic Formula's outer arc tangent, from bx = B x;
// without curvature (E = 0, the usual case of the combined-slip weights) it is B x as it stands
// and the inner arc tangent drops out.
inline float CurvedArgument(float bx, float e) {
  return e == 0 ? bx : bx - e * (bx - zqAtanf(bx));
}

// Lane by lane, a where the mask is set, b elsewhere.
inline ZQFloat4 Select(ZQInt4 mask, ZQFloat4 a, ZQFloat4 b) {
  return std::bit_cast<ZQFloat4>((mask & std::bit_cast<ZQInt4>(a)) |
                                 (~mask & std::bit_cast<ZQInt4>(b)));
}

// The same in four lanes from the lanes' inner arc tangents: each lane computes exactly the
// scalar form's operations, and a lane with E = 0 takes B x as it stands.
inline ZQFloat4 CurvedArgument4(ZQFloat4 bx, ZQFloat4 e, ZQFloat4 inner) {
  return Select(e == 0.0f, bx, bx - e * (bx - inner));
}

// The Magic Formula's argument atan(B x - E (B x - atan(B x))).
inline float ShapeAngle(float b, float e, float x) {
  return zqAtanf(CurvedArgument(b * x, e));
}

// The Magic Formula shape D sin(C atan(B x - E (B x - atan(B x)))).
inline float Shape(float b, float c, float d, float e, float x) {
  return d * std::sin(c * ShapeAngle(b, e, x));
}

// cos(atan(x)) and sin(2 atan(x)) in closed form: the same values to the float's rounding for
// a fraction of the cost of the two calls each.
inline float CosAtan(float x) {
  return 1.0f / std::sqrt(1.0f + x * x);
}
inline float Sin2Atan(float x) {
  return std::isfinite(x) ? 2.0f * x / (1.0f + x * x) : std::sin(2.0f * zqAtanf(x));
}

}  // namespace rpacejka_shape
