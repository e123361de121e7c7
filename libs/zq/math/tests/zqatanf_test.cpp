#include "zq/math/zqatanf.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

uint32_t Bits(float f) {
  return std::bit_cast<uint32_t>(f);
}
float FromBits(uint32_t b) {
  return std::bit_cast<float>(b);
}

// Distance in ulps between a float result and the exact value (taken in double).
double Ulps(float got, double exact) {
  const float near = static_cast<float>(exact);
  const float next = std::nextafter(near, std::fabs(exact) > std::fabs(near) ? 2 * near : 0.0f);
  const double ulp = std::fabs(static_cast<double>(next) - near);
  return std::fabs(got - exact) / (ulp > 0 ? ulp : 1e-45);
}

// The range boundaries, on both sides of each, in both signs: every branch of the reduction.
std::vector<float> EdgeCases() {
  std::vector<float> v;
  for (uint32_t b : {0x00000000u, 0x00000001u, 0x007fffffu, 0x00800000u, 0x39800000u,
                     0x3ee00000u, 0x3f300000u, 0x3f800000u, 0x3f980000u, 0x401c0000u,
                     0x4c000000u, 0x4c800000u, 0x7f7fffffu, 0x7f800000u, 0x7fc00000u,
                     0x7f800001u})
    for (int d = -2; d <= 2; d++)
      for (uint32_t s : {0u, 0x80000000u}) v.push_back(FromBits((b + d) | s));
  return v;
}

// The four-lane form gives the scalar form's bits in every lane, whatever range its neighbours
// are in: over a sweep of the whole float range, lanes from different ranges side by side.
TEST(ZqAtanf, FourLanesGiveTheScalarBits) {
  std::vector<float> in = EdgeCases();
  for (uint64_t u = 0; u < (1ull << 32); u += 521) in.push_back(FromBits(static_cast<uint32_t>(u)));
  while (in.size() % 4) in.push_back(1.0f);
  for (size_t i = 0; i < in.size(); i += 4) {
    // Each lane from a different quarter of the list, so the ranges mix.
    const size_t q = in.size() / 4;
    const size_t k[4] = {i / 4, q + i / 4, 2 * q + i / 4, 3 * q + i / 4};
    const ZQFloat4 x = {in[k[0]], in[k[1]], in[k[2]], in[k[3]]};
    const ZQFloat4 r = zqAtan4(x);
    for (int l = 0; l < 4; l++) {
      const float s = zqAtanf(x[l]);
      if (std::isnan(s)) {
        ASSERT_TRUE(std::isnan(r[l])) << std::hex << Bits(x[l]);
      } else {
        ASSERT_EQ(Bits(r[l]), Bits(s)) << std::hex << Bits(x[l]);
      }
    }
  }
}

// Within one ulp of the exact arc tangent everywhere, odd, and exact at the ends: zeros keep
// their sign, tiny values come back as they are, the infinities give +-pi/2, NaN stays NaN.
TEST(ZqAtanf, StaysWithinAnUlpAndKeepsTheSpecialValues) {
  double worst = 0;
  std::vector<float> in = EdgeCases();
  for (uint32_t u = 0; u < 0x7f800000u; u += 1021) in.push_back(FromBits(u));
  for (float x : in) {
    if (std::isnan(x)) continue;
    const float r = zqAtanf(x);
    worst = std::max(worst, Ulps(r, std::atan(static_cast<double>(x))));
    ASSERT_EQ(Bits(zqAtanf(-x)), Bits(r) ^ 0x80000000u) << x;
  }
  EXPECT_LT(worst, 1.0);
  EXPECT_EQ(Bits(zqAtanf(0.0f)), 0u);
  EXPECT_EQ(Bits(zqAtanf(-0.0f)), 0x80000000u);
  EXPECT_EQ(zqAtanf(1e-5f), 1e-5f);
  EXPECT_EQ(zqAtanf(INFINITY), static_cast<float>(M_PI / 2));
  EXPECT_EQ(zqAtanf(-INFINITY), -static_cast<float>(M_PI / 2));
  EXPECT_TRUE(std::isnan(zqAtanf(NAN)));
  const ZQFloat4 r = zqAtan4(ZQFloat4{-0.0f, INFINITY, NAN, 1.0f});
  EXPECT_EQ(Bits(r[0]), 0x80000000u);
  EXPECT_EQ(r[1], static_cast<float>(M_PI / 2));
  EXPECT_TRUE(std::isnan(r[2]));
  EXPECT_EQ(r[3], static_cast<float>(M_PI / 4));
}

}  // namespace
