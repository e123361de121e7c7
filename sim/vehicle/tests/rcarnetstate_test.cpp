// Placing a network car from received states: the correction time, the cubic blend and the
// linear extrapolation, stale states, wheels of a reversing car, and a car fed states along a
// circle staying close to where it really is.
#include "sim/vehicle/rcarnetstate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "cartestutil.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rwheel.h"

namespace {

class NetCar : public testing::Test {
 protected:
  TempDir dir;
  cartest::TestHost host;
  std::unique_ptr<RCar> car;

  void Make(const std::string& mainIni) {
    RCarNetState::ResetCorrectionTime();
    cartest::WriteCar("default", cartest::kDefaultCar);
    cartest::WriteCar("net_car", cartest::FourWheelCar());
    host.SetMainIni(mainIni);
    car = std::make_unique<RCar>("net_car", 0u, &host);
    ASSERT_TRUE(car->Load());
    car->SetNetworkCar(true);
    car->SetPosition(DVector3(0, 0, 0));
    car->SetRotation(DQuat());
    car->GetNetState().Reset(car.get());
  }
  void TearDown() override { RCarNetState::ResetCorrectionTime(); }
  // Runs the car's steps up to the time given.
  void StepTo(int ms) {
    while (host.time < ms) {
      host.time++;
      car->Step();
    }
  }
  DVector3 Shown() const { return car->GetBody()->position; }
};

TEST_F(NetCar, CorrectionTimeFollowsTheUpdateIntervalAndFallsBackWhenTooLow) {
  struct Case {
    const char* ini;
    float t;
    bool warned;
  } cases[] = {
      {"", 1.0f, false},
      {"multiplayer\n{\n  time_per_update=250\n  lag\n  {\n    correct_factor=2\n  }\n}\n", 0.5f,
       false},
      {"multiplayer\n{\n  time_per_update=0\n}\n", 0.1f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    cartest::Messages m;
    Make(c.ini);
    car->GetNetState().Apply(car.get());
    car->GetNetState().Apply(car.get());
    EXPECT_FLOAT_EQ(RCarNetState::GetCorrectionTime(), c.t);
    int warnings = 0;
    for (const std::string& l : m.lines)
      if (l.find("multiplayer.time_per_update is too low") != std::string::npos ||
          l.find("Using 0.1s for correction time") != std::string::npos)
        warnings++;
    EXPECT_EQ(warnings, c.warned ? 2 : 0);
  }
}

TEST_F(NetCar, CubicBlendRunsFromTheShownPoseToThePredictedOne) {
  Make("");
  RCarNetState& n = car->GetNetState();
  n.Store(car.get(), 0, DVector3(10, 0, 0), DVector3(10, 0, 0), DQuat());
  // P0 = P1 = 0 (no earlier velocity), P2 = (16.67, 0, 0), P3 = (20, 0, 0).
  EXPECT_NEAR(n.CurveAt(0).x, 0, 1e-5);
  EXPECT_NEAR(n.CurveAt(1).x, 20, 1e-4);
  const float bezierHalf = 0.375f * (20 - 10.0f / 3) + 0.125f * 20;
  StepTo(500);
  EXPECT_NEAR(Shown().x, bezierHalf, 1e-3);
  EXPECT_NEAR(Shown().x, n.CurveAt(0.5f).x, 1e-5);
  EXPECT_TRUE(n.flags & RCarNetState::BLENDING);
  StepTo(1000);
  EXPECT_FALSE(n.flags & RCarNetState::BLENDING);
  // Past the blend the car extrapolates with the received velocity.
  StepTo(1500);
  EXPECT_NEAR(Shown().x, 10 + 1.5f * 10, 1e-3);
  EXPECT_FLOAT_EQ(car->GetBody()->velocity.x, 10);
}

TEST_F(NetCar, LinearModeClampsTheExtrapolationAndTheTurn) {
  Make("multiplayer\n{\n  linear_interpolation=1\n}\n");
  RCarNetState& n = car->GetNetState();
  DQuat turned;
  turned.FromAxisAngle(DVector3(0, 1, 0), 1.0f);
  n.Store(car.get(), 0, DVector3(5, 0, 0), DVector3(1, 0, 2), turned);
  StepTo(3000);
  EXPECT_NEAR(Shown().x, 5 + 2 * 1, 1e-4);
  EXPECT_NEAR(Shown().z, 2 * 2, 1e-4);
  // At most a tenth of the way from the previous orientation (identity) to the received one.
  DVector3 axis;
  EXPECT_NEAR(n.rotation.ToAxisAngle(axis), 0.1 * 180 / M_PI, 0.01);
}

TEST_F(NetCar, AStaleStateChangesNothingAndCausesNoJump) {
  Make("");
  RCarNetState& n = car->GetNetState();
  n.Store(car.get(), 0, DVector3(0, 0, 0), DVector3(10, 0, 0), DQuat());
  StepTo(400);
  n.Store(car.get(), 400, DVector3(4, 0, 0), DVector3(10, 0, 0), DQuat());
  StepTo(600);
  const DVector3 before = Shown();
  n.Store(car.get(), 100, DVector3(-50, 0, 0), DVector3(-10, 0, 0), DQuat());
  EXPECT_FLOAT_EQ(n.position.x, 4);
  EXPECT_FLOAT_EQ(n.velocity.x, 10);
  StepTo(601);
  EXPECT_LT((Shown() - before).Length(), 0.05f);
  EXPECT_GT(Shown().x, before.x);
}

TEST_F(NetCar, AReversingCarTurnsEveryWheelBackwards) {
  Make("");
  car->GetWheel(0)->SetSpin(-1);
  car->GetNetState().Store(car.get(), 0, DVector3(0, 0, 0), DVector3(0, 0, -6), DQuat());
  StepTo(1);
  for (int i = 0; i < car->GetWheelCount(); i++)
    EXPECT_NEAR(car->GetWheel(i)->GetSpin(), -6 / car->GetWheel(i)->GetRadius(), 1e-3) << i;
}

// States every 100 ms of a car going round a 50 m circle at 20 m/s, each arriving 30 ms after
// it was taken. Once the first blend is done the shown car trails the real one by about what
// it covers in those 30 ms (0.6 m), never by more than 0.7 m, and no step moves it further
// than twice the distance the car goes in a step.
TEST_F(NetCar, ACarFedStatesAlongACircleStaysClose) {
  Make("multiplayer\n{\n  time_per_update=100\n}\n");
  const float r = 50, speed = 20, w = speed / r;
  const int latency = 30;
  auto truth = [&](int ms, DVector3* x, DVector3* v) {
    const float a = w * static_cast<float>(ms) * 0.001f;
    *x = DVector3(r * std::cos(a), 0, r * std::sin(a));
    *v = DVector3(-speed * std::sin(a), 0, speed * std::cos(a));
  };
  DVector3 x, v;
  truth(0, &x, &v);
  car->SetPosition(x);
  car->GetNetState().Reset(car.get());
  float worst = 0, worstStep = 0;
  DVector3 last = Shown();
  while (host.time < 5000) {
    host.time++;
    car->Step();
    DVector3 real;
    truth(host.time, &real, &v);
    if (host.time > 300) worst = std::max(worst, (Shown() - real).Length());
    worstStep = std::max(worstStep, (Shown() - last).Length());
    last = Shown();
    if (host.time % 100 == latency) {
      const int sent = host.time - latency;
      truth(sent, &x, &v);
      car->GetNetState().Store(car.get(), sent, x, v, DQuat());
    }
  }
  EXPECT_LT(worst, 0.7f);
  EXPECT_LT(worstStep, speed * 0.001f * 2);
}

}  // namespace
