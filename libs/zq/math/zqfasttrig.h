// Arc tangent, sine and cosine in single precision for the car's 1 ms step, which takes about
// fifteen of them per wheel: inline polynomials within 2 units in the last place of the exact
// value, sine and cosine 2.5 (the tests hold them to that), where the C library's functions
// are out-of-line calls with their own special cases.
#pragma once

#include <cmath>

// Beyond 1 it uses atan(x) = pi/2 - atan(1/x); on 0..1 an odd polynomial of degree 17. NaN
// stays NaN, the infinities give +-pi/2.
inline float zqFastAtan(float x) {
  const float ax = std::fabs(x);
  const bool beyondOne = ax > 1.0f;
  const float t = beyondOne ? 1.0f / ax : ax;
  const float s = t * t;
  float p = 0.002920700004324317f;
  p = p * s - 0.0163679551333189f;
  p = p * s + 0.04321189969778061f;
  p = p * s - 0.07552216947078705f;
  p = p * s + 0.10666006058454514f;
  p = p * s - 0.14211055636405945f;
  p = p * s + 0.19993773102760315f;
  p = p * s - 0.33333152532577515f;
  // The leading term exact, so that small arguments come back unchanged.
  float r = t + (t * s) * p;
  // pi/2 as the float and its remainder: the float alone is 0.7 units too large here.
  if (beyondOne) r = (1.5707964f - r) - 4.371139e-08f;
  return std::copysign(r, x);
}

namespace zqfasttrig {
// sin on -pi/2 .. pi/2: an odd polynomial of degree 11.
inline float SinHalfTurn(float x) {
  const float s = x * x;
  float p = 2.6057828108605463e-06f;
  p = p * s - 0.00019809603691101074f;
  p = p * s + 0.00833306647837162f;
  p = p * s - 0.16666659712791443f;
  return x + (x * s) * p;
}
// pi and pi/2 as a float and the float's remainder, so that pi - x and x - pi/2 lose nothing.
constexpr float kPiHi = 3.14159274f;
constexpr float kPiLo = -8.742278e-08f;
constexpr float kHalfPiHi = 1.57079637f;
constexpr float kHalfPiLo = -4.371139e-08f;
}  // namespace zqfasttrig

// Sine; arguments beyond +-pi (the tyre model's never are) go to the C library.
inline float zqFastSin(float x) {
  using namespace zqfasttrig;
  const float ax = std::fabs(x);
  if (!(ax <= kPiHi)) return std::sin(x);
  const float r = SinHalfTurn(ax > kHalfPiHi ? (kPiHi - ax) + kPiLo : ax);
  return std::signbit(x) ? -r : r;
}

// Cosine; arguments beyond +-pi go to the C library.
inline float zqFastCos(float x) {
  using namespace zqfasttrig;
  const float ax = std::fabs(x);
  if (!(ax <= kPiHi)) return std::cos(x);
  if (ax > kHalfPiHi) return -SinHalfTurn((ax - kHalfPiHi) - kHalfPiLo);
  return SinHalfTurn((kHalfPiHi - ax) + kHalfPiLo);
}
