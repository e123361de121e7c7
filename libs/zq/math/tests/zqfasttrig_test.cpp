#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "zq/math/zqfasttrig.h"

namespace {

float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Error of an approximation in units in the last place of the correctly rounded result.
double UlpError(float approx, double exact) {
  const float rounded = std::fabs(static_cast<float>(exact));
  const double ulp = static_cast<double>(std::nextafter(rounded, INFINITY) - rounded);
  return std::fabs(static_cast<double>(approx) - exact) / ulp;
}

TEST(ZqFastTrig, AtanWithinTwoUlpOfEveryFloat) {
  // Every float of 1/4 .. 4, where the two branches meet and the error peaks, then every 61st
  // float of the whole positive range (denormals to the largest); the function is odd.
  double worst = 0;
  float worstAt = 0;
  auto check = [&](uint32_t bits) {
    const float x = FromBits(bits);
    const double e = UlpError(zqFastAtan(x), std::atan(static_cast<double>(x)));
    if (e > worst) {
      worst = e;
      worstAt = x;
    }
    ASSERT_EQ(zqFastAtan(-x), -zqFastAtan(x)) << x;
  };
  for (uint32_t b = 0x3E800000u; b < 0x40800000u; b++)
    check(b);
  for (uint32_t b = 1; b < 0x7F800000u; b += 61)
    check(b);
  EXPECT_LE(worst, 2.0) << "at " << worstAt;

  struct Case {
    float x, expected;
  } cases[] = {
      {0.0f, 0.0f},           {1e-30f, 1e-30f},         {INFINITY, 1.5707964f},
      {-INFINITY, -1.5707964f}, {3.4028235e38f, 1.5707964f}, {1.0f, 0.785398185f},
      {-1.0f, -0.785398185f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zqFastAtan(c.x), c.expected) << c.x;
  EXPECT_TRUE(std::signbit(zqFastAtan(-0.0f)));
  EXPECT_TRUE(std::isnan(zqFastAtan(NAN)));
}

}  // namespace
