// Small numeric operations of the Tustin filter family.
#pragma once

#include <cmath>

// Critical damping 2c sqrt(ab) (for mass a and rate b, c = 1).
inline double TustinCriticalDamping(double a, double b, double c) {
  return 2 * c * std::sqrt(a * b);
}
// x^(2^n) by n squarings.
inline double TustinRepeatedSquare(double x, int n) {
  for (int i = 0; i < n; i++)
    x *= x;
  return x;
}
inline double TustinAbs(double x) {
  return x < 0 ? -x : x;
}
inline void TustinSwap(double& a, double& b) {
  const double t = a;
  a = b;
  b = t;
}
inline double TustinMax(double a, double b) {
  return a > b ? a : b;
}
inline double TustinMin(double a, double b) {
  return a < b ? a : b;
}
inline double TustinClamp(double x, double lo, double hi) {
  return x < lo ? lo : (x > hi ? hi : x);
}
// -1, 0 or 1.
inline double TustinSign(double x) {
  return x > 0 ? 1 : (x < 0 ? -1 : 0);
}
