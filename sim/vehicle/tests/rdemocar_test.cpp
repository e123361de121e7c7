// The demo car of the data folder loads cleanly, with the road set-up and the track set-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cartestutil.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rpacejka.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"
#include "testsupport/warningcapture.h"

namespace {

class RDemoCarTest : public testing::Test {
 protected:
  TempDir dir;
  cartest::TestHost host;
  void SetUp() override {
    namespace fs = std::filesystem;
    const fs::path cars = fs::path(TOVIK_SOURCE_DIR) / "data" / "cars";
    fs::create_directories("data/cars");
    fs::copy(cars / "default", "data/cars/default", fs::copy_options::recursive);
    fs::copy(cars / "tovik_r1", "data/cars/tovik_r1", fs::copy_options::recursive);
    host.SetMainIni("dbg_car\n{\n  max_force=20000\n}\nini\n{\n  ff_damping=0.05\n}\n");
  }
};

TEST_F(RDemoCarTest, LoadsCleanly) {
  // The main ini of the race and the benchmarks.
  host.SetMainIni("dbg_car\n{\n  max_force=20000\n}\nini\n{\n  ff_damping=1\n}\n");
  WarningCapture w;
  RCar car("tovik_r1", 0, &host);
  ASSERT_TRUE(car.Load());
  EXPECT_EQ(w.Total(), 0) << w.All();
  EXPECT_FLOAT_EQ(car.GetFFFilter().damping, 1);
  EXPECT_STREQ(car.GetCarName(), "Tovik R1");
  EXPECT_FLOAT_EQ(car.GetMass(), 780 + 120 + 4 * 18);
  EXPECT_NEAR(car.GetWheelBase(), 2.30f, 1e-5);
  // A little more than half of the weight on the rear axle.
  const float total = car.GetStaticLoadFront() + car.GetStaticLoadRear();
  EXPECT_NEAR(total, car.GetMass() * 9.80665f, 0.5);
  EXPECT_GT(car.GetStaticLoadRear() / total, 0.52f);
  EXPECT_LT(car.GetStaticLoadRear() / total, 0.58f);
  EXPECT_EQ(car.GetWheel(0)->GetPacejka()->GetModel(), 1);
  EXPECT_FLOAT_EQ(car.GetWheel(3)->GetPacejka()->pky1, -14.95f);
  EXPECT_TRUE(car.GetWheel(2)->IsPowered());
  EXPECT_FALSE(car.GetWheel(0)->IsPowered());
  EXPECT_FLOAT_EQ(car.GetSuspension(0)->k, 32000);
  // Grip estimates from the tyre's friction coefficients.
  EXPECT_NEAR(car.GetMaxLatGrip(), 9.80665f * -0.990f * 0.8f, 1e-3);
}

TEST_F(RDemoCarTest, ForceFeedbackDamping) {
  struct {
    const char* ini;
    float damping;
    int warnings;
  } cases[] = {
      {"ini\n{\n  ff_damping=0.05\n}\n", 0.05f, 0},
      {"ini\n{\n  ff_damping=0\n}\n", 1, 1},
      {"", 1, 1},  // the key's default is 0, which the filter refuses
  };
  for (const auto& c : cases) {
    host.SetMainIni(c.ini);
    WarningCapture w;
    RCar car("tovik_r1", 0, &host);
    ASSERT_TRUE(car.Load());
    EXPECT_FLOAT_EQ(car.GetFFFilter().damping, c.damping) << c.ini;
    EXPECT_EQ(w.Count("RFilter; can't use 0 damping; forcing to 1"), c.warnings) << c.ini;
    EXPECT_EQ(w.Total(), c.warnings) << w.All();
  }
  // A lone car without a main ini gets the same default.
  WarningCapture w;
  RCar lone("tovik_r1", 0);
  EXPECT_EQ(w.Count("RFilter; can't use 0 damping; forcing to 1"), 1) << w.All();
}

// Camber thrust pushes the way the top of the tyre leans: positive camber leans it to the
// car's right, so the lateral force falls; the aligning moment rises, as the load-time check
// expects of both.
TEST_F(RDemoCarTest, CamberThrustFollowsTheLean) {
  RCar car("tovik_r1", 0, &host);
  ASSERT_TRUE(car.Load());
  RPacejka p = *car.GetWheel(0)->GetPacejka();
  auto at = [&](float camberDeg) {
    p.SetInputs(4.0f, 0, 0, camberDeg);
    p.Calculate();
    return std::make_pair(p.GetFy(), p.GetMz());
  };
  const auto [fy0, mz0] = at(0);
  const auto [fy2, mz2] = at(2);
  const auto [fyN, mzN] = at(-2);
  EXPECT_LT(fy2, fy0 - 100);
  EXPECT_GT(fyN, fy0 + 100);
  EXPECT_GT(mz2, mz0);
  EXPECT_LT(mzN, mz0);
}

TEST_F(RDemoCarTest, TrackSetupLaysOverTheCar) {
  RCar car("tovik_r1", 0, &host);
  car.SetSetupName("track.ini");
  ASSERT_TRUE(car.Load());
  EXPECT_FLOAT_EQ(car.GetSuspension(0)->k, 38000);
  EXPECT_FLOAT_EQ(car.GetSuspension(3)->k, 45000);
  EXPECT_FLOAT_EQ(car.GetSuspension(3)->restLength, 0.30f);
  EXPECT_FLOAT_EQ(car.GetWheel(2)->maxBraking, 850);
  EXPECT_FLOAT_EQ(car.GetWheel(0)->maxBraking, 1400);
}

TEST_F(RDemoCarTest, TyresGiveSensibleForcesOnTheGround) {
  RCar car("tovik_r1", 0, &host);
  ASSERT_TRUE(car.Load());
  // Resting at the static tyre deflection of the front axle; sliding sideways at 2 m/s while
  // rolling forward at 20 m/s.
  car.SetPosition(DVector3(0, 0.30f + 0.313f - 0.012f, 0));
  car.SetVelocity(DVector3(2, 0, 20));
  RWheel* w = car.GetWheel(0);
  w->SetSpin(20 / 0.313f);
  for (int i = 0; i < 500; i++)
    w->PreStep();
  EXPECT_NEAR(w->GetLoad(), 0.012f * 200000, 1);
  // The lateral force opposes the slide and stays below the friction limit.
  EXPECT_LT(w->tyreForce.x, -0.5f * w->GetLoad());
  EXPECT_GT(w->tyreForce.x, -1.3f * w->GetLoad());
}

}  // namespace
