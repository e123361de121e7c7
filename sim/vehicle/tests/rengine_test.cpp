// The engine: torque from its curve, idle throttle, stall and its corrections, the rev limiter,
// traction control with its hysteresis and the automatic clutch.
#include "sim/vehicle/rengine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cartestutil.h"
#include "sim/controls/rcontrol.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcurvefile.h"
#include "sim/vehicle/rdriveline.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rwheel.h"

namespace {

// A curve file of (rpm, y) pairs.
std::string Curve(std::initializer_list<std::pair<float, float>> points) {
  std::string s = "curve\n{\n  points=" + std::to_string(points.size()) + "\n";
  int i = 0;
  for (const auto& p : points)
    s += "  point" + std::to_string(i++) + "\n  {\n    x=" + std::to_string(p.first) +
         "\n    y=" + std::to_string(p.second) + "\n  }\n";
  return s + "}\n";
}

// An engine of no car loaded from the text of its group "engine".
struct Loaded {
  TempDir dir;
  cartest::Messages messages;
  REngine engine{nullptr};
  explicit Loaded(const std::string& body, const std::string& curve = "") {
    if (!curve.empty()) TempDir::WriteFile("torque.crv", curve);
    TempDir::WriteFile("e.ini", "engine\n{\n" + body + "}\n");
    QInfo info("e.ini");
    engine.Load(&info, "engine");
  }
};

const char* kFlat = "  curve_torque=torque.crv\n  max_torque=200\n  braking_offset=50\n";

TEST(REngineTest, TorqueFromTheCurve) {
  Loaded l("  curve_torque=torque.crv\n  max_torque=250\n  braking_coeff=0.6\n",
           Curve({{0, 0.4f}, {3000, 0.8f}, {6000, 0.6f}, {7000, 0}}));
  REngine& e = l.engine;
  // The key scales the curve: its peak of 0.8 makes 250 into 200 N.m (less the little that the
  // table's spacing misses of the peak).
  EXPECT_NEAR(e.GetMaxTorque(), 200, 1);
  EXPECT_FLOAT_EQ(e.GetPeakTorqueRPM(), 3000);
  struct {
    float rpm, drive, braking;
  } cases[] = {{3000, 200, -30}, {1500, 150, -15}, {6500, 75, -65}, {9000, 0, -90}};
  for (const auto& c : cases) {
    EXPECT_NEAR(e.GetDriveTorque(c.rpm), c.drive, 2) << c.rpm;
    EXPECT_NEAR(e.GetBrakingTorque(c.rpm), c.braking, 1e-3) << c.rpm;
  }
  EXPECT_EQ(l.messages.Count("torque curve"), 0);
  Loaded open("  curve_torque=torque.crv\n", Curve({{0, 0.5f}, {5000, 1}}));
  EXPECT_EQ(open.messages.Count("The torque curve needs to end at 0 torque (is now 1.00)"), 1);
  Loaded none("  braking_offset=10\n");
  EXPECT_EQ(
      none.messages.Count("No torque curve (torque.crv?) present; you really should have one"), 1);
  EXPECT_FLOAT_EQ(none.engine.GetDriveTorque(4000), 100);
  Loaded escape("  curve_torque=../../etc/torque.crv\n");
  EXPECT_EQ(escape.messages.Count("leaves the car folder"), 1);
}

TEST(REngineTest, CurveReading) {
  TempDir dir;
  QCurve empty;
  float x = 0;
  EXPECT_EQ(empty.GetValue(5), 0);
  EXPECT_FLOAT_EQ(empty.GetMaxY(&x), -9999999);
  EXPECT_FLOAT_EQ(x, -9999999);
  // Points come sorted whatever their order in the file; the ends hold outside them.
  TempDir::WriteFile("c.crv", Curve({{2000, 0.9f}, {0, 0.5f}, {1000, 0.9f}, {3000, 0}}));
  QCurve c;
  ASSERT_TRUE(RLoadCurveFile(&c, ".", "c.crv"));
  EXPECT_EQ(c.GetCount(), 4);
  struct {
    float x, y;
  } cases[] = {{-100, 0.5f}, {500, 0.7f}, {1500, 0.9f}, {2500, 0.45f}, {4000, 0}};
  for (const auto& k : cases)
    EXPECT_NEAR(c.GetValue(k.x), k.y, 1e-5) << k.x;
  EXPECT_FLOAT_EQ(c.GetMaxY(&x), 0.9f);
  EXPECT_FLOAT_EQ(x, 1000);  // the first of equal maxima
  // A point count beyond the limit is cut, not trusted.
  cartest::Messages m;
  TempDir::WriteFile("big.crv", "curve\n{\n  points=2000000000\n}\n");
  ASSERT_TRUE(RLoadCurveFile(&c, ".", "big.crv"));
  EXPECT_EQ(c.GetCount(), QCurve::kMaxLoadPoints);
  EXPECT_EQ(m.Count("QCurve: 2000000000 points in 'curve' (max=10000); cut"), 1);
  EXPECT_FALSE(RLoadCurveFile(&c, ".", "missing.crv"));
  EXPECT_FALSE(RLoadCurveFile(&c, ".", "/etc/passwd"));
  EXPECT_EQ(c.GetCount(), 0);
}

TEST(REngineTest, IdleThrottleBalancesDriveAndBraking) {
  Loaded l(kFlat, Curve({{0, 1}, {20000, 1}, {30000, 0}}));
  REngine& e = l.engine;
  // Idle: 200 N.m drive against 50 N.m braking.
  EXPECT_NEAR(e.GetIdleThrottle(), 0.2f, 1e-5);
  e.SetThrottle(1000);
  EXPECT_FLOAT_EQ(e.GetThrottle(), 1);
  e.SetThrottle(0);
  EXPECT_NEAR(e.GetThrottle(), 0.2f, 1e-5);
  e.SetThrottle(500);
  EXPECT_NEAR(e.GetThrottle(), 0.6f, 1e-5);
  Loaded quiet("  curve_torque=torque.crv\n", Curve({{0, 1}, {9000, 0}}));
  EXPECT_EQ(
      quiet.messages.Count("REngine: engine braking torque at rpm=1000 is 0; that's not realistic"),
      1);
}

TEST(REngineTest, StallSpeedCorrections) {
  struct {
    const char* keys;
    float stall;
    const char* message;
  } cases[] = {
      {"  stall_rpm=950\n  start_rpm=1200\n", 900,
       "[] Stall RPM (950.0) too close to idle RPM (1000.0), bad for idle throttling. Correcting "
       "to 900.0"},
      {"  stall_rpm=1200\n  start_rpm=1300\n", 900,
       "[] Stall RPM (1200.0) >= idle RPM (1000.0), so car will stall all the time; correcting "
       "stall_rpm"},
      {"  stall_rpm=600\n  start_rpm=600\n", 600,
       "[] Stall RPM (600.0) >= start RPM (600.0), so car may automagically start up"},
  };
  for (const auto& c : cases) {
    Loaded l(std::string(kFlat) + c.keys, Curve({{0, 1}, {9000, 0}}));
    EXPECT_FLOAT_EQ(l.engine.GetStallRPM(), c.stall) << c.keys;
    EXPECT_EQ(l.messages.Count(c.message), 1) << c.keys;
  }
  Loaded cyl(std::string(kFlat) + "  cylinders=0\n  stall_rpm=500\n  start_rpm=600\n");
  EXPECT_EQ(
      cyl.messages.Count("Car engine needs at least 1 cylinder (engine.cylinders in car.ini); "
                         "was set to 0, corrected to 4"),
      1);
  EXPECT_EQ(cyl.engine.GetCylinders(), 4);
}

TEST(REngineTest, StallsAndStarts) {
  Loaded l(std::string(kFlat) + "  stall_rpm=500\n  start_rpm=700\n  start_stalled=0\n",
           Curve({{0, 1}, {9000, 0}}));
  REngine& e = l.engine;
  EXPECT_FALSE(e.IsStalled());
  EXPECT_FLOAT_EQ(e.GetRPM(), 1000);
  e.SetRPM(450);
  e.Integrate();
  EXPECT_TRUE(e.IsStalled());
  // Stalled, the starter drives the engine until it reaches the start speed.
  e.SetRPM(100);
  e.CalcForces();
  EXPECT_FLOAT_EQ(e.GetTorque(), e.GetBrakingTorque(100));
  e.SetStarterControl(1);
  e.CalcForces();
  EXPECT_FLOAT_EQ(e.GetTorque(), e.GetBrakingTorque(100));  // starter_torque defaults to 0
  e.SetRPM(700);
  e.Integrate();
  EXPECT_FALSE(e.IsStalled());
  Loaded held(std::string(kFlat) +
              "  stall_rpm=500\n  start_rpm=700\n  enable_stall=0\n"
              "  starter_torque=80\n");
  EXPECT_TRUE(held.engine.IsStalled());  // start_stalled defaults to 1
  held.engine.SetStarterControl(1);
  held.engine.SetRPM(0);
  held.engine.CalcForces();
  EXPECT_FLOAT_EQ(held.engine.GetTorque(), 80 - 50);
  held.engine.SetRPM(800);
  held.engine.Integrate();
  EXPECT_FALSE(held.engine.IsStalled());
  held.engine.SetRPM(300);
  held.engine.Integrate();
  EXPECT_FALSE(held.engine.IsStalled());
  EXPECT_NEAR(held.engine.GetRPM(), 500, 1e-2);
}

TEST(REngineTest, RevLimiterCutsForFiftySteps) {
  Loaded l(std::string(kFlat) +
               "  max_rpm=6000\n  stall_rpm=500\n  start_rpm=700\n"
               "  start_stalled=0\n",
           Curve({{0, 1}, {9000, 0}}));
  REngine& e = l.engine;
  e.SetRPM(6100);
  e.Integrate();
  EXPECT_EQ(e.GetRevLimiterCount(), 50);
  for (int i = 0; i < 49; i++) {
    e.SetThrottle(1000);
    EXPECT_EQ(e.GetThrottle(), 0) << i;
    e.Integrate();
  }
  EXPECT_EQ(e.GetRevLimiterCount(), 1);
  e.Integrate();
  EXPECT_EQ(e.GetRevLimiterCount(), 0);
  e.SetThrottle(1000);
  EXPECT_EQ(e.GetThrottle(), 1);
  // Still over the limit: the next step cuts again.
  e.Integrate();
  EXPECT_EQ(e.GetRevLimiterCount(), 50);
}

TEST(REngineTest, RumbleFadesOutAtItsMaximumSpeed) {
  Loaded l(std::string(kFlat) +
               "  rumble_amplitude=100\n  rumble_maxrpm=6000\n"
               "  stall_rpm=500\n  start_rpm=700\n  start_stalled=0\n",
           Curve({{0, 1}, {9000, 0}}));
  REngine& e = l.engine;
  e.SetRPM(6000);
  e.CalcForces();
  EXPECT_EQ(e.GetRumbleForce(0).Length() + e.GetRumbleForce(1).Length(), 0);
  e.SetRPM(3000);
  float peak = 0;
  for (int i = 0; i < 40; i++) {
    e.CalcForces();
    peak = std::fmax(peak, e.GetRumbleForce(0).Length() + e.GetRumbleForce(1).Length());
    e.Integrate();
  }
  // (1 - 3000/6000) * 100: one firing cylinder on each side, pushing and pulling.
  EXPECT_NEAR(peak, 100, 1e-3);
}

class REngineCarTest : public testing::Test {
 protected:
  TempDir dir;
  cartest::TestHost host;
  std::unique_ptr<RCar> car;
  // `reverseKeys` go into the reverse gear's group (gear0).
  void Load(const std::string& extra, const std::string& mainIni = "",
            const std::string& reverseKeys = "") {
    host.SetMainIni(mainIni);
    cartest::WriteCar("default", cartest::kDefaultCar);
    TempDir::WriteFile("data/cars/c/torque.crv", "");
    std::string text = cartest::FourWheelCar(extra);
    if (!reverseKeys.empty()) text.insert(text.find("ratio=-3.5\n") + 11, reverseKeys);
    const size_t at = text.find("engine\n{\n");
    text.insert(at + 9,
                "  curve_torque=torque.crv\n  idle_rpm=1000\n  stall_rpm=500\n  start_rpm=700\n"
                "  start_stalled=0\n  braking_offset=20\n");
    cartest::WriteCar("c", text);
    TempDir::WriteFile("data/cars/c/torque.crv", Curve({{0, 0.5f}, {4000, 1}, {8000, 0}}));
    car = std::make_unique<RCar>("c", 0, &host);
    ASSERT_TRUE(car->Load());
  }
  void Spin(float front, float rear) {
    for (int i = 0; i < 4; i++)
      car->GetWheel(i)->SetSpin(i < 2 ? front : rear);
  }
};

TEST_F(REngineCarTest, TractionControlHysteresis) {
  Load(
      "traction_control\n{\n  enable=1\n  max_velocity_ratio=1.2\n  min_velocity_ratio=1.05\n"
      "  min_velocity=1\n}\n");
  REngine* e = car->GetEngine();
  car->SetVelocity(DVector3(0, 0, 10));
  car->CalcDerivedState();
  struct {
    float rear;
    bool cut;
  } steps[] = {{30, false},   {36, false},    {36.3f, true}, {33, true},
               {31.6f, true}, {31.4f, false}, {35, false},   {37, true}};
  for (const auto& s : steps) {
    Spin(30, s.rear);
    e->SetThrottle(1000);
    EXPECT_EQ(e->IsTractionControlActive(), s.cut) << s.rear;
    EXPECT_EQ(e->GetThrottle() == 0, s.cut) << s.rear;
  }
  // Below the minimum speed it never acts.
  car->SetVelocity(DVector3(0, 0, 0.5f));
  car->CalcDerivedState();
  Spin(30, 60);
  e->SetThrottle(1000);
  EXPECT_FALSE(e->IsTractionControlActive());
}

TEST_F(REngineCarTest, AutomaticClutchBelowTheTargetSpeed) {
  Load("", "assist\n{\n  auto_clutch=1\n}\n");
  ASSERT_TRUE(car->GetFlags() & RCar::AUTO_CLUTCH);
  REngine* e = car->GetEngine();
  RDriveLine* dl = car->GetDriveLine();
  EXPECT_FLOAT_EQ(e->GetPeakTorqueRPM(), 4000);
  struct {
    float rpm;
    int throttle;
    float driverClutch;
    bool engaged;
    float application;
  } cases[] = {
      {1000, 1000, 0, true, 1},      // target 4000 rpm at full throttle
      {2500, 1000, 0, true, 0.5f},   // halfway to it
      {4100, 1000, 0, false, 0},     // above it: released to the driver
      {1400, 0, 0, false, 0},        // no pedal: the target is near idle (idle throttle 0.1)
      {2500, 1000, 0.8f, false, 0},  // the driver presses harder than the actuator would
  };
  for (const auto& c : cases) {
    RCarControls controls;
    controls.throttle = static_cast<float>(c.throttle) * 0.001f;
    controls.clutch = c.driverClutch;
    car->SetControls(controls);
    e->SetRPM(c.rpm);
    e->Integrate();
    EXPECT_EQ(dl->IsAutoClutch(), c.engaged) << c.rpm;
    if (c.engaged) {
      EXPECT_NEAR(dl->GetClutchApplication(), c.application, 1e-3) << c.rpm;
    }
  }
}

// Each gear's engine map shapes the pedal; the default map of 1 leaves it as it is, and neutral
// has no map. Every pedal step, to the bit.
TEST_F(REngineCarTest, EngineMapsShapeThePedalPerGear) {
  Load("", "", "    engine_map=0.5\n");
  REngine* e = car->GetEngine();
  RGearBox* box = car->GetGearBox();
  const float idle = e->GetIdleThrottle();
  ASSERT_GT(idle, 0);
  const float range = 1 - idle;
  const struct {
    int gear;
    float map;  // 0: no map
  } gears[] = {{0, 0}, {1, 0.5f}, {2, 1}};
  for (const auto& g : gears) {
    box->SetGear(g.gear);
    for (int t = 0; t <= 1000; t++) {
      e->SetThrottle(t);
      float x = static_cast<float>(t) * 0.001f;
      if (g.map != 0) x = RControl::ApplyLinearity(x, g.map);
      float want = range * x + idle;
      want = want < 0 ? 0.0f : want > 1 ? 1.0f : want;
      ASSERT_EQ(e->GetThrottle(), want) << "gear " << g.gear << " pedal " << t;
    }
  }
}

}  // namespace

namespace {

// A torque no engine has is refused with the key named; a crank speed so large that no
// subtraction of a turn changes the angle, or one that is no number, does not stop the step.
TEST(REngineTest, HugeTorqueIsRefusedAndHugeSpeedsDoNotHang) {
  const struct {
    const char* value;
    const char* message;
  } cases[] = {{"1e20", "'engine.max_torque' (1e+20) is outside 0..100000; using 340"},
               {"1e12", "'engine.max_torque' (1e+12) is outside 0..100000; using 340"},
               {"inf", "'engine.max_torque' (inf) is not a finite number; using 340"},
               {"-5", "'engine.max_torque' (-5) is outside 0..100000; using 340"}};
  for (const auto& c : cases) {
    Loaded l(std::string("  curve_torque=torque.crv\n  max_torque=") + c.value + "\n",
             Curve({{0, 1}, {9000, 0}}));
    EXPECT_EQ(l.messages.Count(c.message), 1) << c.value;
    EXPECT_NEAR(l.engine.GetMaxTorque(), 340, 1) << c.value;
  }
  Loaded l(std::string(kFlat) + "  rumble_amplitude=1\n  start_stalled=0\n",
           Curve({{0, 1}, {9000, 0}}));
  for (float v : {1e20f, 3e38f, std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN(), 100.0f}) {
    l.engine.SetRotationalVelocity(v);
    l.engine.Integrate();
    l.engine.CalcForces();
  }
  EXPECT_TRUE(std::isfinite(l.engine.GetTorque()));
  // Every cylinder is visited each step: a count no engine has is refused.
  Loaded cylinders(std::string(kFlat) + "  cylinders=2000000000\n", Curve({{0, 1}, {9000, 0}}));
  EXPECT_EQ(cylinders.messages.Count("Car engine has 2000000000 cylinders"), 1);
  EXPECT_EQ(cylinders.engine.GetCylinders(), 4);
}

}  // namespace
