// The road strip: reading spline.ini (degenerate lines, paint range), triangles, distances and
// track length, rotation, height smoothing and the edge curves.
#include "sim/track/rsplinerep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "naxo/core/qinfo.h"
#include "testsupport/tempdir.h"
#include "tracktestutil.h"
#include "zq/camera/dnonuniformhermitespline.h"

namespace {

// A ring of n lines of width 10 on a circle of radius 100.
std::string RingIni(int n, const std::string& extra = "") {
  std::string s = "lines\n{\n  count=" + std::to_string(n) + "\n" + extra + "}\n";
  for (int i = 0; i < n; i++) {
    const double a = 6.283185307 * i / n;
    char buf[256];
    snprintf(buf, sizeof buf, "line%d\n{\n  cp0=%f 0 %f\n  cp1=%f 0 %f\n}\n", i, 95 * std::cos(a),
             95 * std::sin(a), 105 * std::cos(a), 105 * std::sin(a));
    s += buf;
  }
  return s;
}

class SplineTest : public ::testing::Test {
 protected:
  void Load(const std::string& text) {
    TempDir::WriteFile("spline.ini", text.find('{') == std::string::npos ? IniText(text) : text);
    QInfo info("spline.ini");
    ASSERT_TRUE(rep.Load(&info));
  }
  TempDir dir;
  RSplineRep rep;
};

TEST_F(SplineTest, TwoLinesGiveTwoTrianglesAndLengthWithClosingGap) {
  Load(
      "lines.count=2\nline0.cp0=0 0 0\nline0.cp1=10 0 0\nline1.cp0=0 0 20\nline1.cp1=10 0 20\n"
      "line1.elevation=0.2\nline1.flags=1\n");
  ASSERT_EQ(rep.GetLineCount(), 2);
  EXPECT_EQ(rep.GetTriangleCount(), 2);
  EXPECT_FLOAT_EQ(rep.GetLine(0)->length, 20);
  EXPECT_FLOAT_EQ(rep.GetLine(1)->distance, 20);
  EXPECT_FLOAT_EQ(rep.GetTrackLength(), 40);  // 20 there and 20 back
  EXPECT_FLOAT_EQ(rep.GetLine(1)->elevation, 0.2f);
  EXPECT_EQ(rep.GetLine(1)->flags, 1);
  // Triangle 0: (cp0 k, cp1 k, cp0 k+1); triangle 1: (cp1 k+1, cp0 k+1, cp1 k).
  EXPECT_EQ(rep.GetTriangle(0)->v[2], DVector3(0, 0, 20));
  EXPECT_EQ(rep.GetTriangle(1)->v[0], DVector3(10, 0, 20));
  EXPECT_EQ(rep.GetTriangle(1)->v[2], DVector3(10, 0, 0));
}

TEST_F(SplineTest, RepeatedEdgePointsAreSkippedWithWarning) {
  TrackMessages log;
  Load(
      "lines.count=4\n"
      "line0.cp0=0 0 0\nline0.cp1=10 0 0\n"
      "line1.cp0=0 0 0\nline1.cp1=10 0 5\n"   // cp0 repeats line 0
      "line2.cp0=0 0 10\nline2.cp1=10 0 0\n"  // cp1 repeats line 0
      "line3.cp0=0 0 20\nline3.cp1=10 0 20\nline3.elevation=0.5\n");
  ASSERT_EQ(rep.GetLineCount(), 2);
  EXPECT_EQ(rep.GetLine(1)->cp0, DVector3(0, 0, 20));
  EXPECT_FLOAT_EQ(rep.GetLine(1)->elevation, 0.5f);
  EXPECT_EQ(log.Count("RSplineRep: degenerate spline detected at line 1; skipped"), 1);
  EXPECT_EQ(log.Count("RSplineRep: degenerate spline detected at line 2; skipped"), 1);
}

TEST_F(SplineTest, PaintEndRule) {
  struct Case {
    int start;
    int written;
    int loaded;
  } cases[] = {{0, 20, 20}, {5, 4, 24}};
  for (const Case& c : cases) {
    Load(RingIni(20));
    rep.paintStart = c.start;
    {
      QInfo out("saved.ini");
      rep.Save(&out);
    }
    QInfo back("saved.ini");
    EXPECT_EQ(back.GetInt("lines.paint_end", -1), c.written);
    EXPECT_FALSE(back.PathExists("lines.use_mesh_hits"));
    RSplineRep again;
    ASSERT_TRUE(again.Load(&back));
    EXPECT_EQ(again.paintStart, c.start);
    EXPECT_EQ(again.paintEnd, c.loaded);
  }
  // Without the key the end is the line count.
  Load(RingIni(7));
  EXPECT_EQ(rep.paintEnd, 7);
}

TEST_F(SplineTest, SaveAndLoadKeepTheLines) {
  Load(RingIni(12, "  use_mesh_hits=1\n"));
  EXPECT_TRUE(rep.UsesMeshHits());
  rep.GetLine(3)->elevation = 0.25f;
  rep.GetLine(4)->flags = 1;
  {
    QInfo out("saved.ini");
    rep.Save(&out);
  }
  QInfo back("saved.ini");
  RSplineRep again;
  ASSERT_TRUE(again.Load(&back));
  ASSERT_EQ(again.GetLineCount(), 12);
  for (int i = 0; i < 12; i++) {
    EXPECT_NEAR(again.GetLine(i)->cp0.Distance(rep.GetLine(i)->cp0), 0, 1e-4);
    EXPECT_NEAR(again.GetLine(i)->cp1.Distance(rep.GetLine(i)->cp1), 0, 1e-4);
  }
  EXPECT_FLOAT_EQ(again.GetLine(3)->elevation, 0.25f);
  EXPECT_EQ(again.GetLine(4)->flags, 1);
  EXPECT_NEAR(again.GetTrackLength(), rep.GetTrackLength(), 1e-2);
}

TEST_F(SplineTest, RotateMovesTheStart) {
  Load(RingIni(6));
  const DVector3 line0 = rep.GetLine(0)->cp0, line1 = rep.GetLine(1)->cp0;
  const float length = rep.GetTrackLength();
  rep.Rotate(1);
  EXPECT_EQ(rep.GetLine(0)->cp0, line1);
  EXPECT_EQ(rep.GetLine(5)->cp0, line0);
  EXPECT_FLOAT_EQ(rep.GetLine(0)->distance, 0);
  EXPECT_NEAR(rep.GetTrackLength(), length, 1e-3);
  rep.Rotate(-1);
  EXPECT_EQ(rep.GetLine(0)->cp0, line0);
  EXPECT_EQ(rep.GetTriangleCount(), 10);
}

TEST_F(SplineTest, SmoothHeightsAveragesTheNextHeights) {
  RSplineRep r;
  for (int i = 0; i < 5; i++) {
    RSplineLine l;
    l.cp0 = DVector3(0, i == 2 ? 5.0f : 0.0f, float(10 * i));
    l.cp1 = DVector3(10, 0, float(10 * i));
    ASSERT_TRUE(r.AddLine(l));
  }
  r.Rebuild();
  TrackMessages log;
  r.SmoothHeights();
  // Line i gets the mean of the heights of lines 1..i+1 fed so far.
  EXPECT_FLOAT_EQ(r.GetLine(0)->cp0.y, 0);
  EXPECT_FLOAT_EQ(r.GetLine(1)->cp0.y, 2.5f);
  EXPECT_NEAR(r.GetLine(2)->cp0.y, 5.0f / 3, 1e-5);
  EXPECT_EQ(log.Count("Corrected "), 1);
}

TEST_F(SplineTest, EdgeCurvesWrapOnlyOnClosedTracks) {
  for (bool pointToPoint : {false, true}) {
    RSplineRep r;
    r.SetPointToPoint(pointToPoint);
    for (int i = 0; i < 4; i++) {
      RSplineLine l;
      l.cp0 = DVector3(0, 0, float(10 * i));
      l.cp1 = DVector3(10, 0, float(10 * i));
      r.AddLine(l);
    }
    r.Rebuild();
    DNonUniformHermiteSpline* z = r.GetCurve(RSplineRep::CURVE_LEFT_Z);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->IsClosed(), !pointToPoint);
    // Halfway along the last segment: back towards line 0 on a closed track, stays put on an
    // open one.
    const float mid = r.GetLine(3)->distance + 0.5f * r.GetLine(3)->length;
    const float value = z->EvaluateSegment(mid, nullptr, nullptr, 3);
    if (pointToPoint)
      EXPECT_NEAR(value, 30, 1e-3);
    else
      EXPECT_LT(value, 25);
  }
}

// The wheel rays' edges come from samples taken when the curves are built: on a ring of 40 lines
// (7.9 m each, radius 95 and 105) they stay within two millimetres of the curves themselves, away
// from the seam where the closed curves meet (their segments there bend more).
TEST_F(SplineTest, SampledEdgesFollowTheCurves) {
  Load(RingIni(40));
  float worst = 0, worstTangent = 0;
  for (int n = 1; n + 2 < rep.GetLineCount(); n++) {
    const RSplineLine& line = *rep.GetLine(n);
    for (float v = 0; v <= 1.0001f; v += 0.05f) {
      DVector3 l0, r0, t0, l1, r1, t1;
      ASSERT_TRUE(rep.EvaluateEdges(n, line.distance + line.length * v, &l0, &r0, &t0));
      ASSERT_TRUE(rep.SampleEdges(n, v, &l1, &r1, &t1));
      worst = std::fmax(worst, std::fmax(l0.Distance(l1), r0.Distance(r1)));
      worstTangent = std::fmax(worstTangent, (t0 - t1).Length());
    }
  }
  EXPECT_LT(worst, 0.002f);
  EXPECT_LT(worstTangent, 0.002f);  // per metre of track
  DVector3 l, r, t;
  EXPECT_FALSE(rep.SampleEdges(rep.GetLineCount(), 0.5f, &l, &r, &t));
  EXPECT_FALSE(RSplineRep().SampleEdges(0, 0.5f, &l, &r, &t));
  // The editor adds a line and builds its triangles only: the new line has no samples yet.
  const int sampled = rep.GetLineCount();
  RSplineLine added = *rep.GetLine(sampled - 1);
  added.cp0.y += 1;
  added.cp1.y += 1;
  ASSERT_TRUE(rep.AddLine(added));
  rep.BuildTriangles();
  EXPECT_TRUE(rep.SampleEdges(sampled - 1, 0.5f, &l, &r, &t));
  EXPECT_FALSE(rep.SampleEdges(sampled, 0.5f, &l, &r, &t));
  rep.BuildSplines();
  EXPECT_TRUE(rep.SampleEdges(sampled, 0.5f, &l, &r, &t));
}

TEST_F(SplineTest, ExportSubdividedAddsMidpointsAtLongGaps) {
  Load(
      "lines.count=3\nline0.cp0=0 0 0\nline0.cp1=10 0 0\nline1.cp0=0 0 5\nline1.cp1=10 0 5\n"
      "line2.cp0=0 0 30\nline2.cp1=10 0 30\n");
  // The fixed path of the editor aid lands under data/dump/.
  MakeDirs("data/dump");
  ASSERT_TRUE(rep.ExportSubdivided(10));
  QInfo out("data/dump/spline.ini");
  // 0 -> 1 is 5 m, 1 -> 2 is 25 m and 2 -> 0 is 30 m: two midpoints.
  EXPECT_EQ(out.GetInt("lines.count", 0), 5);
  EXPECT_STREQ(out.GetStringStatic("line2.cp0", ""), "0.000000 0.000000 17.500000");
  EXPECT_STREQ(out.GetStringStatic("line4.cp1", ""), "10.000000 0.000000 15.000000");
}

TEST_F(SplineTest, CountsFromTheFileAreBounded) {
  Load("lines.count=-5\n");
  EXPECT_EQ(rep.GetLineCount(), 0);
  EXPECT_FLOAT_EQ(rep.GetTrackLength(), 0);
  TrackMessages log;
  Load("lines.count=2000000000\nline0.cp0=0 0 0\nline0.cp1=1 0 0\n");
  EXPECT_EQ(rep.GetLineCapacity(), RSplineRep::kMaxLines);
  EXPECT_EQ(log.Count("above the maximum"), 1);
}

}  // namespace
