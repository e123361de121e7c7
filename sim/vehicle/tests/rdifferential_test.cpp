// The differential: type names, the Salisbury ratios, the solve of the free, locked and viscous
// types, the limited-slip lock and the brake lock with its release order.
#include "sim/vehicle/rdifferential.h"

#include <gtest/gtest.h>

#include <string>

#include "cartestutil.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rwheel.h"

namespace {

struct Rig {
  REngine engine{nullptr};
  RWheel w0{nullptr}, w1{nullptr};
  RDifferential diff{nullptr};
  Rig() {
    diff.SetEngine(&engine);
    diff.SetWheel(0, &w0);
    diff.SetWheel(1, &w1);
    w0.SetInertia(1);
    w1.SetInertia(1);
  }
  void Wheels(float road0, float brake0, float road1, float brake1) {
    w0.roadTorque = road0;
    w0.brakeTorque = brake0;
    w1.roadTorque = road1;
    w1.brakeTorque = brake1;
  }
};

TEST(RDifferentialTest, TypeNames) {
  struct {
    int type;
    float power, coast;
    const char* name;
  } cases[] = {{0, 0, 0, "Free"},        {1, 0, 0, "Viscous"},
               {2, 0, 0, "Salisbury"},   {4, 0, 0, "Locked"},
               {3, 2, 0, "LSD 1-way"},   {3, 2, 2, "LSD 2-way"},
               {3, 2, 1, "LSD 1.5-way"}, {7, 0, 0, "<unknown_diff_type>"}};
  for (const auto& c : cases) {
    RDifferential d(nullptr);
    d.SetType(c.type);
    d.SetRatios(c.power, c.coast);
    EXPECT_STREQ(d.GetTypeName(), c.name) << c.type;
  }
}

TEST(RDifferentialTest, LoadsTheTypesKeys) {
  TempDir dir;
  TempDir::WriteFile("d.ini",
                     "sal\n{\n  type=2\n  ratio=3.9\n  preload=40\n}\n"
                     "lsd\n{\n  type=3\n  ratio=3.5\n  power_ratio=2\n  coast_ratio=1\n  "
                     "locking_coeff=9\n}\n"
                     "old\n{\n}\ngearbox\n{\n  end_ratio=4.1\n}\n");
  QInfo info("d.ini");
  RDifferential sal(nullptr), lsd(nullptr), old(nullptr);
  sal.Load(&info, "sal");
  EXPECT_FLOAT_EQ(sal.GetRatio(), 3.9f);
  EXPECT_NEAR(sal.GetPowerRatio(), 0.5f, 1e-5);    // cos 60 deg, one plate, factor 1
  EXPECT_NEAR(sal.GetCoastRatio(), 0.866f, 1e-3);  // cos 30 deg
  EXPECT_EQ(sal.GetOutputWheelIndex(0), 2);
  EXPECT_EQ(sal.GetOutputWheelIndex(1), 3);
  lsd.Load(&info, "lsd");
  EXPECT_STREQ(lsd.GetTypeName(), "LSD 1.5-way");
  cartest::Messages m;
  old.Load(&info, "old");
  EXPECT_EQ(m.Count("No differential ratio in car.ini; using gearbox.end_ratio instead"), 1);
  EXPECT_EQ(m.Count("(this is obsolete; use differential.diff<x>.ratio from now on)"), 1);
  EXPECT_FLOAT_EQ(old.GetRatio(), 4.1f);
}

TEST(RDifferentialTest, FreeAndLockedSolve) {
  Rig r;
  r.Wheels(-30, -5, -30, -5);
  r.diff.Solve(400, 2);
  EXPECT_FLOAT_EQ(r.diff.GetRelativeAcceleration(), 0);
  EXPECT_FLOAT_EQ(r.diff.GetInputAcceleration(), (400 - 35 - 35) / (2 + 2.0f));
  EXPECT_FLOAT_EQ(r.diff.GetOutputAcceleration(0), r.diff.GetOutputAcceleration(1));
  // Unequal road torques: the free differential lets the lighter side run ahead.
  r.Wheels(-100, 0, -20, 0);
  r.diff.Solve(400, 2);
  EXPECT_FLOAT_EQ(r.diff.GetRelativeAcceleration(), (-20 + 100) / 2.0f);
  EXPECT_GT(r.diff.GetOutputAcceleration(1), r.diff.GetOutputAcceleration(0));
  r.diff.SetType(RDifferential::LOCKED);
  r.diff.Solve(400, 2);
  EXPECT_FLOAT_EQ(r.diff.GetRelativeAcceleration(), 0);
  // Clamped to 200 rad/s^2.
  r.Wheels(0, 0, 0, 0);
  r.diff.Solve(5000, 1);
  EXPECT_FLOAT_EQ(r.diff.GetInputAcceleration(), 200);
  // Without its input (the engine) nothing is solved.
  RDifferential lone(nullptr);
  lone.Solve(400, 2);
  EXPECT_EQ(lone.GetInputAcceleration(), 0);
}

TEST(RDifferentialTest, ViscousLockingAndOvershootLimit) {
  Rig r;
  r.diff.SetType(RDifferential::VISCOUS);
  r.diff.SetLockingCoeff(10);
  r.w0.SetRotationalVelocity(20);
  r.w1.SetRotationalVelocity(20.5f);
  r.Wheels(0, 0, 0, 0);
  r.diff.Solve(0, 1);
  EXPECT_FLOAT_EQ(r.diff.GetLockingTorque(), -5);
  EXPECT_FLOAT_EQ(r.diff.GetRelativeAcceleration(), -5 / 2.0f);
  // A coupling strong enough to reverse the 0.5 rad/s difference within one step only closes it.
  r.diff.SetLockingCoeff(2000);
  r.diff.Solve(0, 1);
  EXPECT_FLOAT_EQ(r.diff.GetRelativeAcceleration(), -250);
  EXPECT_FLOAT_EQ(r.diff.GetOutputAcceleration(0), 200);  // the outputs are clamped
  EXPECT_FLOAT_EQ(r.diff.GetOutputAcceleration(1), -200);
}

TEST(RDifferentialTest, LimitedSlipLocksWhenTheOutputsWouldCross) {
  Rig r;
  r.diff.SetType(RDifferential::LSD);
  r.diff.SetRatios(2, 2);
  r.diff.SetPreload(10);
  r.w0.SetRotationalVelocity(20);
  r.w1.SetRotationalVelocity(20.001f);
  r.Wheels(-50, 0, -50, 0);
  r.diff.Solve(100, 1);
  // The slower side gets the bias torque: |-50| * 2.
  EXPECT_FLOAT_EQ(r.diff.GetLockingTorque(), -100);
  EXPECT_TRUE(r.diff.IsLsdLocked());
  // Locked, it passes the torque difference; a difference beyond the preload with a ratio
  // beyond the bias opens it.
  r.Wheels(-10, 0, -100, 0);
  r.diff.Solve(100, 1);
  EXPECT_FLOAT_EQ(r.diff.GetLockingTorque(), 90);
  EXPECT_FALSE(r.diff.IsLsdLocked());
}

TEST(RDifferentialTest, BrakeLockAndItsReleaseOrder) {
  struct {
    float brake0, brake1;
    int after;
  } cases[] = {
      {-1000, -1000, 3},  // both brakes hold 250 N.m each
      {-100, -1000, 2},   // output 0 is let go first
      {-1000, -100, 1},
      {-100, -100, 0},
  };
  for (const auto& c : cases) {
    Rig r;
    r.Wheels(0, c.brake0, 0, c.brake1);
    r.diff.SetBrakeLocked(0);
    r.diff.SetBrakeLocked(1);
    r.diff.Solve(-500, 1);
    EXPECT_EQ(r.diff.GetBrakeLocked(), c.after) << c.brake0 << " " << c.brake1;
  }
  // One output held: the other side carries on.
  Rig r;
  r.Wheels(-20, -1000, -20, 0);
  r.diff.SetBrakeLocked(0);
  r.diff.Solve(100, 1);
  EXPECT_TRUE(r.diff.IsBrakeLocked(0));
  EXPECT_FALSE(r.diff.IsBrakeLocked(1));
  EXPECT_GT(r.diff.GetOutputAcceleration(1), 0);
}

}  // namespace
