// The four-lane arc tangent, sine and cosine against double precision over dense sweeps.
#include "zq/math/zqtrig4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

float FromBits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// The error of `got` in units of the last place of the exact value's float.
double Ulps(float got, double exact) {
  const double mag = std::fabs(exact);
  if (mag < std::numeric_limits<float>::min()) return std::fabs(got - exact) / 0x1p-149;
  int e;
  std::frexp(mag, &e);
  return std::fabs(got - exact) / std::ldexp(1.0, e - 24);
}

struct Worst {
  double ulps = 0;
  float at = 0;
  void Take(double u, float x) {
    if (u > ulps) {
      ulps = u;
      at = x;
    }
  }
};

struct Range {
  float lo, hi;
  uint32_t stride;
};

// Runs `fn` over four arguments at a time, every `stride`th float of [lo, hi] and its negative.
template <typename Fn>
void Sweep(float lo, float hi, uint32_t stride, Fn fn) {
  alignas(16) float in[4];
  int k = 0;
  for (uint64_t b = Bits(lo); b <= Bits(hi); b += stride) {
    in[k++] = FromBits(static_cast<uint32_t>(b));
    in[k++] = -FromBits(static_cast<uint32_t>(b));
    if (k == 4) {
      fn(in);
      k = 0;
    }
  }
}

TEST(ZqTrig4Test, AtanIsWithinTwoUnitsOverTheWholeRangeAndOdd) {
  // Every float near 1 (the fold) and a thinner sweep from the smallest float to the largest.
  const Range ranges[] = {{0.25f, 4.0f, 3}, {FromBits(1), 3.4e38f, 257}};
  for (const Range& r : ranges) {
    Worst worst;
    bool odd = true;
    Sweep(r.lo, r.hi, r.stride, [&](const float* in) {
      alignas(16) float out[4];
      _mm_store_ps(out, zqAtan4(_mm_load_ps(in)));
      for (int i = 0; i < 4; i++)
        worst.Take(Ulps(out[i], std::atan(static_cast<double>(in[i]))), in[i]);
      odd = odd && out[1] == -out[0] && out[3] == -out[2];
    });
    EXPECT_LE(worst.ulps, 2.0) << "at " << worst.at << " in " << r.lo << ".." << r.hi;
    EXPECT_TRUE(odd);
  }
}

TEST(ZqTrig4Test, AtanSpecialValues) {
  const float inf = std::numeric_limits<float>::infinity();
  alignas(16) float out[4];
  _mm_store_ps(out, zqAtan4(_mm_setr_ps(0.0f, -0.0f, inf, -inf)));
  EXPECT_EQ(Bits(out[0]), Bits(0.0f));
  EXPECT_EQ(Bits(out[1]), Bits(-0.0f));
  EXPECT_EQ(out[2], std::atan(inf));
  EXPECT_EQ(out[3], -std::atan(inf));
  _mm_store_ps(out, zqAtan4(_mm_setr_ps(std::nanf(""), 1e-30f, 1.0f, 1e30f)));
  EXPECT_TRUE(std::isnan(out[0]));
  EXPECT_EQ(out[1], 1e-30f);
  EXPECT_EQ(out[2], std::atan(1.0f));
  EXPECT_EQ(out[3], std::atan(1e30f));
}

TEST(ZqTrig4Test, SinAndCosAreWithinTwoUnitsAndSymmetric) {
  // Densely where the tyre model's angles lie, thinner out to the limit.
  const Range ranges[] = {
      {FromBits(1), 1e-6f, 4099}, {1e-6f, 8.0f, 11}, {8.0f, zqtrig4::kSinCosLimit, 97}};
  for (const Range& r : ranges) {
    Worst sinWorst, cosWorst;
    bool symmetric = true;
    Sweep(r.lo, r.hi, r.stride, [&](const float* in) {
      alignas(16) float s[4], c[4];
      const __m128 x = _mm_load_ps(in);
      _mm_store_ps(s, zqSinCos4(x, _mm_setzero_si128()));
      _mm_store_ps(c, zqSinCos4(x, _mm_set1_epi32(1)));
      for (int i = 0; i < 4; i++) {
        sinWorst.Take(Ulps(s[i], std::sin(static_cast<double>(in[i]))), in[i]);
        cosWorst.Take(Ulps(c[i], std::cos(static_cast<double>(in[i]))), in[i]);
      }
      symmetric = symmetric && s[1] == -s[0] && s[3] == -s[2] && c[1] == c[0] && c[3] == c[2];
    });
    EXPECT_LE(sinWorst.ulps, 2.0) << "sin at " << sinWorst.at;
    EXPECT_LE(cosWorst.ulps, 2.0) << "cos at " << cosWorst.at;
    EXPECT_TRUE(symmetric);
  }
}

TEST(ZqTrig4Test, SinCosMixesLanesAndHandsFarArgumentsToTheLibrary) {
  alignas(16) float out[4];
  _mm_store_ps(out, zqSinCos4(_mm_setr_ps(0.0f, 0.0f, -0.0f, 1.0f), _mm_setr_epi32(0, 1, 0, 1)));
  EXPECT_EQ(Bits(out[0]), Bits(0.0f));
  EXPECT_EQ(out[1], 1.0f);
  EXPECT_EQ(Bits(out[2]), Bits(-0.0f));
  EXPECT_NEAR(out[3], std::cos(1.0), 1e-7);
  // One lane out of range sends the four to the C library, each still sin or cos as asked.
  const float far = 1e6f;
  _mm_store_ps(out,
               zqSinCos4(_mm_setr_ps(far, far, 0.5f, std::nanf("")), _mm_setr_epi32(0, 1, 1, 0)));
  EXPECT_EQ(out[0], std::sin(far));
  EXPECT_EQ(out[1], std::cos(far));
  EXPECT_EQ(out[2], std::cos(0.5f));
  EXPECT_TRUE(std::isnan(out[3]));
}

}  // namespace
