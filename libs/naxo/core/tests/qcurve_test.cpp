/*
 * Builds small curves point by point and checks their order, interpolation, growth, scaling and
 * storage. Points are kept sorted by x, which lookups and the refusal of a misplaced SetPoint()
 * depend on. The storage tests write a curve or a hand-made settings file into a TempDir and load
 * it through QInfo.
 */
#include "naxo/core/qcurve.h"

#include <gtest/gtest.h>

#include "naxo/core/qinfo.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

TEST(QCurveTest, KeepsPointsInXOrderAndInterpolates) {
  QCurve c;
  // Added out of order on purpose; points with the same x keep the order in which they were added,
  // so (2, 20) stays before (2, 25).
  c.AddPoint(2, 20);
  c.AddPoint(1, 10);
  c.AddPoint(2, 25);
  ASSERT_EQ(c.GetCount(), 3);
  const float order[3][2] = {{1, 10}, {2, 20}, {2, 25}};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(c.GetPoint(i)->x, order[i][0]);
    EXPECT_EQ(c.GetPoint(i)->y, order[i][1]);
  }
  // At x = 2 the later of the two points wins. 1.5 lies halfway between (1, 10) and (2, 20) and
  // gives 15; an x outside the curve takes the y of the nearest end.
  struct Case {
    float x, y;
  } cases[] = {{2, 25}, {1.5f, 15}, {0, 10}, {9, 25}, {1, 10}};
  for (const Case& k : cases)
    EXPECT_FLOAT_EQ(c.GetValue(k.x), k.y) << k.x;
  EXPECT_EQ(c.GetPoint(3), nullptr);
  EXPECT_EQ(QCurve().GetValue(4), 0);

  c.SetPoint(0, 3, 99);  // past its neighbour: ignored
  EXPECT_EQ(c.GetPoint(0)->x, 1);
  c.SetPoint(0, 1.5f, 12);
  EXPECT_EQ(c.GetPoint(0)->y, 12);
  c.RemovePoint(0);
  c.RemovePoint(7);
  EXPECT_EQ(c.GetCount(), 2);
  float x = 0;
  EXPECT_EQ(c.GetMaxY(&x), 25);
  EXPECT_EQ(x, 2);
}

TEST(QCurveTest, GrowsByFiftyAndNormalizes) {
  QCurve c;
  EXPECT_EQ(c.GetCapacity(), 50);
  for (int i = 0; i < 51; i++)
    c.AddPoint(static_cast<float>(i), 3.0f);
  EXPECT_EQ(c.GetCapacity(), 100);
  EXPECT_EQ(c.GetCount(), 51);
  EXPECT_EQ(c.GetPoint(50)->x, 50);
  EXPECT_FALSE(c.Normalize());  // flat
  c.AddPoint(60, 5);
  EXPECT_TRUE(c.Normalize());
  EXPECT_FLOAT_EQ(c.GetValue(0), 0);
  EXPECT_FLOAT_EQ(c.GetValue(60), 1);
  // Normalizing has mapped y from 3..5 to 0..1, so the last point is (60, 1) and scaling moves it
  // to (120, 10).
  c.Scale(2, 10);
  EXPECT_FLOAT_EQ(c.GetLastX(), 120);
  EXPECT_FLOAT_EQ(c.GetValue(120), 10);
}

TEST(QCurveTest, RoundTripsThroughASettingsFile) {
  TempDir dir;
  {
    QCurve c;
    c.xName = "rpm";
    c.yName = "torque";
    c.xMax = 8000;
    c.AddPoint(0, 0.5f, 0);
    c.AddPoint(4000, 1, 1);
    c.AddPoint(8000, 0, 2);
    QInfo info("curve.ini");
    ASSERT_TRUE(c.Save(&info, "engine.torque"));
  }
  QInfo info("curve.ini");
  QCurve back;
  ASSERT_TRUE(back.Load(&info, "engine.torque"));
  EXPECT_STREQ(back.xName.cstr(), "rpm");
  EXPECT_STREQ(back.yName.cstr(), "torque");
  EXPECT_EQ(back.xSteps, 20);
  EXPECT_FLOAT_EQ(back.xMax, 8000);
  ASSERT_EQ(back.GetCount(), 3);
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(back.GetPointType(i), i) << i;  // type 1 included
  // Halfway between (0, 0.5) and (4000, 1).
  EXPECT_FLOAT_EQ(back.GetValue(2000), 0.75f);
  EXPECT_EQ(back.GetCapacity(), 53);
}

TEST(QCurveTest, CountsFromAFileAreBounded) {
  TempDir dir;
  TempDir::WriteFile("bad.ini", "c\n{\n  points=-5\n}\nd\n{\n  points=2000000000\n}\n");
  QInfo info("bad.ini");
  QCurve c;
  ASSERT_TRUE(c.Load(&info, "c"));
  EXPECT_EQ(c.GetCount(), 0);
  WarningCapture warnings;
  // Loads into the curve used before; the huge count is cut to kMaxLoadPoints with one warning,
  // whereas -5 above gave an empty curve.
  ASSERT_TRUE(c.Load(&info, "d"));
  EXPECT_EQ(c.GetCount(), QCurve::kMaxLoadPoints);
  EXPECT_EQ(warnings.Count("cut"), 1);
}

}  // namespace
