// The racing line's colours by braking rate, and its strip built over the road.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/track/rracingline.h"
#include "sim/track/rsplineline.h"
#include "sim/track/rsplinerep.h"

TEST(RacingLineTest, ColourTableByBrakingRate) {
  const float hardest = -2.0f, e = -hardest / 2;  // scale 1
  const struct {
    float rate, red, green;
  } table[] = {{0.5f, 0, 1}, {0, 0, 1}, {hardest / 2, 1, 0}, {hardest, 1, 0},
               {hardest / 4, 1, 1}, {hardest / 8, 0.5f, 1}};
  for (const auto& row : table) {
    const RRacingLine::Colour c = RRacingLine::ColourFor(row.rate, e);
    EXPECT_FLOAT_EQ(c.r, row.red) << row.rate;
    EXPECT_FLOAT_EQ(c.g, row.green) << row.rate;
    EXPECT_FLOAT_EQ(c.b, 0);
    EXPECT_FLOAT_EQ(c.a, 0.25f);
  }
}

TEST(RacingLineTest, StripAcrossTheRoadAndCoincidingPoints) {
  RSplineRep splines;
  for (int i = 0; i < 6; i++) {
    RSplineLine l;
    // Lines 2 and 3 coincide.
    const float z = static_cast<float>(i < 3 ? i * 10 : (i - 1) * 10);
    l.cp0 = DVector3(0, 0, z);
    l.cp1 = DVector3(10, 0, z);
    ASSERT_TRUE(splines.AddLine(l));
  }
  std::vector<RRacingLine::LineSample> samples = {{30, 0.5f}, {30, 0.5f}, {20, 0.5f},
                                                  {20, 0.5f}, {20, 0.2f}, {25, 0.5f}};
  RRacingLine line;
  line.Build(splines, samples.data(), 6);
  ASSERT_EQ(line.GetVertexCount(), 12);
  // 0.2 m either side of the racing line, 5 cm up.
  EXPECT_FLOAT_EQ(line.GetVertex(0).x, 4.8f);
  EXPECT_FLOAT_EQ(line.GetVertex(1).x, 5.2f);
  EXPECT_FLOAT_EQ(line.GetVertex(1).y, 0.05f);
  EXPECT_FLOAT_EQ(line.GetVertex(8).x, 1.8f);
  // The speed drop at line 2, whose next line coincides with it, has no length: it reads as
  // no change, not a division by zero, and the strip stays finite and green there.
  EXPECT_FLOAT_EQ(line.GetColour(4).g, 1);
  EXPECT_FLOAT_EQ(line.GetColour(4).r, 0);
  for (int i = 0; i < 12; i++) EXPECT_TRUE(std::isfinite(line.GetColour(i).r));

  // A line that never slows is green all along.
  std::vector<RRacingLine::LineSample> steady(6, {30, 0.5f});
  line.Build(splines, steady.data(), 6);
  for (int i = 0; i < 12; i++) {
    EXPECT_FLOAT_EQ(line.GetColour(i).g, 1);
    EXPECT_FLOAT_EQ(line.GetColour(i).r, 0);
  }
}
