// The headless drive: the demo car dropped on a flat floor settles, pulls away through the
// gears to its top speed, brakes to a stop and holds a steady circle; a minute of driving stays
// finite and quiet, and its log has the expected shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drivetestutil.h"
#include "sim/vehicle/rdriveline.h"
#include "sim/vehicle/rwheel.h"

namespace {

class RDriveTest : public testing::Test {
 protected:
  TempDir dir;
  drivetest::Drive d;
  void SetUp() override {
    drivetest::CopyDemoCar();
    ASSERT_TRUE(d.Load());
  }
  RCar* Car() { return d.car.get(); }
  // Drops the car and lets it settle, then engages first gear.
  void SettleAndEngage() {
    d.Run(1500);
    d.ShiftUp();
    d.Run(300);
  }
  // A simple speed holder on the throttle and brake.
  void HoldSpeed(float target) {
    const float e = target - d.Speed();
    d.controls.throttle = e > 0 ? std::fmin(1.0f, 0.25f + 0.3f * e) : 0.0f;
    d.controls.brakes = e < -1 ? std::fmin(1.0f, -0.2f * e) : 0.0f;
  }
};

bool Finite(const DVector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST_F(RDriveTest, SettlesOnTheFloor) {
  d.Run(2000);
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 1000; i++) {
    d.Step();
    lo = std::fmin(lo, d.Height());
    hi = std::fmax(hi, d.Height());
  }
  EXPECT_LT(hi - lo, 0.001f);
  // Resting on its springs: about 6 cm of spring and 1 cm of tyre deflection.
  EXPECT_NEAR(lo, drivetest::kTouchHeight - 0.075f, 0.02f);
  EXPECT_LT(d.Speed(), 0.01f);
  EXPECT_FALSE(Car()->GetEngine()->IsStalled());
  EXPECT_NEAR(Car()->GetEngine()->GetRPM(), 900, 5);
}

TEST_F(RDriveTest, PullsAwayShiftsUpAndReachesItsTopSpeed) {
  d.Run(1500);
  d.ShiftUp();
  EXPECT_EQ(Car()->GetGearBox()->GetTargetGear(), 2);
  d.controls.throttle = 1;
  std::vector<int> gears;
  float time100 = 0;
  for (int t = 0; t < 45000; t++) {
    d.Step();
    const int g = Car()->GetGearBox()->GetGear();
    if (g != 0 && (gears.empty() || gears.back() != g)) gears.push_back(g);
    if (time100 == 0 && d.Speed() > 100 / 3.6f) time100 = static_cast<float>(t) * 0.001f;
    EXPECT_LT(Car()->GetEngine()->GetRPM(), 7400) << t;
  }
  // Every forward gear in turn, never back down under full throttle.
  EXPECT_EQ(gears, (std::vector<int>{2, 3, 4, 5, 6, 7}));
  // A light roadster of 150 kW: 0-100 km/h in 5-9 s, about 230 km/h flat out.
  EXPECT_GT(time100, 5.0f);
  EXPECT_LT(time100, 9.0f);
  EXPECT_GT(d.Speed(), 58.0f);
  EXPECT_LT(d.Speed(), 72.0f);
  EXPECT_EQ(Car()->GetGearBox()->GetGear(), 7);
}

// Controls that only arrive after the car has settled find the engine idling.
TEST_F(RDriveTest, PullsAwayAfterStandingWithoutControls) {
  for (int i = 0; i < 1500; i++)
    d.StepWithoutControls();
  EXPECT_FALSE(Car()->GetEngine()->IsStalled());
  EXPECT_NEAR(Car()->GetEngine()->GetRPM(), 900, 5);
  d.ShiftUp();
  d.controls.throttle = 1;
  d.Run(3000);
  EXPECT_GT(d.Speed(), 8);
}

// Stalled against the brakes and declutched, the engine spins down to rest and stays there
// (its braking never turns it backwards) until the starter brings it back.
TEST_F(RDriveTest, AStalledEngineRestsUntilTheStarter) {
  ASSERT_TRUE(d.Load("dbg_car\n{\n  max_force=20000\n}\n"));
  REngine* e = Car()->GetEngine();
  d.controls.brakes = 1;
  d.Run(500);
  d.ShiftUp();
  d.Run(500);
  ASSERT_TRUE(e->IsStalled());
  d.controls.clutch = 1;
  d.Run(300);
  float lowest = 1e9f;
  for (int i = 0; i < 3000; i++) {
    d.Step();
    lowest = std::fmin(lowest, e->GetRPM());
  }
  EXPECT_TRUE(e->IsStalled());
  EXPECT_GE(lowest, 0);
  EXPECT_EQ(e->GetRPM(), 0);
  e->SetStarterControl(1);
  int t = 0;
  while (e->IsStalled() && t < 2000) {
    d.Step();
    t++;
  }
  EXPECT_FALSE(e->IsStalled());
  e->SetStarterControl(0);
  const float started = e->GetRPM();
  d.Run(2000);
  // The idle throttle carries it on towards idle.
  EXPECT_FALSE(e->IsStalled());
  EXPECT_GT(e->GetRPM(), started);
  EXPECT_LT(e->GetRPM(), 900);
}

TEST_F(RDriveTest, BrakesToAStop) {
  SettleAndEngage();
  d.controls.throttle = 1;
  while (d.Speed() < 30)
    d.Step();
  d.controls.throttle = 0;
  d.controls.brakes = 1;
  const DVector3 start = Car()->GetBody()->position;
  int t = 0;
  while (d.Speed() > 0.05f && t < 10000) {
    d.Step();
    t++;
  }
  const float distance = (Car()->GetBody()->position - start).Length();
  // Near the tyres' grip: under 1.3 g, over 0.6 g.
  EXPECT_GT(distance, 30.0f * 30.0f / (2 * 1.3f * 9.81f));
  EXPECT_LT(distance, 30.0f * 30.0f / (2 * 0.6f * 9.81f));
  d.Run(2000);
  EXPECT_LT(d.Speed(), 0.05f);
  // The automatic clutch lets the engine idle at the stop.
  EXPECT_FALSE(Car()->GetEngine()->IsStalled());
  EXPECT_GT(Car()->GetEngine()->GetRPM(), 700);
  // Straight ahead while braking.
  EXPECT_LT(std::fabs(Car()->GetBody()->position.x - start.x), 0.5f);
}

TEST_F(RDriveTest, HoldsASteadyCircle) {
  SettleAndEngage();
  d.controls.steer = 0.2f;
  auto window = [&](float* radius, float* yawRate) {
    float r = 0, w = 0;
    for (int i = 0; i < 2500; i++) {
      HoldSpeed(12);
      d.Step();
      w += Car()->GetBody()->angularVelocity.y;
      r += d.Speed() / std::fabs(Car()->GetBody()->angularVelocity.y);
    }
    *radius = r / 2500;
    *yawRate = w / 2500;
  };
  for (int i = 0; i < 15000; i++) {
    HoldSpeed(12);
    d.Step();
  }
  float r1, w1, r2, w2;
  window(&r1, &w1);
  window(&r2, &w2);
  EXPECT_NEAR(d.Speed(), 12, 0.5f);
  // A left-hand circle of about wheelbase / steering angle, held within 2 %.
  EXPECT_GT(w1, 0);
  EXPECT_GT(r1, 25.0f);
  EXPECT_LT(r1, 60.0f);
  EXPECT_NEAR(r2, r1, 0.02f * r1);
  EXPECT_NEAR(w2, w1, 0.02f * w1);
  EXPECT_LT(std::fabs(Car()->GetBody()->position.y - drivetest::kTouchHeight), 0.2f);
}

TEST_F(RDriveTest, AMinuteOfDrivingIsFiniteQuietAndLogged) {
  cartest::Messages m;
  FILE* log = std::fopen("drive.log", "w");
  ASSERT_NE(log, nullptr);
  std::fprintf(log, "time_ms speed_ms rpm gear\n");
  bool finite = true;
  for (int t = 0; t < 60000; t++) {
    if (t == 1500) d.ShiftUp();
    if (t == 2000) d.controls.throttle = 1;
    if (t == 20000) {
      d.controls.throttle = 0;
      d.controls.brakes = 1;
    }
    if (t == 30000) {
      d.controls.brakes = 0;
      d.controls.steer = -0.3f;
    }
    if (t >= 30000) HoldSpeed(t < 45000 ? 10.0f : 15.0f);
    d.Step();
    const RBody* b = Car()->GetBody();
    finite = finite && Finite(b->position) && Finite(b->velocity) && Finite(b->angularVelocity) &&
             std::isfinite(Car()->GetEngine()->GetRPM());
    for (int i = 0; i < Car()->GetWheelCount(); i++)
      finite = finite && std::isfinite(Car()->GetWheel(i)->GetSpin()) &&
               std::isfinite(Car()->GetWheel(i)->GetLoad());
    if (t % 100 == 99)
      std::fprintf(log, "%d %.3f %.1f %d\n", t + 1, static_cast<double>(d.Speed()),
                   static_cast<double>(Car()->GetEngine()->GetRPM()),
                   Car()->GetGearBox()->GetGearNumber());
  }
  std::fclose(log);
  EXPECT_TRUE(finite);
  EXPECT_TRUE(m.lines.empty()) << (m.lines.empty() ? "" : m.lines[0]);

  std::ifstream in("drive.log");
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "time_ms speed_ms rpm gear");
  int rows = 0, lastTime = 0, maxGear = 0;
  float maxSpeed = 0;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    int time = 0, gear = 0;
    float speed = -1, rpm = -1;
    std::string extra;
    ASSERT_TRUE(row >> time >> speed >> rpm >> gear) << line;
    EXPECT_FALSE(row >> extra) << line;
    EXPECT_EQ(time, lastTime + 100);
    EXPECT_GE(speed, 0);
    EXPECT_GT(rpm, 400);
    EXPECT_GE(gear, 0);
    EXPECT_LE(gear, 6);
    lastTime = time;
    maxSpeed = std::fmax(maxSpeed, speed);
    if (gear > maxGear) maxGear = gear;
    rows++;
  }
  EXPECT_EQ(rows, 600);
  EXPECT_GT(maxSpeed, 45);
  EXPECT_GE(maxGear, 5);
}

}  // namespace
