// Curves: sorted insertion, evaluation at and between the points, the largest y and loading.
#include <gtest/gtest.h>

#include <fstream>

#include "naxo/app/qcurve.h"
#include "naxo/core/qinfo.h"
#include "testsupport/tempdir.h"

TEST(CurveTest, PointsStaySortedAndEqualXGoesAfter) {
  QCurve c;
  c.AddPoint(10, 1, 0);
  c.AddPoint(0, 2, 0);
  c.AddPoint(10, 3, 7);
  c.AddPoint(5, 4, 0);
  ASSERT_EQ(c.GetPoints(), 4);
  const float xs[] = {0, 5, 10, 10}, ys[] = {2, 4, 1, 3};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(c.GetPoint(i).x, xs[i]);
    EXPECT_EQ(c.GetPoint(i).y, ys[i]);
  }
  // The type travels with its point: (10, 3) was added third but sorts last, behind the earlier
  // point at x = 10.
  EXPECT_EQ(c.GetPoint(3).type, 7);
  for (int i = 0; i < 120; i++) c.AddPoint(static_cast<float>(i), 0);  // grows past 50
  EXPECT_EQ(c.GetPoints(), 124);
}

TEST(CurveTest, ValuesAtTheEndsBetweenAndOnPoints) {
  QCurve empty;
  EXPECT_EQ(empty.GetValue(3), 0);
  float x = 0;
  // With no points, the search's very low starting value comes back as both y and x.
  EXPECT_EQ(empty.GetMaxY(&x), -9999999.0f);
  EXPECT_EQ(x, -9999999.0f);

  QCurve c;
  c.AddPoint(0, 1);
  c.AddPoint(10, 3);
  c.AddPoint(20, 3);
  c.AddPoint(20, 0);  // a step at the last x
  const struct {
    float x, y;
  } table[] = {{-5, 1}, {0, 1}, {5, 2}, {10, 3}, {15, 3}, {20, 0}, {25, 0}};
  // Outside the points the end values hold. Between them the value is linear: at 5 it is 1 + (3 -
  // 1) x 5 / 10 = 2. At 20 the later of the two points wins.
  for (const auto& row : table) EXPECT_FLOAT_EQ(c.GetValue(row.x), row.y) << row.x;
  EXPECT_EQ(c.GetMaxY(&x), 3);
  EXPECT_EQ(x, 10);  // the first of the equal maxima
  EXPECT_EQ(c.GetMaxX(), 20);
}

TEST(CurveTest, LoadReadsNamesRangesAndPoints) {
  TempDir dir;
  // The temporary stream closes at the end of this statement, so the file is complete before QInfo
  // reads it.
  std::ofstream("c.ini") << "curve\n{\n  xname=rpm\n  xmax=8000\n  points=2\n"
                            "  point0\n  {\n    x=5\n    y=2\n    type=1\n  }\n"
                            "  point1\n  {\n    x=1\n    y=4\n  }\n}\n";
  QInfo ini("c.ini");
  QCurve c;
  c.Load(&ini, "curve");
  EXPECT_STREQ(c.GetXName(), "rpm");
  // The file names no yname or ymax, so the defaults stay.
  EXPECT_STREQ(c.GetYName(), "Y-axis");
  EXPECT_EQ(c.GetXMax(), 8000);
  EXPECT_EQ(c.GetYMax(), 100);
  ASSERT_EQ(c.GetPoints(), 2);
  // Loading sorts too: point1 with x = 1 comes before point0 with x = 5.
  EXPECT_EQ(c.GetPoint(0).x, 1);
  EXPECT_EQ(c.GetPoint(1).type, 1);
  // Halfway from (1, 4) to (5, 2).
  EXPECT_FLOAT_EQ(c.GetValue(3), 3);
}
