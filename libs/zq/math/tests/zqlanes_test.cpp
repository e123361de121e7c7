#include "zq/math/zqlanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// The same bits, or both NaN (which NaN a scalar operation keeps depends on its operand order,
// which the compiler may swap for a commutative one).
bool Same(float a, float b) {
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}

::testing::AssertionResult SameVector(const DVector3& lanes, const DVector3& scalar) {
  if (Same(lanes.x, scalar.x) && Same(lanes.y, scalar.y) && Same(lanes.z, scalar.z))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::hexfloat << "lanes (" << lanes.x << ", " << lanes.y
                                       << ", " << lanes.z << ") scalar (" << scalar.x << ", "
                                       << scalar.y << ", " << scalar.z << ")";
}

// Floats of every size and sign, with zeros of both signs, subnormals, infinities and NaN among
// them: the lane code must round, overflow and propagate as the scalar code does.
std::vector<float> Values() {
  std::vector<float> v = {0.0f,  -0.0f, 1.0f, -1.0f, 1e-45f, -1e-40f, 3.4e38f, -3.4e38f,
                          INFINITY, -INFINITY, NAN, 0.1f, 1.0f / 3, 1e-20f, 1e20f};
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> plain(-100, 100);
  std::uniform_int_distribution<uint32_t> bits;
  for (int i = 0; i < 600; i++) v.push_back(plain(rng));
  for (int i = 0; i < 600; i++) v.push_back(std::bit_cast<float>(bits(rng)));
  return v;
}

struct Triples {
  std::vector<DVector3> list;
  Triples() {
    const std::vector<float> v = Values();
    for (size_t i = 0; i + 2 < 3 * v.size(); i += 3)
      list.emplace_back(v[i % v.size()], v[(i * 7 + 1) % v.size()], v[(i * 13 + 2) % v.size()]);
  }
};

TEST(ZQLanesTest, LoadAndStoreKeepEveryBitAndPadWithZero) {
  for (const DVector3& a : Triples().list) {
    const ZQFloat4 l = zqLanes3(a);
    EXPECT_EQ(std::bit_cast<uint32_t>(l[3]), 0u);
    DVector3 stored(5, 6, 7);
    zqStore3(l, stored);
    for (const DVector3& back : {zqVector3(l), stored}) {
      EXPECT_EQ(std::bit_cast<uint32_t>(back.x), std::bit_cast<uint32_t>(a.x));
      EXPECT_EQ(std::bit_cast<uint32_t>(back.y), std::bit_cast<uint32_t>(a.y));
      EXPECT_EQ(std::bit_cast<uint32_t>(back.z), std::bit_cast<uint32_t>(a.z));
    }
  }
}

TEST(ZQLanesTest, SumCrossAndRotateAreTheScalarArithmeticToTheBit) {
  const std::vector<DVector3> list = Triples().list;
  for (size_t i = 0; i < list.size(); i++) {
    const DVector3& a = list[i];
    const DVector3& b = list[(i * 31 + 5) % list.size()];
    const ZQFloat4 la = zqLanes3(a), lb = zqLanes3(b);
    EXPECT_TRUE(Same(zqSum3(la * lb), a.Dot(b))) << i;
    DVector3 cross;
    cross.Cross(a, b);
    EXPECT_TRUE(SameVector(zqVector3(zqCross3(la, lb)), cross)) << i;
    EXPECT_TRUE(SameVector(zqVector3(la + zqSplat(b.x) * lb), a + b * b.x)) << i;
    // Any nine floats as the matrix: its rows summed as a scalar product does.
    DMatrix3 R;
    const DVector3& c = list[(i * 17 + 3) % list.size()];
    const float m[9] = {b.x, b.y, b.z, c.x, c.y, c.z, a.z, a.x, b.y};
    for (int k = 0; k < 9; k++) R.m[k] = m[k];
    const DVector3 rotated(m[0] * a.x + m[1] * a.y + m[2] * a.z, m[3] * a.x + m[4] * a.y + m[5] * a.z,
                           m[6] * a.x + m[7] * a.y + m[8] * a.z);
    EXPECT_TRUE(SameVector(zqVector3(zqColumns3(R).Rotate(la)), rotated)) << i;
  }
}

}  // namespace
