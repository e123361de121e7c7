// The physics helpers: shakers, timing lines, the slipstream cone, the ramp,
// the controller and the lookup table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "physics/pdraft.h"
#include "physics/plut.h"
#include "physics/ppid.h"
#include "physics/pramp.h"
#include "physics/prandom15.h"
#include "physics/prandomshaker.h"
#include "physics/pshaker.h"
#include "physics/ptimeline.h"
#include "testsupport/tempdir.h"

namespace {

// Checks the small physics helpers against results worked out by hand: each test sets a helper's
// fields, steps or updates it and compares its output with the closed formula. Nothing here needs
// a physics world. Tests that expect warnings create a Messages object, which sends the text to
// g_messages until it goes out of scope. The random tests share one seeded generator, so they seed
// it again before they compare draws.
std::vector<std::string> g_messages;
void Capture(const char* text) {
  g_messages.push_back(text);
}

// Clears the list before it installs the handler, so a test can index its messages from 0. The
// destructor puts the old handler back even when an ASSERT leaves the test early. Do not nest two
// of these, as the inner one empties the list of the outer.
struct Messages {
  Messages() {
    g_messages.clear();
    previous = qwarn_set_handler(Capture);
  }
  ~Messages() { qwarn_set_handler(previous); }
  QDbgHandler previous;
};

TEST(PShakerTest, DecayingSineAfterAStartOnly) {
  PShaker s;
  s.Step(1);
  EXPECT_EQ(s.value, 0);  // finished after construction
  EXPECT_FLOAT_EQ(s.time, 0.5f);
  s.frequency = 10;
  s.amplitude = 100;
  s.duration = 0.1f;
  // Rewinding time to 0 is what starts the shake; the step above left it at 0.5 with a value of 0.
  s.time = 0;
  struct Row {
    float time, value;
  };
  std::vector<Row> rows;
  for (int i = 0; i < 5; i++) {
    // The time is stored before the step and the value after it, because Step evaluates the sine
    // at the old time. At 0.01 that gives sin(0.628) * 100 * 0.09 / 0.1, about 52.9.
    rows.push_back({s.time, 0});
    s.Step(10);
    rows.back().value = s.value;
  }
  for (const Row& r : rows) {
    // The value uses the time before the step.
    const float want =
        float(std::sin(r.time * 10 * 2 * 3.14159265358979)) * 100 * (0.1f - r.time) / 0.1f;
    EXPECT_NEAR(r.value, want, 1e-3f) << r.time;
  }
  while (s.time < s.duration)
    s.Step(10);
  const float last = s.value;
  s.Step(10);
  EXPECT_EQ(s.value, last);
}

TEST(PRandomShakerTest, QuietWithoutAmplitudeAndDrawsANewOneEachPeriod) {
  PRandomShaker s;
  s.Step(5000);
  EXPECT_EQ(s.time, 0);
  EXPECT_EQ(s.amplitude, 0);
  // Draws the number the shaker is going to draw, then seeds again so that the shaker gets the
  // same one. An extra draw in between would break the match.
  PRandomSeed(42);
  const int r = PRandom15();
  PRandomSeed(42);
  s.maxAmplitude = 2;
  s.period = 0.01f;
  s.Step(11);
  // 11 ms passes the 10 ms period; time goes back to 0 and does not keep the 1 ms left over.
  EXPECT_EQ(s.time, 0);
  // Only the low 14 bits count, so the amplitude lies in 0 to maxAmplitude: a draw of 8192 gives 2
  // * 8192 / 16383, just over 1.
  EXPECT_FLOAT_EQ(s.amplitude, 2 * float(r & 0x3FFF) / float(0x3FFF));
  s.Step(2);
  EXPECT_NEAR(s.GetValue(), std::sin(0.002 * 2 * 3.14159265358979 / 0.01) * s.amplitude, 1e-5);
}

TEST(PRandom15Test, SeededValuesRepeatAndStayIn15Bits) {
  PRandomSeed(7);
  std::vector<int> a;
  for (int i = 0; i < 1000; i++)
    a.push_back(PRandom15());
  PRandomSeed(7);
  for (int i = 0; i < 1000; i++) {
    const int v = PRandom15();
    ASSERT_EQ(v, a[size_t(i)]);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
}

TEST(PTimeLineTest, CrossingsNearTheLineOnly) {
  PTimeLine line(DVector3(-5, 0, 0), DVector3(5, 0, 0));
  EXPECT_FLOAT_EQ(line.lengthSq, 100);
  // A point on the plane counts as being on the +z side, which is why leaving it towards -z
  // crosses and leaving it towards +z does not.
  struct Case {
    DVector3 a, b;
    bool crossed;
  } cases[] = {
      {{0, 0, -0.01f}, {0, 0, 0.01f}, true},     // 1 cm either side of the middle
      {{0, 0, 0.01f}, {0, 0, -0.01f}, true},     // the other way
      {{0, 0, 0}, {1, 0, 0}, false},             // both on the plane
      {{0, 0, 0}, {0, 0, -1}, true},             // one on the plane, one behind it
      {{0, 0, 0}, {0, 0, 1}, false},             // one on the plane, one in front
      {{0, 0, 1}, {0, 0, 2}, false},             // same side
      {{25, 0, -0.01f}, {25, 0, 0.01f}, false},  // beyond an end by more than the length
      {{-25, 0, -0.01f}, {-25, 0, 0.01f}, false},
      {{4, 3, -0.5f}, {4, 3, 0.5f}, true},  // above the line, still near
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line.IsCrossed(c.a, c.b), c.crossed)
        << c.a.x << "," << c.a.z << " -> " << c.b.x << "," << c.b.z;
  }
  // Set must renew lengthSq as well as the plane; the line now runs along z, so the crossing move
  // is along x.
  line.Set(DVector3(0, 0, -1), DVector3(0, 0, 1));
  EXPECT_FLOAT_EQ(line.lengthSq, 4);
  EXPECT_TRUE(line.IsCrossed(DVector3(-0.1f, 0, 0), DVector3(0.1f, 0, 0)));
}

TEST(PDraftTest, LoadsItsScalesAndShapesTheTwoCones) {
  TempDir dir;
  ASSERT_TRUE(TempDir::WriteFile(dir.File("car.ini"),
                                 "aero\n{\n  draft\n  {\n    scale_lon_rear=0.4\n  }\n}\n"));
  // The file is opened by its bare name, so the test relies on TempDir making relative names
  // resolve to its folder.
  QInfo ini("car.ini", 0);
  PDraft d;
  // Only scale_lon_rear is in the file; the other three scales expected below are the defaults.
  d.Load(&ini, "aero.draft");
  EXPECT_FLOAT_EQ(d.scaleLonRear, 0.4f);
  EXPECT_FLOAT_EQ(d.scaleLatRear, 0.1f);
  EXPECT_FLOAT_EQ(d.scaleLonFront, 0.06f);
  EXPECT_FLOAT_EQ(d.scaleLatFront, 0.02f);
  d.scaleLonRear = 0.3f;
  // 50 m/s along +z: the rear cone is 15 m long and 5 m wide at its end.
  d.Update(DVector3(0, 0, 0), DVector3(0, 0, 50));
  EXPECT_EQ(d.direction, DVector3(0, 0, -1));
  // The factor falls linearly along the cone and again across it. At z = -7.5 the first part is 1
  // - 7.5 / 15 = 0.5, and x = 1.25 is half of the 2.5 m reach to that side, so the result is 0.5 *
  // 0.5 = 0.25.
  struct Case {
    DVector3 p;
    float factor;
  } cases[] = {
      {{0, 0, -0.001f}, 1},        // 1 mm behind
      {{0, 0, -7.5f}, 0.5f},       // halfway down the middle
      {{1.25f, 0, -7.5f}, 0.25f},  // half the half width there
      {{2.6f, 0, -7.5f}, 0},       // outside the cone
      {{0, 0, -15.1f}, 0},         // beyond its reach
      {{0, 0, 1.5f}, 0.5f},        // the front cone, 3 m long
      {{0, 0, 3.1f}, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(d.GetFactor(c.p), c.factor, 1e-4f) << c.p.x << "," << c.p.z;
  // Without speed there is no direction to normalize, so +z is used and both cones shrink to
  // nothing. A point 5 mm away still answers 1.
  d.Update(DVector3(0, 0, 0), DVector3(0, 0, 0));
  EXPECT_EQ(d.direction, DVector3(0, 0, 1));
  EXPECT_EQ(d.GetFactor(DVector3(0, 0, 1)), 0);
  EXPECT_EQ(d.GetFactor(DVector3(0, 0, -1)), 0);
  EXPECT_EQ(d.GetFactor(DVector3(0, 0, 0.005f)), 1);
}

TEST(PRampTest, MapsOntoZeroToOneAndWidensATooNarrowRange) {
  PRamp r(2, 4);
  const float xs[] = {1, 2, 3, 3.5f, 4, 9};
  const float want[] = {0, 0, 0.5f, 0.75f, 1, 1};
  for (int i = 0; i < 6; i++) {
    r.Update(xs[i]);
    EXPECT_FLOAT_EQ(r.output, want[i]) << xs[i];
  }
  Messages msgs;
  // Equal ends would make the range 0 and the division in Update meaningless, so max is moved up
  // by 0.0001 and the change is reported.
  PRamp narrow(1, 1);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].find("PRamp(1.000000,1.000000); range too close; moving further apart"),
            0u);
  EXPECT_FLOAT_EQ(narrow.max, 1.0001f);
  EXPECT_NEAR(narrow.range, 0.0001f, 1e-6f);
}

TEST(PPIDTest, ProportionalOnlyClosesItsFractionOfTheGap) {
  PPID p;
  p.Set(0.25f, 0, 0);
  // Each update adds a quarter of the remaining gap to the output: 0 + 2.5, then 2.5 + 0.25 * 7.5
  // = 4.375, then 4.375 + 0.25 * 5.625 = 5.78125.
  const float want[] = {2.5f, 4.375f, 5.78125f};
  for (float w : want) {
    p.Update(10, 0.001f);
    EXPECT_FLOAT_EQ(p.output, w);
  }
  const PPID before = p;
  // A step this short is skipped completely, so neither the output nor the stored error sees the
  // new target of 20.
  p.Update(20, 0.000001f);
  EXPECT_EQ(p.output, before.output);
  EXPECT_EQ(p.error, before.error);
  // Integral and derivative terms as stated.
  PPID q;
  q.Set(0, 1, 0.01f);
  q.Update(1, 0.1f);  // error 1: integral 0.1, derivative 0.01 * 1 / 0.1
  EXPECT_FLOAT_EQ(q.output, 0.1f + 0.1f);
}

TEST(PLutTest, InterpolatesClampsAndDerives) {
  PLut t(5);
  t.xMin = 0;
  t.xMax = 4;
  // Has to follow a change of xMin or xMax, since lookups depend on what it derives from them.
  // Five values over 0 to 4 lie 1 apart.
  t.SetRange();
  for (int i = 0; i < 5; i++)
    t.SetValue(i, float(3 * i + 1));  // v = 3x + 1
  struct Case {
    float x, v;
  } cases[] = {{-1, 1}, {0, 1}, {0.5f, 2.5f}, {3.25f, 10.75f}, {4, 13}, {7, 13}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(t.GetValue(c.x), c.v) << c.x;
  EXPECT_FLOAT_EQ(t.GetMax(), 13);
  t.user = 9;
  // The caller owns the returned table. Entry i holds the rise from entry i - 1, so entry 0 has no
  // neighbour to use and stays 0.
  std::unique_ptr<PLut> d(t.CreateDerivate());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->user, 9);
  EXPECT_EQ(d->values[0], 0);
  for (int i = 1; i < 5; i++)
    EXPECT_FLOAT_EQ(d->values[i], 3);
  t.Scale(2);
  EXPECT_FLOAT_EQ(t.GetValue(0.5f), 5);
  // A range below 0.00001 answers values[0] everywhere.
  t.xMax = 0.000001f;
  t.SetRange();
  // x = 3 is far above xMax and would otherwise clamp to the last value, 26 after scaling; the
  // tiny range gives values[0], 2, instead.
  EXPECT_FLOAT_EQ(t.GetValue(3), t.values[0]);
}

TEST(PLutTest, TooFewValuesAndBadIndicesAreReported) {
  Messages msgs;
  // The count is raised from 1 to 2, so 0 and 1 are the valid indices. The writes to 2 and -1
  // below add one message each and change nothing at index 0.
  PLut t(1);
  EXPECT_EQ(t.count, 2);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].find("PLut: must have at least 2 values"), 0u);
  t.SetValue(0, 5);
  t.SetValue(2, 1.5f);
  t.SetValue(-1, 1.5f);
  ASSERT_EQ(g_messages.size(), 3u);
  EXPECT_EQ(g_messages[1].find("PLut:SetValue(2,1.50); out of range (max=2)"), 0u);
  EXPECT_FLOAT_EQ(t.values[0], 5);
}

}  // namespace
