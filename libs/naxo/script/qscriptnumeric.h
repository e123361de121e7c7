// The arithmetic rules of the script language, shared by the int and float types and the
// compiler: float operations round to single precision, a zero divisor counts as 1, the
// remainder follows the dividend's sign, and a float becomes an int by truncation (values
// outside the int range and NaN give the int minimum, as the x86 conversion does).
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "naxo/core/qstring.h"

namespace qscript {

enum Arith { ADD, SUB, MUL, DIV, MOD };
enum Compare { EQUAL, NOT_EQUAL, LESS, GREATER, LESS_EQUAL, GREATER_EQUAL };

inline int Truncate(float f) {
  if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT_MIN;
  return static_cast<int>(f);
}

inline int IntArith(Arith op, int a, int b) {
  const auto ua = static_cast<std::uint32_t>(a);
  const auto ub = static_cast<std::uint32_t>(b);
  switch (op) {
    case ADD:
      return static_cast<int>(ua + ub);
    case SUB:
      return static_cast<int>(ua - ub);
    case MUL:
      return static_cast<int>(ua * ub);
    case DIV:
      return Truncate(static_cast<float>(a) / static_cast<float>(b == 0 ? 1 : b));
    case MOD:
      if (b == 0) b = 1;
      if (b == -1) return 0;  // INT_MIN % -1 traps; every x % -1 is 0
      return a % b;
  }
  return 0;
}

inline float FloatArith(Arith op, float a, float b) {
  switch (op) {
    case ADD:
      return a + b;
    case SUB:
      return a - b;
    case MUL:
      return a * b;
    case DIV:
      return a / (b == 0.0f ? 1.0f : b);
    case MOD:
      return std::fmod(a, b == 0.0f ? 1.0f : b);
  }
  return 0.0f;
}

template <class T>
inline int Relation(Compare op, T a, T b) {
  switch (op) {
    case EQUAL:
      return a == b;
    case NOT_EQUAL:
      return a != b;
    case LESS:
      return a < b;
    case GREATER:
      return a > b;
    case LESS_EQUAL:
      return a <= b;
    case GREATER_EQUAL:
      return a >= b;
  }
  return 0;
}

inline void AppendInt(qstring* s, int v) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%d", v);
  *s += buf;
}

inline void AppendFloat(qstring* s, float v) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%f", static_cast<double>(v));
  *s += buf;
}

// The decimal value of a text of digits only, held at the int maximum when it is larger.
inline int DigitsValue(const qstring& s) {
  long long v = 0;
  for (const char* p = s.cstr(); *p; p++) {
    v = v * 10 + (*p - '0');
    if (v > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(v);
}

inline float FloatTextValue(const qstring& s) {
  return static_cast<float>(std::atof(s.cstr()));
}

}  // namespace qscript
