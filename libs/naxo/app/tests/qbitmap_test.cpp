// QBitMap: layout, pixel operations, rotation, scaling, the alpha filters and
// the exact headers of the three writers.
#include "naxo/app/qbitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imagetestutil.h"
#include "naxo/core/qcolor.h"
#include "testsupport/tempdir.h"

namespace {

// A 32-bit bitmap whose stored bytes are 0, 1, 2, ... (mod 256).
QBitMap Counting(int w, int h) {
  // Rows are w * 4 bytes without padding, so byte i of the buffer holds i itself up to 255: in a 3
  // x 2 picture the last one is 23.
  QBitMap b(32, w, h);
  for (int i = 0; i < b.GetBufferSize(); i++)
    b.GetBuffer()[i] = static_cast<std::uint8_t>(i);
  return b;
}

// row is a stored row, counted from the bottom, and not the y from the top that SetColorAt takes.
// rgba needs at least four values, in memory order.
void SetStored(QBitMap& b, int x, int row, std::vector<int> rgba) {
  std::uint8_t* p = b.GetPixelAddress(x, row);
  for (int i = 0; i < 4; i++)
    p[i] = static_cast<std::uint8_t>(rgba[static_cast<size_t>(i)]);
}

std::vector<int> Stored(const QBitMap& b, int x, int row) {
  const std::uint8_t* p = b.GetPixelAddress(x, row);
  return {p[0], p[1], p[2], p[3]};
}

int AlphaAt(const QBitMap& b, int x, int row) {
  return b.GetPixelAddress(x, row)[3];
}

}  // namespace

TEST(QBitMapTest, LayoutIsRgbaWithRowZeroAtTheBottom) {
  ImageMessages messages;
  QBitMap b(32, 3, 2);
  ASSERT_EQ(b.GetBufferSize(), 24);
  EXPECT_EQ(b.GetBytesPerRow(), 12);
  // y = 0 is the top line and therefore the last stored row: row 1 of 2 begins at byte 1 * 12, and
  // red, green, blue and alpha follow in bytes 12 to 15.
  b.SetColorAt(0, 0, QColor(10, 20, 30, 40));
  const std::uint8_t* bytes = b.GetBuffer();
  for (int i = 0; i < 24; i++) {
    const int expected = i == 12 ? 10 : i == 13 ? 20 : i == 14 ? 30 : i == 15 ? 40 : 0;
    EXPECT_EQ(bytes[i], expected) << "byte " << i;
  }
  QColor c;
  b.GetColorAt(0, 0, &c);
  EXPECT_EQ(c.GetRGBA(), 0x0A141E28u);
  EXPECT_EQ(b.GetPixelAddress(0, 1), b.GetBuffer() + 12);

  // Outside the picture: a warning, no change; reading gives transparent black.
  const std::string before(reinterpret_cast<const char*>(bytes), 24);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{3, 0}, {-1, 0}, {0, 2}, {0, -1}})
    b.SetColorAt(x, y, QColor(255, 255, 255, 255));
  EXPECT_EQ(messages.Count("QBitMap:SetColorAt(3,0) out of range (3x2)"), 1);
  EXPECT_EQ(messages.Count("out of range"), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 24), before);
  // c still holds 0x0A141E28 here, so a 0 shows that the call does write a value for a point
  // outside.
  b.GetColorAt(5, 5, &c);
  EXPECT_EQ(c.GetRGBA(), 0u);
}

TEST(QBitMapTest, AllocFreeAndBorrowedMemory) {
  ImageMessages messages;
  QBitMap none(32, 0, 5);
  EXPECT_EQ(none.GetBuffer(), nullptr);

  QBitMap b;
  std::uint8_t lent[16] = {};
  ASSERT_TRUE(b.Alloc(32, 2, 2, 0, lent));
  EXPECT_EQ(b.GetBuffer(), lent);
  EXPECT_EQ(b.GetFlags() & QBitMap::BORROWED, QBitMap::BORROWED);
  // Own memory after borrowed memory: the borrowed bit goes, the new block is
  // ours and zeroed.
  ASSERT_TRUE(b.Alloc(32, 4, 3, QBitMap::BORROWED));
  EXPECT_EQ(b.GetFlags() & QBitMap::BORROWED, 0);
  EXPECT_EQ(b.GetBufferSize(), 48);
  for (int i = 0; i < 48; i++)
    EXPECT_EQ(b.GetBuffer()[i], 0);
  b.Free();
  EXPECT_EQ(b.GetBuffer(), nullptr);
  EXPECT_EQ(b.GetWidth() + b.GetHeight() + b.GetDepth() + b.GetBufferSize(), 0);

  // A size past the int range is refused before any memory is asked for.
  EXPECT_FALSE(b.Alloc(32, 40000, 40000, 7));
  EXPECT_EQ(messages.Count("QBitMap::Alloc() failed on 40000x40000, depth 32, flags 7"), 1);
  EXPECT_EQ(b.GetBuffer(), nullptr);
  EXPECT_FALSE(b.Alloc(32, -1, 4));
}

TEST(QBitMapTest, CopiesOwnTheirPixels) {
  QBitMap source = Counting(3, 2);
  QBitMap copy(source);
  ASSERT_NE(copy.GetBuffer(), source.GetBuffer());
  EXPECT_EQ(std::memcmp(copy.GetBuffer(), source.GetBuffer(), 24), 0);
  source.Clear();
  EXPECT_EQ(copy.GetBuffer()[23], 23);

  std::uint8_t lent[24];
  for (int i = 0; i < 24; i++)
    lent[i] = static_cast<std::uint8_t>(100 + i);
  QBitMap borrowed;
  borrowed.Alloc(32, 3, 2, 0, lent);
  QBitMap fromBorrowed(borrowed);
  EXPECT_EQ(fromBorrowed.GetFlags() & QBitMap::BORROWED, 0);
  EXPECT_EQ(fromBorrowed.GetBuffer()[5], 105);

  // A clone has the source's size either way. Without pixels it starts zeroed, with them byte 5 is
  // 100 + 5 = 105. The caller has to delete it.
  for (bool withPixels : {false, true}) {
    QBitMap* clone = borrowed.Clone(withPixels);
    ASSERT_NE(clone->GetBuffer(), lent);
    EXPECT_EQ(clone->GetBufferSize(), 24);
    EXPECT_EQ(clone->GetBuffer()[5], withPixels ? 105 : 0);
    EXPECT_EQ(clone->GetFlags() & QBitMap::BORROWED, 0);
    delete clone;
  }

  QBitMap small = Counting(1, 2);
  QBitMap big(32, 3, 2);
  // Raw bytes are copied, not rows: the two pixels of the 1 x 2 source come from two rows but land
  // side by side in big's bottom row.
  big.CopyBuffer(&small);  // the smaller size: 8 bytes
  EXPECT_EQ(big.GetBuffer()[7], 7);
  EXPECT_EQ(big.GetBuffer()[8], 0);
}

TEST(QBitMapTest, WholePictureOperations) {
  QBitMap b(32, 2, 2);
  // An exact magenta, one colour twice with alpha 0 and 128, and a near magenta that is off by one
  // in blue. Each operation below works on its own copy, so none sees the result of another.
  SetStored(b, 0, 0, {255, 0, 255, 255});
  SetStored(b, 1, 0, {10, 20, 30, 0});
  SetStored(b, 0, 1, {10, 20, 30, 128});
  SetStored(b, 1, 1, {255, 0, 254, 255});

  QBitMap m(b);
  EXPECT_EQ(m.MagentaToAlpha(), 1);
  EXPECT_EQ(Stored(m, 0, 0), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Stored(m, 1, 1), (std::vector<int>{255, 0, 254, 255}));

  QBitMap c(b);
  EXPECT_EQ(c.ColorToAlpha(0x0A141E), 2);
  EXPECT_EQ(Stored(c, 0, 1), (std::vector<int>{0, 0, 0, 0}));

  QBitMap a(b);
  // The 99 plays no part: the two pixels of this colour have alpha 0 and 128, match by colour
  // alone and end up transparent.
  a.AlphaFromColor(QColor(10, 20, 30, 99));
  EXPECT_EQ(AlphaAt(a, 0, 0), 255);
  EXPECT_EQ(AlphaAt(a, 1, 0), 0);
  EXPECT_EQ(AlphaAt(a, 0, 1), 0);

  QBitMap mask(b);
  // The colour is thrown away: alpha 128 comes out as white with 128, alpha 0 as four zeros.
  mask.AlphaToMask();
  EXPECT_EQ(Stored(mask, 1, 0), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Stored(mask, 0, 1), (std::vector<int>{255, 255, 255, 128}));

  QBitMap clear(b);
  clear.ClearTransparent();
  EXPECT_EQ(Stored(clear, 1, 0), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Stored(clear, 0, 1), (std::vector<int>{10, 20, 30, 128}));

  QBitMap reversed(b);
  reversed.ReverseBytes();
  EXPECT_EQ(Stored(reversed, 1, 0), (std::vector<int>{0, 30, 20, 10}));

  EXPECT_TRUE(b.HasAlpha());
  QBitMap opaque(b);
  opaque.SetAlpha(255);
  EXPECT_FALSE(opaque.HasAlpha());

  // addend + multiplier * alpha / divisor, kept within a byte.
  struct Case {
    int mul, div, add;
    std::vector<int> alphas;  // of stored pixels (0,0) (1,0) (0,1) (1,1)
  };
  // The stored alphas are 255, 0, 128 and 255. With 3, 1, 10 the first gives 775 and is cut to
  // 255, the second gives 10. With an addend of -100 the second falls below zero and is cut to 0,
  // the third is 28. A divisor of 0 leaves the alphas as they were.
  for (const Case& k : std::vector<Case>{{1, 2, 0, {127, 0, 64, 127}},
                                         {3, 1, 10, {255, 10, 255, 255}},
                                         {1, 1, -100, {155, 0, 28, 155}},
                                         {1, 0, 0, {255, 0, 128, 255}}}) {
    QBitMap s(b);
    s.ScaleAlpha(k.mul, k.div, k.add);
    EXPECT_EQ(
        (std::vector<int>{AlphaAt(s, 0, 0), AlphaAt(s, 1, 0), AlphaAt(s, 0, 1), AlphaAt(s, 1, 1)}),
        k.alphas)
        << k.mul << "/" << k.div << "+" << k.add;
  }

  // Each byte gains the other's byte / divisor and wraps at 256.
  QBitMap acc(b);
  QBitMap add(32, 2, 2);
  // 200 / 2 adds 100 to each byte, alpha included: 255 + 100 = 355 wraps to 99, while 10 becomes
  // 110.
  std::memset(add.GetBuffer(), 200, 16);
  acc.Accumulate(&add, 2);
  EXPECT_EQ(Stored(acc, 0, 0),
            (std::vector<int>{(255 + 100) & 255, 100, (255 + 100) & 255, (255 + 100) & 255}));
  EXPECT_EQ(Stored(acc, 1, 0), (std::vector<int>{110, 120, 130, 100}));
}

TEST(QBitMapTest, RegionsCountYFromTheTop) {
  ImageMessages messages;
  // InvertChannel: green of the 2 x 1 region at (1, 0) = stored row 2 of 3.
  QBitMap inv(32, 4, 3);
  // Channel 1, then x, y, width and height. y = 0 from the top of three rows is stored row 2; the
  // loop also checks that no other green byte changed.
  inv.InvertChannel(1, 1, 0, 2, 1);
  for (int row = 0; row < 3; row++)
    for (int x = 0; x < 4; x++)
      EXPECT_EQ(inv.GetPixelAddress(x, row)[1], row == 2 && (x == 1 || x == 2) ? 255 : 0);
  QBitMap whole(32, 2, 2);
  // A size of -1 means the whole picture. Alpha goes from 0 to 255 in each pixel, hence HasAlpha
  // turns false.
  whole.InvertChannel(3, 0, 0, -1, -1);
  EXPECT_FALSE(whole.HasAlpha());
  whole.InvertChannel(2, -5, -5, 100, 100);  // clipped to the picture
  EXPECT_EQ(Stored(whole, 1, 1), (std::vector<int>{0, 0, 255, 255}));

  QBitMap grey(8, 4, 4);
  grey.InvertChannel(0, 0, 0, -1, -1);
  EXPECT_EQ(messages.Count("QBitMap::InvertChannel() only supported for 32-bit"), 1);
  QBitMap target32(32, 4, 4);
  grey.CopyChannel(&target32, 0, -1, 0, 0, -1, -1, 0, 0);
  EXPECT_EQ(messages.Count("QBitMap::CopyChannel() only supported for 32-bit"), 1);

  // CopyChannel: red of the source's top-left 2 x 2 into alpha at (1, 1).
  QBitMap src = Counting(3, 3);
  QBitMap dst(32, 4, 4);
  // The arguments are source channel, target channel, source position, size and target position.
  // The source's top-left red is byte 2 * 12 = 24; it lands in the alpha of target column 1,
  // stored row 4 - 1 - 1 = 2.
  dst.CopyChannel(&src, 0, 3, 0, 0, 2, 2, 1, 1);
  // Source pixel (x, y) from the top is stored row 2 - y; target (1 + x, 1 + y) is row 2 - y.
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 2; x++)
      EXPECT_EQ(dst.GetPixelAddress(1 + x, 2 - y)[3], src.GetPixelAddress(x, 2 - y)[0]);
  EXPECT_EQ(dst.GetPixelAddress(0, 3)[3], 0);
}

TEST(QBitMapTest, CopyPixelsFromCapsAndClips) {
  ImageMessages messages;
  QBitMap wide = Counting(64, 2);
  QBitMap narrow(32, 32, 2);
  narrow.CopyPixelsFrom(&wide, 0, 0, 64, 2, 0, 0);
  EXPECT_EQ(messages.Count("QBitMap:CopyPixelsFrom() swid>wid (64>32); capping"), 1);
  for (int row = 0; row < 2; row++)
    EXPECT_EQ(std::memcmp(narrow.GetPixelAddress(0, row), wide.GetPixelAddress(0, row), 32 * 4), 0);

  narrow.CopyPixelsFrom(&wide, 0, 0, 4, 9, 0, 0);
  EXPECT_EQ(messages.Count("QBitMap:CopyPixelsFrom() shgt>hgt(9>2); capping"), 1);

  // The 1 x 1 region at source (2, 0) (its top row) lands at (0, 1): bottom row.
  QBitMap small(32, 2, 2);
  small.CopyPixelsFrom(&wide, 2, 0, 1, 1, 0, 1);
  EXPECT_EQ(Stored(small, 0, 0), Stored(wide, 2, 1));
  EXPECT_EQ(Stored(small, 1, 0), (std::vector<int>{0, 0, 0, 0}));

  // Regions that leave either picture are cut to what both hold.
  QBitMap clipped(32, 2, 2);
  clipped.CopyPixelsFrom(&wide, 62, 0, 2, 2, 1, -1);
  EXPECT_EQ(Stored(clipped, 1, 1), Stored(wide, 62, 0));
  EXPECT_EQ(Stored(clipped, 0, 1), (std::vector<int>{0, 0, 0, 0}));
  clipped.CopyPixelsFrom(&wide, -1000, 1000, 2, 2, 5000, -5000);
}

TEST(QBitMapTest, RotateTable) {
  ImageMessages messages;
  // A 2 x 2 region at stored (1, 1) of a 4 x 4 source holding a, b (row 1) and
  // c, d (row 2); the target position is (1, 0) in stored rows.
  QBitMap src(32, 4, 4);
  SetStored(src, 1, 1, {1, 0, 0, 0});
  SetStored(src, 2, 1, {2, 0, 0, 0});
  SetStored(src, 1, 2, {3, 0, 0, 0});
  SetStored(src, 2, 2, {4, 0, 0, 0});
  struct Case {
    int angle;
    // red at target stored (1,0) (2,0) (1,1) (2,1)
    std::vector<int> reds;
  };
  // Seen with row 0 at the bottom, the source is 3 4 over 1 2. 90 gives 1 3 over 2 4, a clockwise
  // quarter turn, and 270 gives 4 2 over 3 1, the turn the other way. The lists name the lower row
  // first.
  for (const Case& k :
       std::vector<Case>{{90, {2, 4, 1, 3}}, {180, {4, 3, 2, 1}}, {270, {3, 1, 4, 2}}}) {
    QBitMap target(32, 3, 3);
    src.Rotate(k.angle, 1, 1, 2, 2, &target, 1, 0);
    EXPECT_EQ((std::vector<int>{target.GetPixelAddress(1, 0)[0], target.GetPixelAddress(2, 0)[0],
                                target.GetPixelAddress(1, 1)[0], target.GetPixelAddress(2, 1)[0]}),
              k.reds)
        << k.angle;
  }
  QBitMap target(32, 3, 3);
  src.Rotate(0, 1, 1, 2, 2, &target, 0, 0);       // plain copy, y from the top
  EXPECT_EQ(target.GetPixelAddress(0, 2)[0], 3);  // the region's top row stays on top
  EXPECT_EQ(target.GetPixelAddress(1, 1)[0], 2);
  src.Rotate(90, 0, 0, 2, 3, &target, 0, 0);
  EXPECT_EQ(messages.Count("QBitMap:Rotate(); can only do rectangular regions, not 2x3"), 1);
  src.Rotate(45, 0, 0, 2, 2, &target, 0, 0);
  EXPECT_EQ(messages.Count("QBitMap:Rotate(); angle 45 not supported"), 1);
  src.Rotate(90, 3, 3, 4, 4, &target, 2, 2);  // partly outside both: no fault
}

TEST(QBitMapTest, ScaleTakesNearestSourcePixels) {
  struct Case {
    int from, to;
    std::vector<int> columns;  // source column of each new column
  };
  // The expected columns follow ceil(i * from / to) - 1, never below 0. From 5 to 2, column 1
  // takes ceil(2.5) - 1 = 2; at equal size, columns 1 and 2 take 0 and 1.
  for (const Case& k :
       std::vector<Case>{{4, 2, {0, 1}},
                         {2, 4, {0, 0, 0, 1}},
                         {3, 3, {0, 0, 1}},  // the accumulator rule shifts even at the same size
                         {5, 2, {0, 2}},
                         {1, 3, {0, 0, 0}}}) {
    QBitMap b(32, k.from, k.from);
    // Red holds the column and green the row a pixel came from, so its origin can be read off
    // after scaling. Both axes must follow the same rule.
    for (int row = 0; row < k.from; row++)
      for (int x = 0; x < k.from; x++)
        SetStored(b, x, row, {x, row, 7, 9});
    b.Scale(k.to, k.to);
    ASSERT_EQ(b.GetWidth(), k.to);
    ASSERT_EQ(b.GetHeight(), k.to);
    EXPECT_EQ(b.GetBufferSize(), k.to * k.to * 4);
    for (int i = 0; i < k.to; i++) {
      EXPECT_EQ(b.GetPixelAddress(i, 0)[0], k.columns[static_cast<size_t>(i)])
          << k.from << "->" << k.to << " column " << i;
      EXPECT_EQ(b.GetPixelAddress(0, i)[1], k.columns[static_cast<size_t>(i)])
          << k.from << "->" << k.to << " row " << i;
    }
  }
  std::uint8_t lent[16] = {1, 2, 3, 4};
  QBitMap borrowed;
  borrowed.Alloc(32, 2, 2, 0, lent);
  // Scaling moves the picture into a block of its own and drops the borrowed bit; lent is a local
  // array and must not be freed.
  borrowed.Scale(1, 1);
  EXPECT_NE(borrowed.GetBuffer(), lent);
  EXPECT_EQ(borrowed.GetFlags() & QBitMap::BORROWED, 0);
  EXPECT_EQ(borrowed.GetBuffer()[0], 1);
}

TEST(QBitMapTest, FilterTable) {
  // 0: alpha by the number of opaque neighbours.
  QBitMap isolated(32, 3, 3);
  SetStored(isolated, 1, 1, {0, 0, 0, 200});
  isolated.Filter(0);
  EXPECT_EQ(AlphaAt(isolated, 1, 1), 28);
  // Indexed by the number of neighbours with alpha above 0; the centre's own alpha, 1 here and 200
  // above, makes no difference. The row doesn't rise steadily: one neighbour gives 57, two give
  // 55.
  const int byCount[9] = {28, 57, 55, 60, 70, 80, 98, 110, 255};
  for (int n = 0; n <= 8; n++) {
    QBitMap b(32, 3, 3);
    SetStored(b, 1, 1, {0, 0, 0, 1});
    // Row by row from the bottom left, so (0, 0) is the first neighbour set and holds 9 as soon as
    // n is above 0.
    const int around[8][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    for (int k = 0; k < n; k++)
      SetStored(b, around[k][0], around[k][1], {0, 0, 0, 9});
    b.Filter(0);
    EXPECT_EQ(AlphaAt(b, 1, 1), byCount[n]) << n << " neighbours";
    EXPECT_EQ(AlphaAt(b, 0, 0), n > 0 ? 9 : 0) << "border untouched";
  }

  // 1: 3 x 3 mean, in place; 2, 3, 4: n x n blocks up and to the right.
  QBitMap mean(32, 3, 3);
  for (int row = 0; row < 3; row++)
    for (int x = 0; x < 3; x++)
      SetStored(mean, x, row, {0, 0, 0, 90});
  SetStored(mean, 1, 1, {0, 0, 0, 9});
  mean.Filter(1);
  EXPECT_EQ(AlphaAt(mean, 1, 1), (8 * 90 + 9) / 9);

  for (int n = 2; n <= 4; n++) {
    QBitMap b(32, 5, 5);
    SetStored(b, 0, 0, {1, 2, 3, 160});
    b.Filter(n);
    // Only (0, 0) has alpha in its block, so the sum is 160: over 4 pixels that is 40, over 9 it
    // is 17, over 16 it is 10. The pixel turns white with that alpha, while a block without alpha
    // gives four zeros.
    const int mean0 = n == 2 ? 160 >> 2 : n == 3 ? 160 / 9 : 160 >> 4;
    EXPECT_EQ(Stored(b, 0, 0), (std::vector<int>{255, 255, 255, mean0})) << n;
    EXPECT_EQ(Stored(b, 1, 1), (std::vector<int>{0, 0, 0, 0})) << n;
    // The last column and row that cannot hold a block keep their values.
    SetStored(b, 4, 4, {5, 5, 5, 77});
    b.Filter(n);
    EXPECT_EQ(AlphaAt(b, 4, 4), 77) << n;
  }
  QBitMap untouched = Counting(3, 3);
  untouched.Filter(5);
  EXPECT_EQ(untouched.GetBuffer()[7], 7);
}

TEST(QBitMapTest, LutRaisesDarkPixels) {
  struct Case {
    int mode;
    std::vector<int> pixel, expected;
  };
  // The level is 50. Mode 0 raises pixels with alpha 254 but not 253, mode 1 those with alpha 1
  // but not 0; a raised pixel becomes grey 50 and keeps its alpha. Darkness is weighted by
  // channel: 100 of red counts as 29 and is raised, 100 of green counts as 58 and stays.
  for (const Case& k :
       std::vector<Case>{{0, {10, 10, 10, 254}, {50, 50, 50, 254}},
                         {0, {10, 10, 10, 253}, {10, 10, 10, 253}},
                         {1, {10, 10, 10, 1}, {50, 50, 50, 1}},
                         {1, {10, 10, 10, 0}, {10, 10, 10, 0}},
                         {0, {100, 0, 0, 255}, {50, 50, 50, 255}},      // luminance 29
                         {0, {0, 100, 0, 255}, {0, 100, 0, 255}},       // luminance 58
                         {0, {50, 50, 50, 255}, {50, 50, 50, 255}}}) {  // not below the level
    QBitMap b(32, 1, 1);
    SetStored(b, 0, 0, k.pixel);
    b.Lut(50, k.mode);
    EXPECT_EQ(Stored(b, 0, 0), k.expected);
  }
}

TEST(QBitMapTest, WritersGiveExactHeaders) {
  TempDir dir;
  ImageMessages messages;
  QBitMap b(32, 3, 2);
  // The first and the last stored pixel get eight different values, so that a wrong row, pixel or
  // channel order shows in the bytes.
  SetStored(b, 0, 0, {1, 2, 3, 4});
  SetStored(b, 2, 1, {5, 6, 7, 8});

  ASSERT_TRUE(b.Write("out.rgb", QBitMap::FORMAT_RGB));
  const std::string rgb = ReadBytes("out.rgb");
  ASSERT_EQ(rgb.size(), 512u + 4 * 6);
  Bytes rgbHeader;
  // The numbers are little-endian. Six 16-bit and three 32-bit fields make 24 bytes, the name is
  // filled up to 80, and 4 + 404 more bring the header to 512.
  rgbHeader.LE16(474).LE16(1).LE16(3).LE16(3).LE16(2).LE16(4).LE32(0).LE32(255).LE32(0);
  rgbHeader.Text("out.rgb").Zeros(80 - 7).LE32(0).Zeros(404);
  EXPECT_EQ(rgb.substr(0, 512), rgbHeader.Str());
  // Planes red, green, blue, alpha, stored row 0 first.
  EXPECT_EQ(rgb.substr(512),
            std::string("\x01\0\0\0\0\x05\x02\0\0\0\0\x06\x03\0\0\0\0\x07\x04\0\0\0\0\x08", 24));

  ASSERT_TRUE(b.Write("out.tga", QBitMap::FORMAT_TGA));
  const std::string tga = ReadBytes("out.tga");
  Bytes tgaHeader;
  // In the TGA format type 2 is uncompressed true colour and type 3, used below, uncompressed
  // grey. The header has 18 bytes, and no colour map follows it.
  tgaHeader.U8(0).U8(0).U8(2).Zeros(5).LE16(0).LE16(0).LE16(3).LE16(2).U8(32).U8(8);
  EXPECT_EQ(tga.substr(0, 18), tgaHeader.Str());
  ASSERT_EQ(tga.size(), 18u + 24);
  EXPECT_EQ(tga.substr(18, 4), std::string("\x03\x02\x01\x04", 4));  // B, G, R, A
  EXPECT_EQ(tga.substr(18 + 20, 4), std::string("\x07\x06\x05\x08", 4));

  ASSERT_TRUE(b.Write("grey.tga", QBitMap::FORMAT_TGA_GREY));
  const std::string grey = ReadBytes("grey.tga");
  Bytes greyHeader;
  greyHeader.U8(0).U8(0).U8(3).Zeros(5).LE16(0).LE16(0).LE16(3).LE16(2).U8(8).U8(8);
  EXPECT_EQ(grey.substr(0, 18), greyHeader.Str());
  // One byte per pixel, taken from red: 1 comes first and 5 last. The explicit length 6 keeps
  // std::string from ending at the first zero.
  EXPECT_EQ(grey.substr(18), std::string("\x01\0\0\0\0\x05", 6));

  ASSERT_TRUE(b.Write("out.jpg", QBitMap::FORMAT_JPG, 80));
  const std::string jpg = ReadBytes("out.jpg");
  // SOI, then the JFIF 1.01 marker libjpeg writes by default.
  EXPECT_EQ(
      jpg.substr(0, 20),
      std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20));
  // A baseline frame of 2 rows, 3 columns and 3 components.
  const size_t sof = jpg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // The offset 4 skips the marker and the segment length, two bytes each. Then come 8 bits per
  // sample, height 2, width 3 and 3 components, so alpha isn't written.
  EXPECT_EQ(jpg.substr(sof + 4, 6), std::string("\x08\x00\x02\x00\x03\x03", 6));
  EXPECT_EQ(jpg.substr(jpg.size() - 2), "\xFF\xD9");
  EXPECT_EQ(messages.Total(), 0) << messages.All();
}

TEST(QBitMapTest, WriteRefusals) {
  TempDir dir;
  ImageMessages messages;
  QBitMap b(32, 2, 2);
  EXPECT_FALSE(b.Write("x.tga", 4));
  EXPECT_EQ(messages.Count("QBitMap:Write(); unsupported format 4 to write 'x.tga'"), 1);
  EXPECT_TRUE(ReadBytes("x.tga").empty());

  EXPECT_FALSE(b.WriteTGA("kind.tga", 3));
  EXPECT_EQ(messages.Count("QBitMap::WriteTGA() unsupported format 3"), 1);

  // Both writers refuse 4097 columns, each with its own message; a single row keeps the picture
  // small.
  QBitMap wide(32, 4097, 1);
  EXPECT_FALSE(wide.WriteTGA("wide.tga", QBitMap::TGA_32));
  EXPECT_FALSE(wide.WriteRGB("wide.rgb"));
  EXPECT_EQ(messages.Count("QBitMap:WriteTGA(); image too wide"), 1);
  EXPECT_EQ(messages.Count("QBitMap:Write; image too wide"), 1);
  // 16-bit header fields cannot hold a taller picture.
  QBitMap tall(32, 1, 65536);
  EXPECT_FALSE(tall.WriteTGA("tall.tga", QBitMap::TGA_32));
  EXPECT_FALSE(tall.WriteRGB("tall.rgb"));

  // No folder to write into: false, and no file.
  EXPECT_FALSE(b.WriteTGA("missing/x.tga", QBitMap::TGA_32));
  EXPECT_FALSE(b.WriteRGB("missing/x.rgb"));
  EXPECT_FALSE(b.WriteJPG("missing/x.jpg", 90));
  EXPECT_EQ(messages.Count("QBitMap::WriteJPG(missing/x.jpg); can't open file"), 1);
}
