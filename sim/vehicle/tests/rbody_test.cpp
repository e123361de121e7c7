// The car body: mass, inertia and collision box from car.ini, aerodynamic drag with the draft
// of neighbouring cars, the hover forces, the application of the wheels' forces and the switch
// that turns them all off; and the body falling freely in the physics world.
#include "sim/vehicle/rbody.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "cartestutil.h"
#include "physics/pnewtonworld.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"

namespace {

// A body of no car loaded from an ini text.
struct Loaded {
  TempDir dir;
  PNewtonWorld world;
  cartest::Messages messages;
  RBody body{nullptr};
  explicit Loaded(const std::string& text) {
    TempDir::WriteFile("b.ini", text);
    QInfo info("b.ini");
    body.Load(&info, "body");
  }
};

TEST(RBodyTest, DefaultsWithoutKeys) {
  Loaded l("car\n{\n}\n");
  RBody& b = l.body;
  EXPECT_FLOAT_EQ(b.GetMass(), 750);
  EXPECT_FLOAT_EQ(b.mass, 750);
  EXPECT_FLOAT_EQ(b.inertia.x + b.inertia.y + b.inertia.z, 0);
  EXPECT_EQ(b.shape, PRigidBody::SHAPE_BOX);
  EXPECT_FLOAT_EQ(b.size.x, 1);
  EXPECT_FLOAT_EQ(b.size.y, 0.4f);
  EXPECT_FLOAT_EQ(b.size.z, 3);
  EXPECT_FLOAT_EQ(b.restitution, 0.1f);
  b.velocity = DVector3(0, 0, 30);
  b.CalcForces();
  EXPECT_EQ(b.aeroForce.Length(), 0);
  EXPECT_TRUE(l.messages.lines.empty());
}

TEST(RBodyTest, MassInertiaAndBox) {
  Loaded l(
      "body\n{\n  mass=0.05\n  inertia\n  {\n    x=100\n    y=200\n    z=50\n  }\n  width=1.8\n"
      "  height=1.2\n  length=4\n  box_offset=0 0.5 -0.2\n  restitution_coeff=0.3\n}\n");
  RBody& b = l.body;
  EXPECT_FLOAT_EQ(b.GetMass(), 0.1f);
  EXPECT_FLOAT_EQ(b.invMass, 10);
  EXPECT_FLOAT_EQ(b.inertia.y, 200);
  EXPECT_FLOAT_EQ(b.inertiaTensor.Get(1, 1), 200);
  EXPECT_FLOAT_EQ(b.inertiaTensor.Get(0, 1), 0);
  EXPECT_FLOAT_EQ(b.size.x, 1.8f);
  EXPECT_FLOAT_EQ(b.shapeOffset.y, 0.5f);
  EXPECT_FLOAT_EQ(b.shapeOffset.z, -0.2f);
  EXPECT_EQ(l.messages.Count("car.ini of '' has body.restitution_coeff defined, which is obsolete. "
                             "Use tovik.ini's collision.restitution instead"),
            1);
}

TEST(RBodyTest, AerodynamicForceFollowsSpeedSquared) {
  Loaded l(
      "aero\n{\n  body\n  {\n    center=0 0.3 0\n    area=2\n    cx=0.3\n    cz=0.1\n"
      "    cy=0\n  }\n}\n");
  RBody& b = l.body;
  struct {
    float v, drag;
  } cases[] = {{0, 0},
               {20, -RBody::kAirDensity * 0.5f * 2 * 400 * 0.3f},
               {-20, RBody::kAirDensity * 0.5f * 2 * 400 * 0.3f}};
  for (const auto& c : cases) {
    b.velocity = DVector3(0, 0, c.v);
    b.CalcForces();
    EXPECT_NEAR(b.aeroForce.z, c.drag, 1e-3) << c.v;
    EXPECT_NEAR(b.aeroForce.y, c.drag / 3, 1e-3) << c.v;  // down at speed for cz > 0
    EXPECT_EQ(b.aeroForce.x, 0);
  }
  EXPECT_FLOAT_EQ(b.aeroCenter.y, 0.3f);
}

TEST(RBodyTest, DraftCannotReverseTheDrag) {
  Loaded l("aero\n{\n  body\n  {\n    area=2\n    cx=0.3\n  }\n}\n");
  RBody& b = l.body;
  RBody ahead(nullptr), behind(nullptr);
  b.velocity = DVector3(0, 0, 30);
  b.PreStep();
  b.CalcForces();
  const float free = b.aeroForce.z;
  ASSERT_LT(free, 0);
  // Two neighbours right on top of this car each give their full factor of 1: a plain sum
  // would push the car forward with the drag's own size.
  for (RBody* n : {&ahead, &behind}) {
    n->position = b.position;
    n->draft.Load(nullptr, nullptr);
    n->PreStep();
  }
  b.SetDraftNeighbours(&ahead, nullptr);
  EXPECT_FLOAT_EQ(b.GetDraftFactor(), 1);
  b.SetDraftNeighbours(&ahead, &behind);
  EXPECT_FLOAT_EQ(b.GetDraftFactor(), 1);
  b.CalcForces();
  EXPECT_LE(b.aeroForce.z, 0);
  EXPECT_FLOAT_EQ(b.aeroForce.z, 0);
  // Neighbours far away leave the drag as it was.
  ahead.position = DVector3(0, 0, 500);
  ahead.PreStep();
  b.SetDraftNeighbours(&ahead, nullptr);
  b.CalcForces();
  EXPECT_FLOAT_EQ(b.aeroForce.z, free);
}

TEST(RBodyTest, FallsFreelyInTheWorld) {
  Loaded l("body\n{\n  mass=500\n  inertia\n  {\n    x=300\n    y=300\n    z=300\n  }\n}\n");
  RBody& b = l.body;
  b.SetPosition(DVector3(0, 100, 0));
  for (int i = 0; i < 1000; i++) {
    b.PreStep();
    b.CalcForces();
    b.ApplyForces();
    l.world.Update(0.001f);
    b.Sync(0.001f);
  }
  EXPECT_NEAR(b.velocity.y, -9.80665f, 0.05f);
  EXPECT_NEAR(b.position.y, 100 - 0.5f * 9.80665f, 0.05f);
}

class RBodyCarTest : public testing::Test {
 protected:
  TempDir dir;
  cartest::TestHost host;
  PNewtonWorld world;
  std::unique_ptr<RCar> car;
  void Load(const std::string& dbgCar) {
    host.SetMainIni("dbg_car\n{\n  max_force=20000\n" + dbgCar + "}\n");
    cartest::WriteCar("default", cartest::kDefaultCar);
    cartest::WriteCar("c", cartest::FourWheelCar());
    car = std::make_unique<RCar>("c", 0, &host);
    ASSERT_TRUE(car->Load());
  }
};

TEST_F(RBodyCarTest, AppliesTheWheelsForcesAndGravity) {
  Load("");
  RBody* b = car->GetBody();
  EXPECT_FLOAT_EQ(b->mass, car->GetMass());  // the rigid body carries the wheels too
  car->ResetWheels();                        // the wheels find the floor and their ground axes
  b->PreStep();
  b->CalcForces();
  float up = 0;
  for (int i = 0; i < 4; i++) {
    RWheel* w = car->GetWheel(i);
    w->sideReaction = DVector3();
    w->tyreForce = DVector3(i == 0 ? 100.0f : 0.0f, 0, 50);
    car->GetSuspension(i)->wheelForce = 2000;
    car->GetSuspension(i)->pitchForce = 10;
    up += 2010;
  }
  b->ApplyForces();
  EXPECT_NEAR(b->force.x, 100, 1e-2);
  EXPECT_NEAR(b->force.z, 200, 1e-2);
  EXPECT_NEAR(b->force.y, up - car->GetMassWithoutWheels() * 9.80665f, 0.1);
  // The lateral push on the front-left wheel at ground level yaws and rolls the body.
  EXPECT_GT(std::fabs(b->torque.y), 1);
  EXPECT_GT(std::fabs(b->torque.z), 1);
}

// A rolled body on the flat floor: the tyre forces stay in the ground plane, the ground's push
// reaches the body whole (the suspension's share along the body's up axis, the rest as the side
// reaction), and a loose surface's drag opposes the wheel's motion.
TEST_F(RBodyCarTest, TyreForcesFollowTheGroundAndLooseSurfacesDrag) {
  Load("");
  host.ground.surface.dragCoefficient = 0.5f;
  RBody* b = car->GetBody();
  DQuat roll;
  roll.FromAxisAngle(DVector3(0, 0, 1), 10.0f / 57.29578f);
  car->SetRotation(roll);
  car->SetPosition(DVector3(0, 0.5f, 0));  // the right-hand tyres a few centimetres into the floor
  car->SetVelocity(DVector3(0, 0, 2));
  car->ResetWheels();
  for (int i = 0; i < 4; i++)
    car->GetWheel(i)->CalcForces();
  const RWheel* w = car->GetWheel(1);
  ASSERT_TRUE(w->IsInContact());
  // Ground axes: horizontal and at right angles, whatever the body's roll.
  EXPECT_NEAR(w->forwardAxis.y, 0, 1e-5);
  EXPECT_NEAR(w->lateralAxis.y, 0, 1e-5);
  EXPECT_NEAR(w->forwardAxis.Dot(w->lateralAxis), 0, 1e-5);
  // Load along the body's up axis plus the side reaction make the ground's vertical push.
  const DVector3 up = b->BodyDirToWorld(DVector3(0, 1, 0));
  const DVector3 normalForce = up * w->GetLoad() + w->sideReaction;
  EXPECT_NEAR(normalForce.x, 0, 1e-2);
  EXPECT_NEAR(normalForce.z, 0, 1e-2);
  EXPECT_GT(w->sideReaction.Length(), 0.1f * w->GetLoad());
  // Drag: -1000 x coefficient x the contact velocity in car coordinates, or the cap.
  const float drag = std::fmin(1000 * 0.5f * 2, std::fmax(2 * w->GetLoad(), w->tyreForce.Length()));
  EXPECT_NEAR(w->surfaceDrag.z, -drag, 0.02f * drag);

  b->PreStep();
  b->CalcForces();
  DVector3 expected = b->gravityForce;
  for (int i = 0; i < 4; i++) {
    RWheel* wi = car->GetWheel(i);
    RSuspension* s = car->GetSuspension(i);
    s->wheelForce = s->pitchForce = s->rollForce = 0;
    expected += wi->GetGroundForce() + wi->sideReaction + b->BodyDirToWorld(wi->surfaceDrag);
  }
  b->ApplyForces();
  EXPECT_NEAR(b->force.x, expected.x, 0.05f);
  EXPECT_NEAR(b->force.y, expected.y, 0.05f);
  EXPECT_NEAR(b->force.z, expected.z, 0.05f);
  EXPECT_LT(b->force.z, -1000);  // four wheels dragging at 2 m/s
}

std::array<uint32_t, 3> Bits(const DVector3& v) {
  return {std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y), std::bit_cast<uint32_t>(v.z)};
}

// The step sums the body's forces four lanes at a time; each lane must do the very operations
// of the rigid body's scalar accumulators, in their order, or a race drifts apart in the last
// bits. Odd rotation matrices, magnitudes from 1e-2 to 1e4, and a round of negative zeros.
TEST_F(RBodyCarTest, ForceSumIsTheScalarAccumulatorsToTheBit) {
  host.SetMainIni("dbg_car\n{\n  max_force=20000\n}\n");
  cartest::WriteCar("default", cartest::kDefaultCar);
  std::string text = cartest::FourWheelCar();
  const std::string engine = "engine\n{\n";
  text.replace(text.find(engine), engine.size(), engine + "  torque_reaction=0.7\n");
  cartest::WriteCar("c", text);
  car = std::make_unique<RCar>("c", 0, &host);
  ASSERT_TRUE(car->Load());
  ASSERT_GT(car->GetEngine()->GetTorqueReaction(), 0);
  RBody* b = car->GetBody();
  uint32_t seed = 2024;
  float scale = 1;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 2 * scale;
  };
  auto vec = [&] { return DVector3(next(), next(), next()); };
  for (int round = 0; round < 60; round++) {
    scale = std::pow(10.0f, static_cast<float>(round % 7 - 2));
    const bool zeros = round == 0;  // every input a negative zero
    auto pick = [&] { return zeros ? DVector3(-0.0f, -0.0f, -0.0f) : vec(); };
    for (float& m : b->R.m)
      m = zeros ? -0.0f : next() / scale;
    b->centreOfMass = pick();
    b->aeroForce = pick();
    b->aeroCenter = pick();
    b->gravityForce = pick();
    car->GetEngine()->SetTorque(zeros ? -0.0f : next());
    for (int i = 0; i < 4; i++) {
      RWheel* w = car->GetWheel(i);
      RSuspension* s = car->GetSuspension(i);
      w->centre = pick();
      w->penetration = zeros ? -0.0f : next();
      w->forwardAxis = pick();
      w->lateralAxis = pick();
      w->tyreForce = pick();
      w->sideReaction = pick();
      w->surfaceDrag = pick();
      s->wheelForce = zeros ? -0.0f : next();
      s->pitchForce = zeros ? -0.0f : next();
      s->rollForce = zeros ? -0.0f : next();
    }
    const DVector3 force0 = pick(), torque0 = pick();
    b->force = force0;
    b->torque = torque0;
    b->ApplyForces();
    const DVector3 force = b->force, torque = b->torque;

    b->force = force0;
    b->torque = torque0;
    for (int i = 0; i < 4; i++) {
      const RWheel* w = car->GetWheel(i);
      const RSuspension* s = car->GetSuspension(i);
      const DVector3 p(s->position.x, w->centre.y - w->GetRadius() - w->GetPenetration(),
                       s->position.z);
      const DVector3 bodyFrame =
          w->surfaceDrag + DVector3(0, s->wheelForce + s->pitchForce + s->rollForce, 0);
      b->AddForceAtBodyPos(w->GetGroundForce() + w->sideReaction + b->BodyDirToWorld(bodyFrame), p);
    }
    b->AddForce(b->gravityForce);
    const REngine* e = car->GetEngine();
    b->AddBodyTorque(DVector3(0, 0, e->GetTorque() * e->GetTorqueReaction()));
    b->AddBodyForceAtBodyPos(b->aeroForce, b->aeroCenter);
    EXPECT_EQ(Bits(force), Bits(b->force)) << "round " << round;
    EXPECT_EQ(Bits(torque), Bits(b->torque)) << "round " << round;
  }
}

TEST_F(RBodyCarTest, GravityBodySwitchTurnsEverythingOff) {
  Load("  gravity_body=0\n");
  RBody* b = car->GetBody();
  car->ResetWheels();
  b->PreStep();
  b->CalcForces();
  car->GetWheel(0)->tyreForce = DVector3(100, 0, 50);
  car->GetSuspension(0)->wheelForce = 2000;
  b->ApplyForces();
  EXPECT_EQ(b->force.Length(), 0);
  EXPECT_EQ(b->torque.Length(), 0);
}

TEST_F(RBodyCarTest, HoverHoldsTheCarUp) {
  Load("");
  car->SetHover(true);
  RBody* b = car->GetBody();
  // Tyres touching the floor: below the half metre above it that hover mode holds.
  car->SetPosition(DVector3(0, 0.6f, 0));
  car->SetVelocity(DVector3(0, 0, 2));
  RCarControls c;
  c.throttle = 0.5f;
  car->SetControls(c);
  car->ResetWheels();
  b->PreStep();
  b->CalcForces();
  // The controllers push up towards half a metre of tyre penetration.
  for (int i = 0; i < 4; i++)
    EXPECT_GT(b->hoverForce[i].y, 0) << i;
  EXPECT_NEAR(b->hoverForce[0].z, car->GetMass() * 0.001f * 5 * 500, 1e-2);
  EXPECT_EQ(b->hoverForce[4].Length(), 0);
  EXPECT_NEAR(b->force.z, -500 * 2, 1e-3);  // the drag of hover mode, at once
}

}  // namespace
