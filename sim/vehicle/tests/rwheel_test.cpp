// One wheel of a loaded car on a flat test ground: contact and load, relaxed slips, the
// friction circle, braking and the spin's integration.
#include "sim/vehicle/rwheel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "cartestutil.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rdriveline.h"
#include "sim/vehicle/rspringtyre.h"
#include "sim/vehicle/rsuspension.h"

using cartest::Messages;

namespace {

class RWheelTest : public testing::Test {
 protected:
  TempDir dir;
  cartest::TestHost host;
  std::unique_ptr<RCar> car;

  void SetUp() override { cartest::WriteCar("default", cartest::kDefaultCar); }

  // A loaded four-wheel car with its contact points 2 cm into the ground.
  RCar* MakeCar(const std::string& mainIni, const std::string& extra = "") {
    host.SetMainIni(mainIni);
    cartest::WriteCar("w", cartest::FourWheelCar(extra));
    car = std::make_unique<RCar>("w", 0, &host);
    EXPECT_TRUE(car->Load());
    car->SetPosition(DVector3(0, 0.58f, 0));
    return car.get();
  }
  RWheel* Wheel(int i) { return car->GetWheel(i); }
};

TEST_F(RWheelTest, LoadFromTheTyreSpring) {
  const struct {
    const char* mainIni;
    float bodyY, load;
    bool contact;
  } cases[] = {
      {"dbg_car\n{\n  max_force=10000\n}\n", 0.58f, 2800, true},
      {"", 0.58f, 0, true},  // max_force defaults to 0
      {"dbg_car\n{\n  max_force=2000\n}\n", 0.58f, 2000, true},
      {"dbg_car\n{\n  max_force=10000\n}\n", 0.61f, 0, false},
      {"dbg_car\n{\n  max_force=10000\n  max_tire_penetration=0.01\n}\n", 0.58f, 1400, true},
      {"dbg_car\n{\n  max_force=10000\n  wheel_road=0\n}\n", 0.58f, 0, false},
  };
  for (const auto& c : cases) {
    MakeCar(c.mainIni);
    car->SetPosition(DVector3(0, c.bodyY, 0));
    Wheel(0)->PreStep();
    EXPECT_NEAR(Wheel(0)->GetLoad(), c.load, 0.05) << c.mainIni << c.bodyY;
    EXPECT_EQ(Wheel(0)->IsInContact(), c.contact) << c.mainIni << c.bodyY;
  }
  // The ray finds the ground from 1 m above the contact point down to 1 m below it.
  MakeCar("dbg_car\n{\n  max_force=10000\n}\n");
  Wheel(0)->PreStep();
  EXPECT_NEAR(Wheel(0)->GetPenetration(), -0.02f, 1e-5);
  EXPECT_NEAR(Wheel(0)->GetSurface().point.y, 0, 1e-6);
  host.ground.height = -5;
  Wheel(0)->PreStep();
  EXPECT_EQ(Wheel(0)->GetSurface().surface, nullptr);
  EXPECT_GE(Wheel(0)->GetPenetration(), 0.99f);
  EXPECT_EQ(Wheel(0)->GetLoad(), 0);
}

TEST_F(RWheelTest, TyreDampingOpposesCompression) {
  MakeCar("dbg_car\n{\n  max_force=100000\n}\n", "");
  Wheel(0)->tireDamping = 1000;
  car->SetPosition(DVector3(0, 0.59f, 0));
  Wheel(0)->PreStep();  // 1 cm in, from 0 the step before
  EXPECT_NEAR(Wheel(0)->penetrationVelocity, -10.0f, 1e-3);
  EXPECT_NEAR(Wheel(0)->GetLoad(), 1400 + 10000, 0.5);
}

TEST_F(RWheelTest, RelaxedLateralSlip) {
  const struct {
    float vx, vz, first, settled;
  } cases[] = {
      {1, 10, 0.001f / 0.91f, 0.1f},  // 10 m/s: relaxation, time constant L / vz
      {-2, 20, -0.002f / 0.91f, -0.1f},
      {20, 10, 0.02f / 0.91f, 0.75f},  // limited to dbg_car.max_tan_sa
  };
  for (const auto& c : cases) {
    MakeCar("dbg_car\n{\n  max_force=10000\n}\n");
    car->SetVelocity(DVector3(c.vx, 0, c.vz));
    Wheel(0)->PreStep();
    EXPECT_NEAR(Wheel(0)->tanSlipAngle, c.first, 1e-6) << c.vx;
    for (int i = 0; i < 2000; i++)
      Wheel(0)->PreStep();
    EXPECT_NEAR(Wheel(0)->tanSlipAngle, c.settled, 1e-4) << c.vx;
    EXPECT_NEAR(Wheel(0)->slipAngle, std::atan(c.settled), 1e-4) << c.vx;
  }
  // Above vz * 0.001 / L = 0.5 the slip angle is the velocity's angle at once.
  MakeCar("dbg_car\n{\n  max_force=10000\n}\n");
  car->SetVelocity(DVector3(50, 0, 500));
  Wheel(0)->PreStep();
  EXPECT_NEAR(Wheel(0)->slipAngle, std::atan2(50.0f, 500.0f), 1e-6);
}

TEST_F(RWheelTest, SlipRatioFastOnlyAboveTheRelaxationSpeed) {
  const struct { float vz, slip; } cases[] = {{46, 0.1f}, {45, 0.001f * 45 * 0.1f / 0.091f}};
  for (const auto& c : cases) {
    MakeCar("dbg_car\n{\n  max_force=10000\n}\n");
    car->SetVelocity(DVector3(0, 0, c.vz));
    Wheel(2)->SetSpin(c.vz * 1.1f / 0.3f);
    Wheel(2)->PreStep();
    EXPECT_NEAR(Wheel(2)->slipRatio, c.slip, 1e-5) << c.vz;
  }
  // Without contact the slips are 0.
  MakeCar("dbg_car\n{\n  max_force=10000\n}\n");
  car->SetPosition(DVector3(0, 0.7f, 0));
  car->SetVelocity(DVector3(1, 0, 30));
  Wheel(2)->SetSpin(50);
  Wheel(2)->PreStep();
  EXPECT_EQ(Wheel(2)->slipRatio, 0);
  EXPECT_EQ(Wheel(2)->slipAngle, 0);
}

TEST_F(RWheelTest, FrictionCircle) {
  const struct {
    int method;
    float fx, expectX, expectZ;
  } cases[] = {
      {0, 3000, std::sqrt(1 - 0.75f * 0.75f) * 4000, 3000},
      {0, 5000, 0, 5000},  // beyond the peak: nothing lateral is left
      {1, 3000, 3200, 2400},
      {2, 3000, 4000, 3000},
  };
  for (const auto& c : cases) {
    MakeCar("dbg_car\n{\n  max_force=10000\n  apply_friction_circle=1\n  friction_circle_method=" +
            std::to_string(c.method) + "\n}\n");
    RWheel* w = Wheel(0);
    w->PreStep();
    w->GetPacejka()->SetFx(c.fx);
    w->GetPacejka()->SetFy(4000);
    w->GetPacejka()->SetMaxFx(4000);
    w->GetPacejka()->SetMaxFy(4000);
    w->CalcForces();
    EXPECT_NEAR(w->tyreForce.x, c.expectX, 0.5) << c.method << " " << c.fx;
    EXPECT_NEAR(w->tyreForce.z, c.expectZ, 0.5) << c.method << " " << c.fx;
    // The body's total keeps the forces from before the circle.
    EXPECT_NEAR(w->totalForce.z, c.fx + w->gravityForce.z, 0.5);
  }
}

TEST_F(RWheelTest, UnknownFrictionCircleMethodIsReportedOnce) {
  MakeCar(
      "dbg_car\n{\n  max_force=10000\n  apply_friction_circle=1\n  friction_circle_method=7\n}\n");
  Messages m;
  for (int i = 0; i < 3; i++) {
    for (int w = 0; w < 4; w++) {
      Wheel(w)->PreStep();
      Wheel(w)->GetPacejka()->SetFx(1000);
      Wheel(w)->GetPacejka()->SetFy(2000);
      Wheel(w)->CalcForces();
      EXPECT_FLOAT_EQ(Wheel(w)->tyreForce.x, 2000);
      EXPECT_FLOAT_EQ(Wheel(w)->tyreForce.z, 1000);
    }
  }
  EXPECT_EQ(m.Count("unknown friction circle method 7"), 1);
}

TEST_F(RWheelTest, FreeWheelStopsAtZeroInsteadOfReversing) {
  MakeCar("dbg_car\n{\n  max_force=10000\n}\n");
  RWheel* w = Wheel(0);  // front wheel: no differential
  ASSERT_EQ(w->GetDifferential(), nullptr);
  const struct {
    float spin, accel, base;
  } cases[] = {{0.05f, -100, -0.0001f}, {-0.05f, 100, 0.0001f}, {1, -100, 0.9f}};
  for (const auto& c : cases) {
    w->SetSpin(c.spin);
    w->SetRotationalAcceleration(c.accel);
    w->Integrate();
    EXPECT_FLOAT_EQ(w->GetRotationalVelocity(), c.base) << c.spin;
    EXPECT_FLOAT_EQ(w->GetSpin(), std::fabs(c.base) < 0.001f ? 0.0f : c.base) << c.spin;
  }
  // A driven wheel that reverses is held by its differential.
  RWheel* r = Wheel(2);
  ASSERT_NE(r->GetDifferential(), nullptr);
  r->SetSpin(0.05f);
  r->SetRotationalAcceleration(-100);
  r->Integrate();
  EXPECT_EQ(r->GetSpin(), 0);
}

TEST_F(RWheelTest, BrakeAndHandbrakeTorque) {
  MakeCar("dbg_car\n{\n  max_force=10000\n}\n", "handbrakes\n{\n  wheels=23\n}\n");
  RWheel* w = Wheel(2);
  w->maxBraking = 2000;
  w->maxHandbrakeTorque = 1500;
  w->brakingFactor = 0.6f;
  w->PreStep();
  w->SetSpin(10);
  car->GetDriveLine()->SetControls(0, 1000);
  w->CalcForces();
  EXPECT_NEAR(w->brakeTorque, -1500 * 0.6f, 1e-3);
  // A front wheel is no handbrake wheel.
  Wheel(0)->PreStep();
  Wheel(0)->SetSpin(10);
  Wheel(0)->CalcForces();
  EXPECT_EQ(Wheel(0)->brakeTorque, 0);
  // Foot brake on a backwards-spinning wheel pushes the other way.
  RCarControls controls;
  controls.brakes = 0.5f;
  car->SetControls(controls);
  car->GetDriveLine()->SetControls(0, 0);
  w->SetSpin(-10);
  w->CalcForces();
  EXPECT_NEAR(w->brakeTorque, 0.5f * 2000 * 0.6f, 1e-3);
}

TEST_F(RWheelTest, Steering) {
  MakeCar("dbg_car\n{\n  max_force=10000\n}\n");
  RWheel* left = Wheel(0);   // suspension x > 0
  RWheel* right = Wheel(1);  // x <= 0: the Ackerman factor is negated
  left->ackermanFactor = 1.2f;
  right->ackermanFactor = -1.2f;
  const float lock = left->GetLock();
  left->SetSteering(0.2f);
  EXPECT_FLOAT_EQ(left->steerAngle, 0.2f * 1.2f);
  left->SetSteering(-0.2f);
  EXPECT_FLOAT_EQ(left->steerAngle, -0.2f);
  right->SetSteering(-0.2f);
  EXPECT_FLOAT_EQ(right->steerAngle, -0.2f * 1.2f);
  left->SetSteering(5.0f);
  EXPECT_FLOAT_EQ(left->steerAngle, lock * 1.2f);
  left->SetFlag(RWheel::REVERSE_STEERING);
  left->SetSteering(-0.1f);
  EXPECT_FLOAT_EQ(left->steerAngle, 0.1f * 1.2f);
}

// The force step's less common parts: the anti-pitch jacking force of a braking wheel (front
// wheels pull the body down, rear wheels push it up), and with wheel_lock_adjust a sliding wheel's
// force turned against its velocity as far as it is locked.
TEST_F(RWheelTest, AntiPitchAndLockedWheelForces) {
  MakeCar("dbg_car\n{\n  max_force=10000\n}\n");
  car->SetVelocity(DVector3(0, 0, 20));
  for (int i : {0, 2}) {
    RWheel* w = Wheel(i);
    w->GetSuspension()->antiPitch = 0.5f;
    w->PreStep();
    w->GetPacejka()->SetFx(-3000);  // braking
    w->CalcForces();
    const float fx = w->tyreForce.z;
    ASSERT_LT(fx, -1000) << i;
    const float pf = 0.5f * ((car->GetCG().y - w->contactCar.y) / car->GetWheelBase()) * fx * 2;
    EXPECT_FLOAT_EQ(w->GetSuspension()->pitchForce, i == 0 ? -pf : pf) << i;
    EXPECT_GT(w->GetSuspension()->pitchForce * (i == 0 ? 1 : -1), 100) << i;
  }

  // Sliding sideways at 6 m/s and forward at 46 m/s (fast: the slip ratio follows the spin at
  // once), with a braking and a cornering force from the tyre model.
  const struct {
    float spinFactor, blend;  // spin as a share of the rolling spin; expected lockBlend
  } cases[] = {{1.0f, 0}, {0.45f, 0.5f}, {0.0f, 1}};
  for (const auto& c : cases) {
    MakeCar("dbg_car\n{\n  max_force=10000\n  wheel_lock_adjust=1\n}\n");
    car->SetVelocity(DVector3(6, 0, 46));
    RWheel* w = Wheel(2);
    ASSERT_EQ(w->GetPacejka()->GetModel(), RPacejka::PACEJKA89);
    w->SetSpin(c.spinFactor * 46 / w->GetRadius());
    w->PreStep();
    w->GetPacejka()->SetFx(-3000);
    w->GetPacejka()->SetFy(-1000);
    w->CalcForces();
    EXPECT_NEAR(w->lockBlend, c.blend, 1e-4) << c.spinFactor;
    // How far the force opposes the sliding velocity (1: straight against it).
    const DVector3& v = w->velocityTyre;
    auto against = [&](float x, float z) {
      return -(x * v.x + z * v.z) / (std::hypot(x, z) * std::hypot(v.x, v.z));
    };
    const float tyre = against(-1000, -3000 * w->longDirection);
    const float blended = against(w->tyreForce.x, w->tyreForce.z);
    if (c.blend == 0) {
      EXPECT_NEAR(blended, tyre, 1e-5) << c.spinFactor;
    } else if (c.blend == 1) {
      EXPECT_NEAR(blended, 1, 1e-5) << c.spinFactor;
    } else {
      EXPECT_GT(blended, tyre + 0.01f) << c.spinFactor;
      EXPECT_LT(blended, 1) << c.spinFactor;
    }
  }
}

TEST_F(RWheelTest, NetworkCarStopsAfterTheLoad) {
  MakeCar("dbg_car\n{\n  max_force=10000\n}\n");
  car->SetNetworkCar(true);
  car->SetVelocity(DVector3(2, 0, 10));
  Wheel(0)->PreStep();
  EXPECT_NEAR(Wheel(0)->GetLoad(), 2800, 0.05);
  EXPECT_EQ(Wheel(0)->tanSlipAngle, 0);
  EXPECT_EQ(Wheel(0)->tyreForce.x, 0);
}

// The car's step reads the body's up axis once for all its wheels' rays: the next step, and a
// wheel stepped on its own in between, cast along the body as it is then.
TEST_F(RWheelTest, RaysFollowTheBodyAfterTheStepThatReadItsAxis) {
  MakeCar("dbg_car\n{\n  max_force=10000\n}\n");
  const DQuat upright;
  const DQuat onItsSide(std::cos(0.785398f), 0, 0, std::sin(0.785398f));  // 90 degrees roll
  const int n = car->GetWheelCount();
  auto stepWheels = [&] {
    for (int i = 0; i < n; i++)
      Wheel(i)->PreStep();
  };
  car->Step();
  for (int i = 0; i < n; i++)
    EXPECT_TRUE(Wheel(i)->IsInContact()) << i;
  // On its side the up axis lies level: a ray along it never reaches the ground, though one
  // side's contact points now lie below it.
  car->SetRotation(onItsSide);
  stepWheels();
  for (int i = 0; i < n; i++)
    EXPECT_FALSE(Wheel(i)->IsInContact()) << i;
  car->SetRotation(upright);
  stepWheels();
  for (int i = 0; i < n; i++)
    EXPECT_TRUE(Wheel(i)->IsInContact()) << i;
  car->SetRotation(onItsSide);
  car->Step();
  for (int i = 0; i < n; i++)
    EXPECT_FALSE(Wheel(i)->IsInContact()) << i;
}

TEST(RSpringTyreTest, AirAndGround) {
  RSpringTyre t;
  t.kn = 140000;
  t.kt = 50000;
  t.ct = 0.06f;
  t.relaxationT = 3;
  t.SetInputs(0.05f, 1, 1, 30, 0.3f);
  t.Step(0.001f);
  EXPECT_EQ(t.normalForce, 0);
  EXPECT_EQ(t.longForce, 0);
  EXPECT_EQ(t.latForce, 0);
  EXPECT_EQ(t.deflection, 0);
  t.SetInputs(-0.01f, 8, 0.5f, 30, 0.3f);
  t.Step(0.001f);
  EXPECT_NEAR(t.normalForce, -1400, 1e-3);
  const float s = 30 * 0.3f - 8;  // no deflection yet
  EXPECT_NEAR(t.deflection, s * 0.001f, 1e-7);
  EXPECT_NEAR(t.longForce, s * 0.001f * 50000 + s * 0.06f, 1e-3);
  EXPECT_NEAR(t.latDeflection, 0.0005f, 1e-7);
  EXPECT_EQ(t.latForce, 0);
  t.Reset();
  EXPECT_EQ(t.deflection, 0);
  EXPECT_EQ(t.latDeflection, 0);
}

TEST_F(RWheelTest, SpringContactTyreIsBuiltFromTheWheel) {
  std::string extra = "wheel0\n{\n  tramond\n  {\n    kt=1234\n  }\n}\n";
  host.SetMainIni("dbg_car\n{\n  max_force=10000\n}\n");
  std::string ini = cartest::FourWheelCar();
  ini.replace(ini.find("wheel0\n{\n"), 9, "wheel0\n{\n  tramond\n  {\n    kt=1234\n  }\n");
  cartest::WriteCar("st", ini);
  car = std::make_unique<RCar>("st", 0, &host);
  ASSERT_TRUE(car->Load());
  RSpringTyre* t = Wheel(0)->GetSpringTyre();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Wheel(1)->GetSpringTyre(), nullptr);
  EXPECT_FLOAT_EQ(t->kn, 140000);
  EXPECT_FLOAT_EQ(t->kt, 1234);
  EXPECT_FLOAT_EQ(t->ct, 0.06f);
  EXPECT_FLOAT_EQ(t->cs, 0.5f);
  EXPECT_FLOAT_EQ(t->relaxationT, 0.3f / 0.091f);
  EXPECT_FLOAT_EQ(t->relaxationS, 0.3f / 0.91f);
  // The model's load replaces the tyre spring's.
  car->SetPosition(DVector3(0, 0.59f, 0));
  Messages m;
  Wheel(0)->PreStep();
  EXPECT_NEAR(Wheel(0)->GetLoad(), 1400, 0.05);
  EXPECT_EQ(m.Count("Dt "), 1);
}

}  // namespace

namespace {

TEST_F(RWheelTest, AutomaticDampingPrediction) {
  // Pacejka '89 tyres so that both stiffnesses are positive.
  std::string tyre =
      "  pacejka\n  {\n    a0=1.3\n    a1=-22.1\n    a2=1011\n    a3=1078\n    a4=1.82\n"
      "    b0=1.65\n    b1=-21.3\n    b2=1144\n    b3=49.6\n    b4=226\n    b5=0.069\n  }\n";
  std::string ini = cartest::FourWheelCar();
  for (int i = 0; i < 4; i++) {
    const std::string head = "wheel" + std::to_string(i) + "\n{\n";
    ini.replace(ini.find(head), head.size(), head + tyre);
  }
  host.SetMainIni("dbg_car\n{\n  max_force=10000\n  auto_damping=1\n}\n");
  cartest::WriteCar("ad", ini);
  car = std::make_unique<RCar>("ad", 0, &host);
  ASSERT_TRUE(car->Load());
  // A front wheel (z > 0) carries half of the front axle's static share of the weight.
  const float weight = 1000 * 9.80665f;
  const float a = 1.2f, b = -1.3f, wb = a - b;
  const float frontLoad = weight * 0.5f * std::fabs(b) / wb;
  RPacejka model = *Wheel(0)->GetPacejka();
  model.SetInputs(frontLoad * 0.001f, 0, 0, 0);
  model.Calculate();
  EXPECT_NEAR(Wheel(0)->dampingPredictLat, std::sqrt(1080 * 0.91f / model.GetLateralStiffness()),
              1e-5);
  EXPECT_NEAR(Wheel(0)->dampingPredictLong,
              std::sqrt(0.091f * 2.0f / (model.GetLongitudinalStiffness() * 0.3f * 0.3f)), 1e-6);
  // Without the setting the key values stay.
  host.SetMainIni("dbg_car\n{\n  max_force=10000\n}\n");
  car = std::make_unique<RCar>("ad", 0, &host);
  ASSERT_TRUE(car->Load());
  EXPECT_FLOAT_EQ(Wheel(0)->dampingPredictLat, 0.5f);
  EXPECT_FLOAT_EQ(Wheel(0)->dampingPredictLong, 0.06f);
}

}  // namespace
