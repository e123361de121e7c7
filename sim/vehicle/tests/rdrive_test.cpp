// The headless drive: the demo car dropped on a flat floor settles, pulls away through the
// gears to its top speed, brakes to a stop (with and without ABS), holds a steady circle, stays
// where it is parked and burns its fuel; a minute of driving stays finite and quiet, and its log
// has the expected shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drivetestutil.h"
#include "sim/vehicle/rdriveline.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rpacejka.h"
#include "sim/vehicle/rperlin2d.h"
#include "sim/vehicle/rsuspension.h"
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

// Pulling away at part throttle, the rear wheels on the open differential each sit on their
// tyre's low-speed deflection spring; a kick to one of them must die out, not grow into the
// two wheels turning in turn while the car creeps.
TEST_F(RDriveTest, RearWheelsPullAwayTogetherAfterAKick) {
  d.Run(1500);
  d.ShiftUp();
  d.controls.throttle = 0.6f;
  d.Run(200);
  RWheel* left = Car()->GetWheel(2);
  RWheel* right = Car()->GetWheel(3);
  left->SetSpin(left->GetSpin() + 2);
  d.Run(300);
  float apart = 0;
  for (int i = 0; i < 200; i++) {
    d.Step();
    apart = std::fmax(apart, std::fabs(left->GetSpin() - right->GetSpin()));
  }
  EXPECT_LT(apart, 0.2f);
  d.Run(2300);
  EXPECT_GT(d.Speed(), 4.0f);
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

// Ten minutes parked on the flat, on the brake or in first gear with the engine off: the tyres'
// deflections hold the car where it settled.
TEST(RDriveAloneTest, StaysWhereItIsParked) {
  TempDir dir;
  drivetest::CopyDemoCar();
  const char* noAssists = "dbg_car\n{\n  max_force=20000\n}\nini\n{\n  ff_damping=1\n}\n";
  for (int parking = 0; parking < 2; parking++) {
    SCOPED_TRACE(parking == 0 ? "on the brake" : "in gear, engine off");
    drivetest::Drive p;
    ASSERT_TRUE(p.Load(parking == 0 ? drivetest::kMainIni : noAssists));
    p.Run(1500);
    if (parking == 0) {
      p.controls.brakes = 1;
    } else {
      p.controls.clutch = 1;
      p.Run(200);
      p.ShiftUp();
      p.Run(300);
      p.controls.clutch = 0;  // the engine stalls against the standing car
      p.Run(3000);
      ASSERT_TRUE(p.car->GetEngine()->IsStalled());
      ASSERT_EQ(p.car->GetGearBox()->GetGear(), 2);
    }
    p.Run(60000);  // the deflections take up the tyres' own offsets
    const DVector3 start = p.car->GetBody()->position;
    float fastest = 0;
    for (int t = 0; t < 600000; t++) {
      p.Step();
      fastest = std::fmax(fastest, p.Speed());
    }
    EXPECT_LT((p.car->GetBody()->position - start).Length(), 0.0001f);
    EXPECT_LT(fastest, 0.001f);
  }
}

// From 100 km/h: locked wheels stop later than the best steady pedal, and with ABS the full
// pedal stops within 10 % of that best.
TEST(RDriveAloneTest, AbsStopsNearTheBestPedal) {
  TempDir dir;
  drivetest::CopyDemoCar();
  auto stop = [](bool abs, float pedal) {
    drivetest::Drive b;
    std::string ini = drivetest::kMainIni;
    if (abs) ini.replace(ini.find("auto_clutch=1"), 13, "auto_clutch=1\n  abs=1");
    EXPECT_TRUE(b.Load(ini));
    b.Run(1500);
    b.ShiftUp();
    b.controls.throttle = 1;
    while (b.Speed() < 100 / 3.6f)
      b.Step();
    b.controls.throttle = 0;
    b.controls.brakes = pedal;
    const DVector3 start = b.car->GetBody()->position;
    for (int t = 0; t < 10000 && b.Speed() > 0.05f; t++)
      b.Step();
    return (b.car->GetBody()->position - start).Length();
  };
  float best = 1e9f;
  for (float pedal = 0.6f; pedal < 1.01f; pedal += 0.05f)
    best = std::fmin(best, stop(false, pedal));
  const float locked = stop(false, 1);
  const float abs = stop(true, 1);
  // A road car on road tyres stops from 100 km/h in 33-40 m.
  EXPECT_GT(best, 30);
  EXPECT_LT(best, 40);
  EXPECT_GT(locked, 1.1f * best);
  EXPECT_LT(abs, 1.1f * best);
}

// At full throttle the tank empties at the rate the fuel model computes from the engine's
// torque and speed; once empty the engine gives only its braking torque and stalls.
TEST(RDriveAloneTest, BurnsItsFuelAndStopsWhenEmpty) {
  TempDir dir;
  drivetest::CopyDemoCar();
  cartest::MakeDirs("data/cars/tovik_r1/setup");
  TempDir::WriteFile("data/cars/tovik_r1/setup/dry.ini", "fuel\n{\n  max=0.1\n}\n");
  drivetest::Drive f;
  f.host.SetMainIni(drivetest::kMainIni);
  f.car = std::make_unique<RCar>("tovik_r1", 0u, &f.host);
  f.car->SetSetupName("dry");
  ASSERT_TRUE(f.car->Load());
  f.car->SetPosition(DVector3(0, drivetest::kTouchHeight + 0.005f, 0));
  const RFuelModel& fuel = f.car->GetFuel();
  EXPECT_NEAR(fuel.capacity, 0.1f * 0.7f, 1e-6);  // kg: the tank's litres at 0.7 kg/l
  f.Run(1500);
  f.ShiftUp();
  f.controls.throttle = 1;
  f.Run(1000);
  REngine* e = f.car->GetEngine();
  // The rate at this step, by hand from the car's fuel settings.
  const float before = fuel.fuel;
  f.Step();
  const float torque = e->GetTorque();
  const float rpm = e->GetRPM();
  ASSERT_GT(torque, 100);
  const float g = torque / (e->GetMaxTorque() - e->GetBrakingTorque(rpm));
  const float h = rpm / e->GetMaxRPM();
  const float rate = (1.82f * g * g - 2.81f * g + 2.04f) * 0.00005f * (0.58f * h + 0.76f) *
                     (torque * rpm / 60 * 2 * 3.1415927f);
  EXPECT_NEAR(fuel.rate, rate, 0.02f * rate);
  EXPECT_NEAR(before - fuel.fuel, rate * 1e-6f, 0.05f * rate * 1e-6f);
  // Grams a second: about 10 near full power, less low in the rev range.
  EXPECT_GT(rate, 0.3f);
  EXPECT_LT(rate, 15);
  int t = 0;
  while (fuel.fuel > 0 && t < 120000) {
    f.Step();
    t++;
  }
  ASSERT_EQ(fuel.fuel, 0);
  f.Step();
  EXPECT_LE(e->GetTorque(), 0);
  for (int i = 0; i < 30000 && !e->IsStalled(); i++) {
    f.controls.throttle = 1;
    f.controls.brakes = 1;
    f.Step();
  }
  EXPECT_TRUE(e->IsStalled());
}

// dbg_car.tustin_tire: the wheels' vertical motion comes from the tyre filter. The car still
// stands on its wheels, and wheel 0 reports its filter to the console, five lines a step.
TEST(RDriveAloneTest, TustinTyreFilterCarriesTheWheels) {
  TempDir dir;
  drivetest::CopyDemoCar();
  drivetest::Drive t;
  ASSERT_TRUE(t.Load("dbg_car\n{\n  max_force=20000\n  tustin_tire=1\n}\n"));
  static int lines;
  lines = 0;
  QDbgHandler prev = qmsg_set_handler([](const char*) { lines++; });
  t.Run(2000);
  qmsg_set_handler(prev);
  EXPECT_EQ(lines, 5 * 2000);
  const RSuspension* s = t.car->GetSuspension(0);
  EXPECT_TRUE(std::isfinite(t.Height()));
  EXPECT_GT(s->length, s->minLength);
  EXPECT_LT(s->length, s->restLength);  // pressed in by the filter's tyre compression
  EXPECT_NEAR(t.Height(), drivetest::kTouchHeight, 0.15f);
  EXPECT_LT(t.Speed(), 0.1f);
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

// The car evaluates its four tyres together; each wheel must end up with the very forces its
// own tyre model gives for the slips of the step, pulling away, cornering and braking.
TEST_F(RDriveTest, TheFourTyresTogetherGiveEachTyreItsOwnForces) {
  ASSERT_TRUE(Car()->EvaluatesTyresTogether());
  SettleAndEngage();
  int checked = 0;
  auto check = [&](const char* phase) {
    // A step's first half again, then each tyre's model on the inputs it was given.
    Car()->PreStep();
    for (int i = 0; i < 4; i++) {
      const RPacejka& got = *Car()->GetWheel(i)->GetPacejka();
      RPacejka own = got;
      own.Calculate();
      EXPECT_EQ(got.GetFx(), own.GetFx()) << phase << " wheel " << i;
      EXPECT_EQ(got.GetFy(), own.GetFy()) << phase << " wheel " << i;
      EXPECT_EQ(got.GetMz(), own.GetMz()) << phase << " wheel " << i;
      EXPECT_EQ(got.GetMaxFx(), own.GetMaxFx()) << phase << " wheel " << i;
      EXPECT_EQ(got.GetLateralStiffness(), own.GetLateralStiffness()) << phase << " wheel " << i;
      EXPECT_EQ(got.GetLongitudinalStiffness(), own.GetLongitudinalStiffness())
          << phase << " wheel " << i;
      // The wheel's force is the tyre's (the floor's grip factor is 1).
      EXPECT_EQ(Car()->GetWheel(i)->tyreForce.x, own.GetFy()) << phase << " wheel " << i;
      EXPECT_EQ(Car()->GetWheel(i)->tyreForce.z, own.GetFx()) << phase << " wheel " << i;
      if (std::fabs(own.GetFx()) > 50 && std::fabs(own.GetFy()) > 50) checked++;
    }
  };
  d.controls.throttle = 1;
  d.controls.steer = 0.3f;
  for (int i = 0; i < 2500; i++) {
    d.Step();
    if (i % 500 == 499) check("pulling away");
  }
  d.controls.throttle = 0;
  d.controls.brakes = 0.8f;
  for (int i = 0; i < 600; i++) {
    d.Step();
    if (i % 200 == 199) check("braking");
  }
  // Most samples had both slips at work.
  EXPECT_GT(checked, 12);
}

// A wheel with a spring tyre needs its tyre's results within its own step, so it evaluates its
// tyre itself; the car then evaluates the other three one by one, each with its own results.
TEST(RDriveAloneTest, ASpringTyreLeavesTheOtherTyresTheirOwnForces) {
  TempDir dir;
  drivetest::CopyDemoCar();
  const std::string ini = "data/cars/tovik_r1/car.ini";
  std::string text;
  {
    std::ifstream in(ini);
    std::stringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  const size_t at = text.find("wheel0\n{\n");
  ASSERT_NE(at, std::string::npos);
  text.insert(at + 9, "  tramond\n  {\n    enable=1\n  }\n");
  std::ofstream(ini) << text;
  drivetest::Drive d;
  ASSERT_TRUE(d.Load());
  ASSERT_NE(d.car->GetWheel(0)->GetSpringTyre(), nullptr);
  ASSERT_EQ(d.car->GetWheel(1)->GetSpringTyre(), nullptr);
  ASSERT_TRUE(d.car->EvaluatesTyresTogether());
  d.Run(1500);
  d.ShiftUp();
  d.controls.throttle = 0.6f;
  d.controls.steer = 0.2f;
  d.Run(1500);
  d.car->PreStep();
  for (int i = 0; i < 4; i++) {
    const RPacejka& got = *d.car->GetWheel(i)->GetPacejka();
    RPacejka own = got;
    own.Calculate();
    EXPECT_EQ(got.GetFx(), own.GetFx()) << "wheel " << i;
    EXPECT_EQ(got.GetFy(), own.GetFy()) << "wheel " << i;
    EXPECT_EQ(got.GetMz(), own.GetMz()) << "wheel " << i;
    if (i > 0) {
      EXPECT_EQ(d.car->GetWheel(i)->tyreForce.x, own.GetFy()) << "wheel " << i;
      EXPECT_EQ(d.car->GetWheel(i)->tyreForce.z, own.GetFx()) << "wheel " << i;
      EXPECT_GT(std::fabs(own.GetFy()), 10) << "wheel " << i;
    }
  }
  // The spring tyre's own contact carries wheel 0.
  EXPECT_EQ(d.car->GetWheel(0)->tyreForce.x, 0);
  EXPECT_EQ(d.car->GetWheel(0)->tyreForce.z, 0);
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

TEST_F(RDriveTest, RoadNoiseShakesTheWheelsOfADrivenCarOnly) {
  RPerlin2D noise(RPerlin2D::SIMPLEX);
  d.host.ground.surface.noise = &noise;
  d.host.ground.surface.bumpAmplitude = 0.005f;
  SettleAndEngage();
  float low = 1, high = -1;
  for (int i = 0; i < 3000; i++) {
    HoldSpeed(15);
    d.Step();
    const RWheel* w = Car()->GetWheel(0);
    // The bump fades in with speed: at the default noise factor 0.1 it is full above 33 m/s.
    const float fadeIn = std::fmin(1.0f, w->velocityTyre.Length() * 0.3f * 0.1f);
    const float expected = 0.005f * fadeIn * noise.Evaluate(w->contactWorld.x, w->contactWorld.z);
    low = std::fmin(low, w->bumpOffset);
    high = std::fmax(high, w->bumpOffset);
    if (d.Speed() > 10) {
      EXPECT_NEAR(w->bumpOffset, expected, 0.0002f) << i;
    }
  }
  EXPECT_LT(low, -0.0002f);
  EXPECT_GT(high, 0.0002f);
  EXPECT_TRUE(Finite(Car()->GetBody()->position));

  // Cars driven elsewhere ride without it.
  Car()->SetNetworkCar(true);
  d.Step();
  EXPECT_EQ(Car()->GetWheel(0)->bumpOffset, 0);
}
