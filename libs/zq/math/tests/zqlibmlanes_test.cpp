#include "zq/math/zqlibmlanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

float FromBits(uint32_t b) {
  return std::bit_cast<float>(b);
}

// Equal bits, or both NaN.
bool SameResult(float got, float want) {
  return std::isnan(want) ? std::isnan(got)
                          : std::bit_cast<uint32_t>(got) == std::bit_cast<uint32_t>(want);
}

// Each of the bit patterns and those next to it, in both signs.
std::vector<float> Around(std::initializer_list<uint32_t> bits) {
  std::vector<float> v;
  for (uint32_t b : bits)
    for (int d = -2; d <= 2; d++)
      for (uint32_t s : {0u, 0x80000000u})
        v.push_back(FromBits((b + uint32_t(d)) | s));
  return v;
}

// The cases, then a sweep over all floats and a denser one where the tyres' arguments lie (within
// a few units), as groups of four whose lanes come from different parts of the list: every kind
// of lane beside every other.
std::vector<ZQFloat4> Groups(std::vector<float> in) {
  for (uint64_t u = 0; u < (1ull << 32); u += 257)
    in.push_back(FromBits(uint32_t(u)));
  for (uint32_t u = 0; u < std::bit_cast<uint32_t>(8.0f); u += 97) {
    in.push_back(FromBits(u));
    in.push_back(-FromBits(u));
  }
  while (in.size() % 4)
    in.push_back(1.0f);
  const size_t q = in.size() / 4;
  std::vector<ZQFloat4> groups(q);
  for (size_t i = 0; i < q; i++)
    groups[i] = ZQFloat4{in[i], in[q + i], in[2 * q + i], in[3 * q + i]};
  return groups;
}

// The bounds of the library's paths (tiny arguments, |x| < pi/4, the fast reduction below 120),
// the quadrant edges of the reduction, signed zeros, subnormals, infinities, NaNs and the floats
// whose results the library's two forms round apart.
TEST(ZqLibmLanes, SinesAndCosinesGiveTheLibrarysBits) {
  RecordProperty("form", zqLibmLanesForm());
  const std::vector<float> cases =
      Around({0x00000000u, 0x00000001u, 0x007fffffu, 0x00800000u, 0x39800000u, 0x3f490fdbu,
              0x3fc90fdbu, 0x40490fdbu, 0x4096cbe4u, 0x40c90fdbu, 0x42f00000u, 0x4b800000u,
              0x7f7fffffu, 0x7f800000u, 0x7fc00000u, 0x418a3adbu, 0x418a3adeu, 0x41bc76d9u,
              0x4202eb4bu, 0x4255b0a9u, 0x42687a55u, 0x4280ce28u, 0x42870e40u, 0x42a35c07u,
              0x42a35d44u, 0x42a97360u, 0x42c55faau, 0x42cf5854u, 0x42d8d23eu, 0x42e87a55u});
  for (const ZQFloat4& x : Groups(cases)) {
    ZQFloat4 r[2] = {x, x};
    zqSinCosLanes(r, 1, 1);
    const ZQFloat4 s = r[0], c = r[1];
    for (int k = 0; k < 4; k++) {
      ASSERT_TRUE(SameResult(s[k], std::sin(x[k]))) << std::hexfloat << x[k] << " sin " << s[k];
      ASSERT_TRUE(SameResult(c[k], std::cos(x[k]))) << std::hexfloat << x[k] << " cos " << c[k];
    }
  }
}

// The bound of the library's fast path (|x| < 88), overflow and underflow beyond it, signed
// zeros, subnormals, infinities, NaNs and the floats that its two forms round apart.
TEST(ZqLibmLanes, ExponentialsGiveTheLibrarysBits) {
  const std::vector<float> cases = Around(
      {0x00000000u, 0x00000001u, 0x007fffffu, 0x00800000u, 0x3f800000u, 0x42b00000u, 0x42b17218u,
       0x42cff1b5u, 0x7f7fffffu, 0x7f800000u, 0x7fc00000u, 0x4202422fu, 0x427c65d9u});
  for (const ZQFloat4& x : Groups(cases)) {
    const ZQFloat4 e = zqExp4(x);
    for (int k = 0; k < 4; k++)
      ASSERT_TRUE(SameResult(e[k], std::exp(x[k]))) << std::hexfloat << x[k] << " exp " << e[k];
  }
}

}  // namespace
