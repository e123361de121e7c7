// Arc tangent in single precision for the car's 1 ms step, which takes about ten per wheel:
// an inline polynomial within 2 units in the last place of the exact value (the tests hold it
// to that), where the C library's atanf is an out-of-line call with its own special cases.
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
