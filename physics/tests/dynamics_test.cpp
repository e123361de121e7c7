// The small dynamics helpers: follower, PD controller, moving average,
// lightning, fuel model and blinker.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "physics/pfiltermovingaverage.h"
#include "physics/plightning.h"
#include "physics/prandom15.h"
#include "physics/rblinker.h"
#include "physics/rfuelmodel.h"
#include "physics/rpid.h"
#include "physics/rsmd.h"
#include "testsupport/tempdir.h"

namespace {

// Warnings caught while a Messages object is alive; the tests check their number and text.
std::vector<std::string> g_messages;
void Capture(const char* text) {
  g_messages.push_back(text);
}

// Installs Capture for one scope. The destructor puts the earlier handler back even when a failed
// ASSERT leaves the test early.
struct Messages {
  Messages() {
    g_messages.clear();
    previous = qwarn_set_handler(Capture);
  }
  ~Messages() { qwarn_set_handler(previous); }
  QDbgHandler previous;
};

TEST(RSMDTest, FollowsSnapsAndIsHeldAtItsMaximumDistance) {
  // Critical damping is 2 * sqrt(k * mass) = 2 * sqrt(100 * 1) = 20.
  RSMD s(1, 100, 20);
  s.Reset(DVector3(0, 0, 0), nullptr);
  s.SetTarget(DVector3(1, 0, 0), nullptr);
  // Two seconds in all; at a decay rate of 10 per second the remaining gap is far below the
  // tolerance.
  for (int i = 0; i < 2000; i++)
    s.Update(0.001f);
  EXPECT_NEAR(s.position.x, 1, 0.01f);  // critically damped: settles on the target
  // after is the gap that remains, not the position. With maxDist 10, a gap of 200 snaps shut, 12
  // is drawn in to 10, and 10.005 stays because its excess is under the 0.01 slack.
  struct Case {
    float distance, after;
  } cases[] = {{200, 0}, {12, 10}, {10.005f, 10.005f}};
  for (const Case& c : cases) {
    RSMD f(1, 0.000001f, 0);  // a spring too weak to matter in one step
    f.Reset(DVector3(0, 0, 0), nullptr);
    f.SetTarget(DVector3(c.distance, 0, 0), nullptr);
    f.Update(0.001f);
    EXPECT_NEAR(c.distance - f.position.x, c.after, 1e-3f) << c.distance;
  }
  RSMD stiff(1, 0, 1);
  // With k 0 SetTarget itself moves the position, so no Update is needed.
  stiff.SetTarget(DVector3(3, 4, 5), nullptr);
  EXPECT_EQ(stiff.position, DVector3(3, 4, 5));
}

TEST(RSMDTest, LoadBoostsAZeroMassAndSaveWritesTheKeys) {
  TempDir dir;
  // Damping and maxdist are left out so that Load's defaults show; the mass of 0 is there to
  // trigger the boost and its warning.
  ASSERT_TRUE(TempDir::WriteFile(dir.File("cam.ini"), "smd\n{\n  mass=0\n  k=5\n}\n"));
  Messages msgs;
  QInfo ini("cam.ini", 0);
  RSMD s(1, 1, 1);
  s.Load(&ini, "smd");
  EXPECT_FLOAT_EQ(s.mass, 1);
  EXPECT_FLOAT_EQ(s.k, 5);
  EXPECT_FLOAT_EQ(s.damping, 10);
  EXPECT_FLOAT_EQ(s.maxDist, 10);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].find("RSMD: mass can't be close to 0; boosted to 1 kg (smd.mass)"), 0u);
  s.damping = 3;
  // A different prefix makes sure the values read back were written by Save and did not come from
  // the file.
  s.Save(&ini, "other");
  EXPECT_FLOAT_EQ(ini.GetFloat("other.damping", 0), 3);
  EXPECT_FLOAT_EQ(ini.GetFloat("other.maxdist", 0), 10);
}

// A car corner hovering as the hover mode drives it: error 2 (0.5 - h) for
// the height h above the ground, force = output * 3 m g against gravity m g.
float HoverSwing(float (*output)(RPID&, float err, float dt)) {
  RPID pid;
  pid.Set(1, 0, 0.05f);
  const float g = 9.81f, dt = 0.001f;
  float h = 0.9f, v = 0, swing = 0;
  for (int i = 0; i < 20000; i++) {
    const float a = output(pid, 2 * (0.5f - h), dt) * 3 * g - g;
    v += a * dt;
    h += v * dt;
    // At rest the output must be 1/3 to balance gravity, so 2 * (0.5 - h) = 1/3 and h = 0.5 - 1/6.
    // Only the last 5 of the 20 seconds count, which leaves the start time to die out.
    if (i >= 15000) swing = std::fmax(swing, std::fabs(h - (0.5f - 1.0f / 6)));
  }
  return swing;
}

TEST(RPIDTest, TheDerivativeDampsTheHover) {
  // The derivative as (previous error - error) / dt pushes the corner on the
  // way it is already moving: its swing grows instead of dying out.
  auto stated = [](RPID& p, float err, float dt) {
    const float d = (p.error - err) / dt;
    p.error = err;
    return d * p.D + err * p.P;
  };
  auto used = [](RPID& p, float err, float dt) {
    p.Update(err, dt);
    return p.GetOutput();
  };
  // Gains and start are the same in both runs; the sign of the derivative alone decides whether
  // the swing grows or fades.
  EXPECT_GT(HoverSwing(stated), 0.3f);
  EXPECT_LT(HoverSwing(used), 0.001f);
}

TEST(RPIDTest, ErrorsOneMillisecondApart) {
  RPID p;
  p.Set(2, 0, 0.5f);
  p.Update(1.0f, 0.001f);
  p.Update(0.8f, 0.001f);
  // (0.8 - 1.0) / 0.001 = -200, which D = 0.5 turns into the -100 of the output.
  EXPECT_NEAR(p.derivative, -200, 0.01f);
  EXPECT_NEAR(p.GetOutput(), 2 * 0.8f - 100, 0.01f);
  p.Update(0.5f, 0);
  EXPECT_NEAR(p.derivative, -200, 0.01f);  // no step, no new rate
  EXPECT_FLOAT_EQ(p.error, 0.5f);
}

TEST(PFilterMovingAverageTest, RingOfSamples) {
  PFilterMovingAverage f(3);
  EXPECT_EQ(f.GetAverage(), 0);
  const float in[] = {1, 2, 3, 4};
  const int counts[] = {1, 2, 3, 3};
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(f.AddSample(in[i]), counts[i]);
  // The fourth sample pushes out the 1, leaving (2 + 3 + 4) / 3 = 3.
  EXPECT_FLOAT_EQ(f.GetAverage(), 3);
  Messages msgs;
  // A size of 0 is raised to 1 with a warning.
  PFilterMovingAverage z(0);
  EXPECT_EQ(z.maxSamples, 1);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].find("PFilterMovingAverage: maxSample must be >0"), 0u);
}

TEST(PLightningTest, StrikesFlashAndThunderOnTime) {
  // The fixed seed makes the draws repeatable, yet the checks below test ranges, not particular
  // values.
  PRandomSeed(3);
  PLightning l;
  EXPECT_GE(l.nextStrike, 7000);
  EXPECT_LT(l.nextStrike, 17000);
  EXPECT_EQ(l.Update(0.5f), 0);  // no whole millisecond
  const int wait = l.nextStrike;
  // Waiting exactly nextStrike only runs the countdown to 0; the strike comes with the next
  // millisecond.
  EXPECT_EQ(l.Update(float(wait)), 0);
  EXPECT_EQ(l.nextStrike, 0);
  const int sound = l.Update(1);
  EXPECT_GE(sound, 1);
  EXPECT_LE(sound, 5);
  EXPECT_EQ(sound, l.flashesLeft);
  EXPECT_GE(l.flashCountdown, 80);
  const float intensity = l.GetFlashIntensity();
  // Full brightness from a countdown of 200 up, linear below: 100 would give 0.5.
  EXPECT_FLOAT_EQ(intensity, l.flashCountdown >= 200 ? 1 : float(l.flashCountdown) * 0.005f);
  l.SetRainLevel(0);
  EXPECT_EQ(l.GetFlashIntensity(), 0);
  // The override counts even though rain level 0 has just put the flash out.
  l.SetFlashOverride(0.3f);
  EXPECT_FLOAT_EQ(l.GetFlashIntensity(), 0.3f);
  l.enabled = 0;
  EXPECT_EQ(l.Update(100000), 0);
}

TEST(RFuelModelTest, LoadDefaultsCapacityAndConsumption) {
  TempDir dir;
  ASSERT_TRUE(TempDir::WriteFile(dir.File("car.ini"),
                                 "fuel\n{\n  max=60\n  rof=800\n  bsfc=0.0001\n  type=5\n}\n"));
  QInfo ini("car.ini", 0);
  RFuelModel f(50);
  EXPECT_FLOAT_EQ(f.fuel, 50);
  f.Load(&ini, "fuel");
  EXPECT_FLOAT_EQ(f.capacity, 42);  // 700 * 60 / 1000, whatever rof says
  EXPECT_FLOAT_EQ(f.rof, 800);
  // The file says 5; Load stores 1 for a nonzero type.
  EXPECT_EQ(f.type, 1);
  EXPECT_FLOAT_EQ(f.a1, 2.04f);
  EXPECT_FLOAT_EQ(f.b1, -2.81f);
  f.Calc(200, 400, 3000, 6000, 30);
  // The ratios Calc forms: 200 / 400 for load and 3000 / 6000 for engine speed. c2 is not in the
  // file, hence the factor 0 below.
  const float g = 0.5f, h = 0.5f;
  const float rate = (1.82f * g * g - 2.81f * g + 2.04f) * 0.0001f *
                     (0 * h * h + 0.58f * h + 0.76f) * (200 * 3000 / 60.0f * 2 * 3.1415927f);
  EXPECT_NEAR(f.rate, rate, rate * 1e-5f);
  EXPECT_NEAR(f.consumption, rate / 800 / 30 * 100000, 1e-3f);
  f.Consume(10);
  EXPECT_NEAR(f.fuel, 42 - 10 * rate * 0.001f, 1e-4f);
  // With a single sample the average equals that sample.
  EXPECT_NEAR(f.averageConsumption, f.consumption, 1e-4f);
  // Negative torque burns nothing, and a speed under 0.1 yields the fixed 99.9 instead of a
  // division by almost 0.
  f.Calc(-50, 400, 3000, 6000, 0.05f);
  EXPECT_EQ(f.rate, 0);
  EXPECT_FLOAT_EQ(f.consumption, 99.9f);
  // One second at this rate would take 1000000 kg, so the load must stop at 0.
  f.rate = 1e9f;
  f.Consume(1);
  EXPECT_EQ(f.fuel, 0);
  f.Refill();
  EXPECT_FLOAT_EQ(f.fuel, 42);
}

TEST(RBlinkerTest, LitForHalfOfA1001MillisecondPeriod) {
  RBlinker b;
  int lit = 0, dark = 0;
  // The lamp is read before each step, so the counts 0 ... 1000 are seen once each.
  for (int ms = 0; ms < 1001; ms++) {
    (b.IsLit() ? lit : dark)++;
    b.Update(1);
  }
  EXPECT_EQ(lit, 501);  // counts 0 ... 500
  EXPECT_EQ(dark, 500);
  EXPECT_EQ(b.count, 0);  // one period later it starts again
  // With onTime 0 Update returns before counting.
  b.onTime = 0;
  b.Update(10);
  EXPECT_EQ(b.count, 0);
}

}  // namespace
