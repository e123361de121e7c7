/*
 * Checks the generator against a fixed reference sequence, then its replay after seeding, its
 * spread over 0..kMax and its draws with a limit. The tests build their own generators, so no
 * state passes between them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "naxo/core/qrandom.h"

namespace {

TEST(QRandom, SeedOneGivesTheReferenceSequence) {
  // The first draws of the portable generator with seed 1.
  const int expected[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
  // Built without a seed, the generator must give the same draws as seed 1.
  QRandom r;
  for (int v : expected)
    EXPECT_EQ(r.Next(), v);
}

TEST(QRandom, ReseedingReplaysAndSeedsDiffer) {
  QRandom a(12345), b(12345), c(54321);
  int same = 0;
  for (int i = 0; i < 100; i++) {
    const int va = a.Next();
    EXPECT_EQ(va, b.Next());
    if (va == c.Next()) same++;
  }
  EXPECT_LT(same, 5);
  a.Seed(12345);
  b.Seed(12345);
  for (int i = 0; i < 10; i++)
    EXPECT_EQ(a.Next(), b.Next());
}

TEST(QRandom, StaysInFifteenBitsAndCoversTheRange) {
  QRandom r(7);
  int lo = QRandom::kMax, hi = 0;
  int buckets[8] = {};
  for (int i = 0; i < 80000; i++) {
    const int v = r.Next();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, QRandom::kMax);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    // Eight buckets of 4096 values cover 0..32767, so 80000 even draws put about 10000 in each.
    // The assertions above stop the test before a bad value could index outside the array.
    buckets[v / 4096]++;
  }
  EXPECT_LT(lo, 10);
  EXPECT_GT(hi, QRandom::kMax - 10);
  for (int b : buckets)
    EXPECT_NEAR(b, 10000, 600);
}

TEST(QRandom, ModuloDrawAndEmptyRange) {
  QRandom a(3), b(3);
  for (int i = 0; i < 50; i++)
    EXPECT_EQ(a.Next(7), b.Next() % 7);
  EXPECT_EQ(a.Next(0), 0);
  EXPECT_EQ(a.Next(-4), 0);
}

}  // namespace
