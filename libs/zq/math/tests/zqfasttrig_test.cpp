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

TEST(ZqFastTrig, SineAndCosineWithinTwoAndAHalfUlpUpToPi) {
  // Every third float of pi/4 .. pi, where the reductions about pi/2 and pi work, then every
  // 211th float below pi/4; sine is odd and cosine even.
  double worstSin = 0, worstCos = 0;
  auto check = [&](uint32_t bits) {
    const float x = FromBits(bits);
    const double xd = static_cast<double>(x);
    worstSin = std::fmax(worstSin, UlpError(zqFastSin(x), std::sin(xd)));
    worstCos = std::fmax(worstCos, UlpError(zqFastCos(x), std::cos(xd)));
    ASSERT_EQ(zqFastSin(-x), -zqFastSin(x)) << x;
    ASSERT_EQ(zqFastCos(-x), zqFastCos(x)) << x;
  };
  const uint32_t quarterPi = 0x3F490FDBu, pi = 0x40490FDBu;
  for (uint32_t b = quarterPi; b <= pi; b += 3)
    check(b);
  for (uint32_t b = 1; b < quarterPi; b += 211)
    check(b);
  EXPECT_LE(worstSin, 2.5);
  EXPECT_LE(worstCos, 2.5);

  // Beyond pi, and what is not a number, the C library answers.
  for (float x : {3.1415930f, 10.0f, -100.0f, 1e30f}) {
    EXPECT_EQ(zqFastSin(x), std::sin(x)) << x;
    EXPECT_EQ(zqFastCos(x), std::cos(x)) << x;
  }
  EXPECT_TRUE(std::isnan(zqFastSin(NAN)));
  EXPECT_TRUE(std::isnan(zqFastCos(INFINITY)));
  EXPECT_EQ(zqFastSin(0.0f), 0.0f);
  EXPECT_TRUE(std::signbit(zqFastSin(-0.0f)));
  EXPECT_EQ(zqFastCos(0.0f), 1.0f);
}

}  // namespace
