/*
 * Checks the spline's point storage, tangents and evaluation, in its closed and open forms and in
 * the clamped and mirrored variants. Points go in as time and value, and tangents are read per
 * segment: the out tangent belongs to the segment's start and the in tangent to its end.
 * ComputeTangents is called before a test reads tangents, while several tests evaluate without
 * calling it. Empty, single-point and duplicate-time splines are covered too, as is the release of
 * memory.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "naxo/core/qmemory.h"
#include "zq/camera/dnonuniformhermitespline.h"

namespace {

using Spline = DNonUniformHermiteSpline;

void Fill(Spline& s, std::initializer_list<std::pair<float, float>> points) {
  for (const auto& [t, v] : points)
    s.AddPoint(t, v);
}

TEST(DNonUniformHermiteSpline, StartsClosedAndEmpty) {
  Spline s;
  EXPECT_TRUE(s.IsClosed());
  EXPECT_EQ(s.GetTangentMode(), 0);
  EXPECT_EQ(s.GetCount(), 0);
  EXPECT_EQ(s.GetCapacity(), 4);
  EXPECT_FLOAT_EQ(s.GetMaxTime(), 0);
  // Seeded with a nonzero value so that a derivative left unwritten would show.
  float d1 = 7, d2 = 7;
  EXPECT_FLOAT_EQ(s.Evaluate(1, &d1, &d2), 0);
  EXPECT_FLOAT_EQ(d1, 0);
  EXPECT_FLOAT_EQ(s.EvaluateClamped(1, nullptr, nullptr), 0);
  EXPECT_FLOAT_EQ(s.EvaluateMirrored(1, nullptr, nullptr), 0);
}

TEST(DNonUniformHermiteSpline, OpenLineHasTheStatedTangentsAndValue) {
  Spline s;
  s.SetClosed(false);
  Fill(s, {{0, 0}, {1, 1}, {2, 2}});
  s.ComputeTangents();
  EXPECT_FLOAT_EQ(s.GetOutTangent(0), 0.5f);
  EXPECT_FLOAT_EQ(s.GetInTangent(0), 1);
  EXPECT_FLOAT_EQ(s.GetOutTangent(1), 1);
  EXPECT_FLOAT_EQ(s.GetInTangent(1), 0.5f);
  // Halfway along a unit segment the Hermite weights are 0.5 for both values and 0.125 and -0.125
  // for the tangents: 0.5 * 1 + 0.125 * 0.5 - 0.125 * 1 = 0.4375. The halved tangent at the open
  // end is what pulls the result below 0.5.
  EXPECT_FLOAT_EQ(s.Evaluate(0.5f), 0.4375f);
  EXPECT_FLOAT_EQ(s.EvaluateSegment(0.5f, nullptr, nullptr, 0), 0.4375f);
  EXPECT_FLOAT_EQ(s.EvaluateClamped(0.5f, nullptr, nullptr), 0.4375f);
  // Mirrored phantom points continue the line, so the line comes out exact.
  EXPECT_FLOAT_EQ(s.EvaluateMirrored(0.5f, nullptr, nullptr), 0.5f);
  EXPECT_FLOAT_EQ(s.EvaluateMirrored(1.5f, nullptr, nullptr), 1.5f);
  EXPECT_FLOAT_EQ(s.EvaluateMirrored(1.5f, nullptr, nullptr, 1), 1.5f);
  EXPECT_FLOAT_EQ(s.EvaluateClamped(1.5f, nullptr, nullptr), s.Evaluate(1.5f));
  EXPECT_FLOAT_EQ(s.Evaluate(1), 1);
  EXPECT_FLOAT_EQ(s.Evaluate(-0.1f), 0);
  EXPECT_FLOAT_EQ(s.EvaluateSegment(0.5f, nullptr, nullptr, 3), 0);
}

TEST(DNonUniformHermiteSpline, DerivativesMatchTheCurve) {
  Spline s;
  s.SetClosed(false);
  Fill(s, {{0, 0}, {1, 3}, {3, -1}, {4, 2}});
  const float h = 1e-3f;
  // Each time lies more than 0.05 from a point, so the differences below stay on one cubic piece
  // and never mix two segments.
  for (float t : {0.3f, 1.5f, 2.2f}) {
    SCOPED_TRACE(t);
    float d1, d2;
    s.Evaluate(t, &d1, &d2);
    const float duration = t < 1 ? 1 : 2;  // d/ds = duration * d/dt
    // Evaluate returns derivatives by the segment parameter s, which runs from 0 to 1. The chain
    // rule therefore scales the numeric slope by the duration once, and the second derivative by
    // it twice.
    const float numeric1 = (s.Evaluate(t + h) - s.Evaluate(t - h)) / (2 * h) * duration;
    // Central differences are exact on a cubic; the wider step keeps float
    // rounding small.
    const float h2 = 0.05f;
    const float numeric2 = (s.Evaluate(t + h2) - 2 * s.Evaluate(t) + s.Evaluate(t - h2)) /
                           (h2 * h2) * duration * duration;
    EXPECT_NEAR(d1, numeric1, 2e-2f);
    EXPECT_NEAR(d2, numeric2, 0.05f);
  }
}

TEST(DNonUniformHermiteSpline, TangentModes) {
  // Segment 1 of an open spline with uneven times.
  const struct {
    int mode;
    float out, in;
  } cases[] = {{0, 3, 3}, {1, 2.5f, 1}, {2, 2.5f, 2.5f}, {7, 2.5f, 2.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Spline s;
    s.SetClosed(false);
    s.SetTangentMode(c.mode);
    Fill(s, {{0, 0}, {1, 1}, {3, 5}, {4, 6}});
    s.ComputeTangents();
    EXPECT_FLOAT_EQ(s.GetOutTangent(1), c.out);
    EXPECT_FLOAT_EQ(s.GetInTangent(1), c.in);
  }
}

TEST(DNonUniformHermiteSpline, ClosedSplineWrapsAroundTheMaximumTime) {
  Spline s;
  Fill(s, {{0, 0}, {1, 2}, {2, 1}});
  s.ComputeTangents();
  EXPECT_FLOAT_EQ(s.GetOutTangent(0), 0);
  EXPECT_FLOAT_EQ(s.GetInTangent(0), 0.5f);
  EXPECT_FLOAT_EQ(s.GetOutTangent(2), 0);
  EXPECT_FLOAT_EQ(s.GetInTangent(2), 0);
  // Past the last point the closed curve heads back to the first value.
  EXPECT_FLOAT_EQ(s.Evaluate(3), 0);
  // Opening the spline takes effect without another ComputeTangents, and time 3 then holds the
  // last value, 1.
  s.SetClosed(false);
  EXPECT_FLOAT_EQ(s.Evaluate(3), 1);
}

TEST(DNonUniformHermiteSpline, SinglePointHoldsItsValue) {
  for (bool closed : {true, false}) {
    Spline s;
    s.SetClosed(closed);
    s.AddPoint(5, 3);
    float d1 = 1;
    EXPECT_FLOAT_EQ(s.Evaluate(7, &d1, nullptr), 3);
    EXPECT_FLOAT_EQ(d1, 0);
    EXPECT_FLOAT_EQ(s.EvaluateClamped(7, nullptr, nullptr), 3);
    EXPECT_FLOAT_EQ(s.EvaluateMirrored(7, nullptr, nullptr), 3);
  }
}

TEST(DNonUniformHermiteSpline, DuplicateTimesGiveNoNaN) {
  Spline s;
  s.SetClosed(false);
  Fill(s, {{0, 0}, {1, 4}, {1, 5}, {2, 6}});
  // The pair at time 1 makes a segment of zero duration, where a division by the duration would
  // give infinity or NaN. Only finiteness is required here, not a particular value at the jump.
  for (float t : {0.5f, 1.0f, 1.5f, 2.5f}) {
    EXPECT_TRUE(std::isfinite(s.Evaluate(t))) << t;
    EXPECT_TRUE(std::isfinite(s.EvaluateClamped(t, nullptr, nullptr))) << t;
    EXPECT_TRUE(std::isfinite(s.EvaluateMirrored(t, nullptr, nullptr))) << t;
  }
}

TEST(DNonUniformHermiteSpline, PointStorageGrowsRemovesAndChecksIndices) {
  // Taken before the inner scope opens and compared after it closes, so the spline's destructor
  // must have released its storage by then.
  const int allocations = QGetAllocationCount();
  {
    Spline s;
    for (int i = 0; i < 200; i++)
      s.AddPoint(float(i), float(i * 2));
    EXPECT_EQ(s.GetCount(), 200);
    EXPECT_GE(s.GetCapacity(), 200);
    EXPECT_FLOAT_EQ(s.GetValue(150), 300);
    EXPECT_FLOAT_EQ(s.GetMaxTime(), 199);
    s.AddPoint(1, 99, 3);  // rewrite in place
    EXPECT_EQ(s.GetCount(), 200);
    EXPECT_FLOAT_EQ(s.GetValue(3), 99);
    s.SetType(4, 17);
    EXPECT_EQ(s.GetType(4), 17);
    // Removal shifts the later points down with all their data: old point 4, with value 8, type 17
    // and time 4, is now point 3.
    s.RemovePoint(3);
    EXPECT_EQ(s.GetCount(), 199);
    EXPECT_FLOAT_EQ(s.GetValue(3), 8);
    EXPECT_EQ(s.GetType(3), 17);
    EXPECT_FLOAT_EQ(s.GetTime(3), 4);
    s.RemovePoint(-1);
    // With 199 points left, 199 is one past the last index and must be ignored.
    s.RemovePoint(199);
    s.AddPoint(0, 1, -5);  // not an index: ignored
    EXPECT_EQ(s.GetCount(), 199);
    EXPECT_FLOAT_EQ(s.GetValue(199), 0);
    EXPECT_FLOAT_EQ(s.GetValue(-1), 0);
    EXPECT_EQ(s.GetType(500), 0);
    s.AddPoint(0, 1, 400);  // stored beyond the count, not counted
    EXPECT_EQ(s.GetCapacity(), 450);
    EXPECT_EQ(s.GetCount(), 199);
    // Clearing resets the count but keeps the storage for reuse.
    s.Clear();
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_EQ(s.GetCapacity(), 450);
    EXPECT_FLOAT_EQ(s.Evaluate(1), 0);
  }
  EXPECT_EQ(QGetAllocationCount(), allocations);
}

}  // namespace
