// The 1 ms car step seen through recording doubles of the parts: its order for the built-in
// physics, a physics plug-in, a network car and a multiview slave; the driving aids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cartestutil.h"
#include "sim/vehicle/rambexinterface.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarpartfactory.h"
#include "sim/vehicle/rdriveline.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rphysicsplugin.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"

using cartest::Messages;

namespace {

using Log = std::vector<std::string>;

// The doubles of the parts push names such as "wheel2.PreStep" into one shared log, which
// therefore shows the order across all of them. Most calls then go on to the base class, so the
// car still moves. The engine's CalcForces only records, so no real engine forces are worked out
// in a step.
class LogEngine : public REngine {
 public:
  LogEngine(RCar* c, Log* l) : REngine(c), log(l) {}
  void CalcForces() override { log->push_back("engine.CalcForces"); }
  Log* log;
};

class LogSuspension : public RSuspension {
 public:
  LogSuspension(RCar* c, int i, Log* l) : RSuspension(c, i), log(l) {}
  void CalcForces() override {
    log->push_back("susp" + std::to_string(index) + ".CalcForces");
    RSuspension::CalcForces();
  }
  void ClearForces() override {
    log->push_back("susp" + std::to_string(index) + ".ClearForces");
    RSuspension::ClearForces();
  }
  Log* log;
};

class LogWheel : public RWheel {
 public:
  LogWheel(RCar* c, Log* l) : RWheel(c), log(l) {}
  // CreateWheel is given no index, so the name asks the wheel for it at the time of the call.
  std::string Name(const char* op) const { return "wheel" + std::to_string(GetIndex()) + "." + op; }
  void PreStep() override {
    log->push_back(Name("PreStep"));
    RWheel::PreStep();
  }
  void CalcForces() override {
    log->push_back(Name("CalcForces"));
    RWheel::CalcForces();
  }
  void CalcAccelerations() override {
    log->push_back(Name("CalcAccelerations"));
    RWheel::CalcAccelerations();
  }
  void Integrate() override {
    log->push_back(Name("Integrate"));
    RWheel::Integrate();
  }
  Log* log;
};

class LogBody : public RBody {
 public:
  LogBody(RCar* c, Log* l) : RBody(c), log(l) {}
  void PreStep() override {
    log->push_back("body.PreStep");
    RBody::PreStep();
  }
  void CalcForces() override {
    log->push_back("body.CalcForces");
    RBody::CalcForces();
  }
  void ApplyForces() override {
    log->push_back("body.ApplyForces");
    RBody::ApplyForces();
  }
  // This and UpdateGenericModels only record; the base versions do not run.
  void ProfileMarks() override { log->push_back("body.ProfileMarks"); }
  void UpdateGenericModels() override { log->push_back("body.UpdateGenericModels"); }
  Log* log;
};

class LogDriveLine : public RDriveLine {
 public:
  LogDriveLine(RCar* c, Log* l) : RDriveLine(c), log(l) {}
  void CalcForces() override {
    log->push_back("driveline.CalcForces");
    RDriveLine::CalcForces();
  }
  void CalcAccelerations() override {
    log->push_back("driveline.CalcAccelerations");
    RDriveLine::CalcAccelerations();
  }
  void Integrate() override {
    log->push_back("driveline.Integrate");
    RDriveLine::Integrate();
  }
  void SyncGearboxVelocity() override {
    log->push_back("driveline.SyncGearboxVelocity");
    RDriveLine::SyncGearboxVelocity();
  }
  Log* log;
};

class LogFactory : public RCarPartFactory {
 public:
  // Mutable, since the Create methods are const but hand each part a pointer to it. The parts
  // write through that pointer, so the factory has to outlive the car.
  mutable Log log;
  std::unique_ptr<RDriveLine> CreateDriveLine(RCar* c) const override {
    return std::make_unique<LogDriveLine>(c, &log);
  }
  std::unique_ptr<REngine> CreateEngine(RCar* c) const override {
    return std::make_unique<LogEngine>(c, &log);
  }
  std::unique_ptr<RBody> CreateBody(RCar* c) const override {
    return std::make_unique<LogBody>(c, &log);
  }
  std::unique_ptr<RSuspension> CreateSuspension(RCar* c, int i) const override {
    return std::make_unique<LogSuspension>(c, i, &log);
  }
  std::unique_ptr<RWheel> CreateWheel(RCar* c) const override {
    return std::make_unique<LogWheel>(c, &log);
  }
};

// Plays a physics plug-in: Step ignores its input and returns the same prepared output each time,
// while errors is a queue from which GetError takes one text per call until it is empty and the
// answer is false.
class PluginDouble : public RPhysicsPlugin {
 public:
  PluginDouble(Log* l, RCarPhysicsOutput o) : log(l), output(o) {}
  bool IsValid() const override { return true; }
  void Step(RCarPhysicsInput*, RCarPhysicsOutput* out) override {
    log->push_back("plugin.Step");
    *out = output;
  }
  bool GetError(char (&buffer)[kErrorSize]) override {
    if (errors.empty()) return false;
    std::snprintf(buffer, sizeof buffer, "%s", errors.front().c_str());
    errors.pop_front();
    return true;
  }
  Log* log;
  RCarPhysicsOutput output;
  std::deque<std::string> errors;
};

RCarPhysicsOutput IdentityOutput() {
  RCarPhysicsOutput o{};
  // The diagonal of the 3x3 matrix; left all zero it would be no rotation. The other fields can
  // stay zero, which for the gear means neutral.
  o.m[0] = o.m[4] = o.m[8] = 1;
  return o;
}

class RCarStepTest : public testing::Test {
 protected:
  TempDir dir;
  cartest::TestHost host;
  LogFactory factory;
  // Declared after host and factory and so destroyed before them; the car and its parts were given
  // pointers into both.
  std::unique_ptr<RCar> car;

  void SetUp() override {
    cartest::WriteCar("default", cartest::kDefaultCar);
    host.SetMainIni("dbg_car\n{\n  max_force=10000\n}\n");
  }
  RCar* MakeCar(const std::string& extra = "", unsigned flags = 0) {
    cartest::WriteCar("s", cartest::FourWheelCar(extra));
    car = std::make_unique<RCar>("s", flags, &host, &factory);
    EXPECT_TRUE(car->Load());
    car->SetPosition(DVector3(0, 0.58f, 0));
    // Drops what was recorded while loading, so that a test sees only its own steps.
    factory.log.clear();
    return car.get();
  }
  // Wheel and suspension alternate here: wheel 0, suspension 0, wheel 1 and so on. In AddEach one
  // operation finishes for all four before the next begins. Each expected order in these tests
  // starts with this part.
  static void AddPreStep(Log* l) {
    l->push_back("body.PreStep");
    for (int i = 0; i < 4; i++) {
      l->push_back("wheel" + std::to_string(i) + ".PreStep");
      l->push_back("susp" + std::to_string(i) + ".ClearForces");
    }
  }
  static void AddEach(Log* l, const char* prefix, const char* op) {
    for (int i = 0; i < 4; i++)
      l->push_back(prefix + std::to_string(i) + "." + op);
  }
};

// Compares the whole log, so a call that is missing, doubled or out of place fails. Every
// CalcForces comes before the first CalcAccelerations, and the wheels and driveline integrate only
// after the body has applied its forces, so no force is worked out from wheels that have already
// moved on.
TEST_F(RCarStepTest, BuiltInPhysicsOrder) {
  MakeCar();
  car->Step();
  Log expected;
  AddPreStep(&expected);
  expected.push_back("engine.CalcForces");
  AddEach(&expected, "susp", "CalcForces");
  AddEach(&expected, "wheel", "CalcForces");
  expected.push_back("driveline.CalcForces");
  expected.push_back("body.CalcForces");
  expected.push_back("driveline.CalcAccelerations");
  AddEach(&expected, "wheel", "CalcAccelerations");
  expected.push_back("body.ApplyForces");
  expected.push_back("body.ProfileMarks");
  AddEach(&expected, "wheel", "Integrate");
  expected.push_back("driveline.Integrate");
  expected.push_back("driveline.SyncGearboxVelocity");
  expected.push_back("body.UpdateGenericModels");
  EXPECT_EQ(factory.log, expected);
}

TEST_F(RCarStepTest, PluginPhysicsOrderAndOutput) {
  MakeCar();
  RCarPhysicsOutput out = IdentityOutput();
  // Plug-in axes: longitudinal, lateral, vertical.
  out.pos[0] = 3;
  // Lands in the body's x, while pos[0] goes to z and pos[2] to y; hence the expected position (1,
  // 2, 3).
  out.pos[1] = 1;
  out.pos[2] = 2;
  out.vel[0] = 12;
  out.engineRotVel = 500;
  out.ffValue = 0.25f;
  out.gear = 3;  // third gear in the plug-in's numbering
  for (int i = 0; i < 4; i++)
    out.wheel[i][13] = 0.2f + 0.01f * static_cast<float>(i);
  // The double writes to the factory's log, so its Step shows in order with the parts. It takes
  // the place of every force, acceleration and integration call of the built-in physics.
  car->SetPhysicsPlugin(std::make_unique<PluginDouble>(&factory.log, out));
  car->Step();
  Log expected;
  AddPreStep(&expected);
  expected.push_back("plugin.Step");
  expected.push_back("body.UpdateGenericModels");
  EXPECT_EQ(factory.log, expected);
  const RBody* b = car->GetBody();
  EXPECT_FLOAT_EQ(b->position.x, 1);
  EXPECT_FLOAT_EQ(b->position.y, 2);
  EXPECT_FLOAT_EQ(b->position.z, 3);
  EXPECT_FLOAT_EQ(b->velocity.z, 12);
  EXPECT_FLOAT_EQ(car->GetEngine()->GetRotationalVelocity(), 500);
  EXPECT_EQ(car->GetGearBox()->GetGear(), 4);
  EXPECT_FLOAT_EQ(car->GetSuspension(3)->length, 0.23f);
  EXPECT_NEAR(b->orientation.Get(0, 0), 1, 1e-6);
}

TEST_F(RCarStepTest, PluginGearsBecomeGearIndices) {
  MakeCar();
  // From 1 up the index is the plug-in's gear plus one; 0 stays neutral and -1 becomes 1, reverse.
  // The index stops at 9, so 9 and 12 both end there. ConvertOutput changes the struct in place.
  const struct { int plugin, index; } cases[] = {{0, 0}, {-1, 1}, {1, 2}, {6, 7}, {9, 9}, {12, 9}};
  for (const auto& c : cases) {
    RCarPhysicsOutput out = IdentityOutput();
    out.gear = c.plugin;
    ASSERT_TRUE(car->GetPhysicsInterface()->ConvertOutput(&out));
    EXPECT_EQ(out.gear, c.index) << c.plugin;
  }
}

TEST_F(RCarStepTest, PluginOrientationIsReadTransposed) {
  MakeCar();
  RCarPhysicsOutput out{};
  // Rows as the plug-in writes them; they become the columns of the body's matrix.
  const float rows[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
  std::memcpy(out.m, rows, sizeof rows);
  car->ApplyPhysicsOutput(out);
  const RBody* b = car->GetBody();
  EXPECT_NEAR(b->orientation.Get(0, 2), 1, 1e-3);
  EXPECT_NEAR(b->orientation.Get(2, 0), -1, 1e-3);
  EXPECT_NEAR(b->orientation.Get(1, 1), 1, 1e-3);
}

TEST_F(RCarStepTest, PluginOutputWithNaNIsRefused) {
  MakeCar();
  // Puts one NaN per pass into the position, the matrix, the engine speed and a wheel value in
  // turn; a single one is enough to have the output refused. Each pass places the car again and
  // counts with its own Messages.
  for (int field = 0; field < 4; field++) {
    RCarPhysicsOutput out = IdentityOutput();
    out.pos[0] = 50;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    if (field == 0) out.pos[1] = nan;
    if (field == 1) out.m[4] = nan;
    if (field == 2) out.engineRotVel = nan;
    if (field == 3) out.wheel[2][1] = nan;
    car->SetPosition(DVector3(0, 0.58f, 0));
    car->SetPhysicsPlugin(std::make_unique<PluginDouble>(&factory.log, out));
    Messages m;
    car->Step();
    EXPECT_EQ(m.Count("Ambex: DLL produces NaN output"), 1) << field;
    EXPECT_FLOAT_EQ(car->GetBody()->position.x, 0) << field;
    EXPECT_FALSE(std::isnan(car->GetBody()->position.y)) << field;
  }
}

TEST_F(RCarStepTest, PluginErrorsShowAtMostTenPerStep) {
  MakeCar();
  auto plugin = std::make_unique<PluginDouble>(&factory.log, IdentityOutput());
  for (int i = 0; i < 13; i++)
    plugin->errors.push_back("problem " + std::to_string(i));
  PluginDouble* p = plugin.get();
  car->SetPhysicsPlugin(std::move(plugin));
  Messages m;
  std::vector<std::string> console;
  // The handler is a plain function pointer, so the lambda cannot capture and reaches the local
  // console through this static pointer. The old handler is put back right after the step, while
  // console still exists.
  static std::vector<std::string>* sink;
  sink = &console;
  QDbgHandler prev = qmsg_set_handler([](const char* t) { sink->push_back(t); });
  car->Step();
  qmsg_set_handler(prev);
  EXPECT_EQ(console.size(), 10u);
  EXPECT_EQ(console.front(), "Phyplugin says: problem 0\n");
  EXPECT_EQ(console.back(), "Phyplugin says: problem 9\n");
  EXPECT_EQ(m.Count("Embex/DLL plugin says: problem"), 10);
  // The eleventh was taken and not shown; the rest wait for the next step.
  ASSERT_EQ(p->errors.size(), 2u);
  // Of thirteen texts, 0 to 9 were shown and 10 was taken, which leaves 11 and 12. p is still
  // valid because the car holds the plug-in.
  EXPECT_EQ(p->errors.front(), "problem 11");
}

TEST_F(RCarStepTest, NetworkCarOnlyPlacesAndSpinsItsWheels) {
  MakeCar("", RCar::NETWORK_CAR);
  // The wheels turn with the speed of the state received for the car.
  car->GetNetState().Store(car.get(), 0, car->GetBody()->position, DVector3(0, 0, 15), DQuat());
  host.server = true;
  car->Step();
  Log expected;
  AddPreStep(&expected);
  AddEach(&expected, "wheel", "Integrate");
  // Here the marks follow the wheels' Integrate; in the built-in order they come before it.
  expected.push_back("body.ProfileMarks");
  EXPECT_EQ(factory.log, expected);
  // Speed over wheel radius: 15 / 0.3 = 50 rad/s, and one step of 0.001 s turns the wheel by 0.05
  // rad.
  EXPECT_NEAR(car->GetWheel(1)->GetSpin(), 15 / 0.3f, 1e-3);
  EXPECT_NEAR(car->GetWheel(1)->rotAngle, 15 / 0.3f * 0.001f, 1e-6);
}

TEST_F(RCarStepTest, MultiviewSlaveRunsThePreStepAlone) {
  MakeCar();
  host.slave = true;
  car->Step();
  Log expected;
  AddPreStep(&expected);
  EXPECT_EQ(factory.log, expected);
  EXPECT_EQ(host.sent, 0);
}

TEST_F(RCarStepTest, CarStateIsSentOncePerUpdateTime) {
  MakeCar();
  const struct {
    // sent is the running total. After the send at 0 nothing goes out until 1000 ms have passed,
    // so 999 still shows 1 and 1000 shows 2.
    int time, sent;
  } steps[] = {{0, 1}, {1, 1}, {999, 1}, {1000, 2}, {1500, 2}, {2000, 3}};
  for (const auto& s : steps) {
    host.time = s.time;
    car->Step();
    EXPECT_EQ(host.sent, s.sent) << s.time;
  }
}

TEST_F(RCarStepTest, BeforeTheStartTheCarHoldsBrakeAndClutch) {
  MakeCar();
  RCarControls c;
  c.throttle = 0.9f;
  c.brakes = 0.2f;
  c.steer = 0.5f;
  host.running = false;
  car->SetControls(c);
  // Brake and clutch are held at 1 whatever the driver gives, and the 0.9 of throttle arrives as
  // 0.5, in the car's controls and at the engine alike.
  EXPECT_FLOAT_EQ(car->GetControls().throttle, 0.5f);
  EXPECT_FLOAT_EQ(car->GetControls().brakes, 1);
  EXPECT_FLOAT_EQ(car->GetControls().clutch, 1);
  EXPECT_FLOAT_EQ(car->GetEngine()->GetThrottle(), 0.5f);
  host.running = true;
  host.active = false;
  car->SetControls(c);
  EXPECT_FLOAT_EQ(car->GetControls().throttle, 0);
  host.active = true;
  car->SetFlag(RCar::FINISHED, true);
  car->SetControls(c);
  EXPECT_FLOAT_EQ(car->GetControls().throttle, 0);
  car->SetFlag(RCar::FINISHED, false);
  car->SetControls(c);
  EXPECT_FLOAT_EQ(car->GetControls().throttle, 0.9f);
  EXPECT_FLOAT_EQ(car->GetControls().brakes, 0.2f);
}

TEST_F(RCarStepTest, AbsHysteresis) {
  MakeCar(
      "abs\n{\n  enable=1\n  max_velocity_ratio=1.1\n  min_velocity_ratio=1.0\n  "
      "min_velocity=5\n}\n");
  car->SetVelocity(DVector3(0, 0, 20));
  // No step runs here, so the state derived from the new velocity is brought up to date by hand.
  car->CalcDerivedState();
  auto apply = [&](float front, float rear) {
    for (int i = 0; i < 4; i++)
      car->GetWheel(i)->SetSpin(i < 2 ? front : rear);
    RCarControls c;
    c.brakes = 0.8f;
    car->SetControls(c);
    return car->GetControls().brakes;
  };
  const struct {
    // The rows build on each other. ABS comes on when the rear wheels turn more than 1.1 times as
    // fast as the front ones, goes off at 1.0 or less, and in between keeps its state: 10.5 / 10 =
    // 1.05 is off in the first row but on after the 1.2 of the second.
    float front, rear;
    bool active;
  } steps[] = {{10, 10.5f, false}, {10, 12, true},    {10, 10.5f, true}, {10, 10, false},
               {10, 10.5f, false}, {10, 11.5f, true}, {10, 9, false},    {0, 5, true}};
  for (const auto& s : steps) {
    const float brakes = apply(s.front, s.rear);
    EXPECT_EQ(car->IsAbsActive(), s.active) << s.front << " " << s.rear;
    EXPECT_FLOAT_EQ(brakes, s.active ? 0.0f : 0.8f) << s.front << " " << s.rear;
  }
  // The front wheels stand still since the last row, so there is nothing to divide by; the answer
  // for 1.1 is 2.1, which lies above the limit and so brings ABS on.
  EXPECT_FLOAT_EQ(car->GetRearFrontSpeedRatio(1.1f), 2.1f);
  // Below abs.min_velocity, or without the brake, ABS lets go.
  car->SetVelocity(DVector3(0, 0, 4));
  car->CalcDerivedState();
  EXPECT_FLOAT_EQ(apply(0, 5), 0.8f);
  EXPECT_FALSE(car->IsAbsActive());
}

TEST_F(RCarStepTest, AbsOffDoesNotTouchTheBrakes) {
  MakeCar();
  car->SetVelocity(DVector3(0, 0, 20));
  car->CalcDerivedState();
  for (int i = 0; i < 4; i++)
    car->GetWheel(i)->SetSpin(i < 2 ? 0.0f : 50.0f);
  // Standing front wheels and fast rear ones would set off ABS if it were enabled; here the full
  // brake passes through.
  RCarControls c;
  c.brakes = 1;
  car->SetControls(c);
  EXPECT_FLOAT_EQ(car->GetControls().brakes, 1);
  EXPECT_FALSE(car->IsAbsActive());
}

TEST_F(RCarStepTest, SteeringReachesTheSteeredWheels) {
  MakeCar();
  RCarControls c;
  c.steer = 1;
  car->SetControls(c);
  car->ApplySteering();
  // Steering-wheel angle 0.5 * lock, divided by lock / wheel lock: half the wheel lock.
  EXPECT_NEAR(car->GetWheel(0)->steerAngle, 15 / 57.29578f, 1e-4);
  EXPECT_EQ(car->GetWheel(2)->steerAngle, 0);
}

TEST_F(RCarStepTest, DerivedStateAfterASettledStep) {
  MakeCar();
  for (int i = 0; i < 5; i++) {
    car->Step();
    car->PostStep();
  }
  EXPECT_GT(car->GetLoadFront(), 0);
  EXPECT_GT(car->GetLoadRear(), 0);
  EXPECT_NEAR(car->GetLoadLeft() + car->GetLoadRight(), car->GetLoadFront() + car->GetLoadRear(),
              1e-2);
  // Exactly zero: a level car without controls must not creep while it settles.
  EXPECT_EQ(car->GetSpeed(), 0);
  EXPECT_EQ(car->GetOdometer(), 0);
}

}  // namespace

namespace {

TEST_F(RCarStepTest, UndersteerBalance) {
  MakeCar("ai\n{\n  understeer_correct=2\n  oversteer_correct=4\n}\n");
  const struct {
    // The first row adds the two angles and divides by understeer_correct: -0.15 / 2 = -0.075. The
    // others divide by oversteer_correct, giving 0.0125 and -0.0125; angles of opposite sign go
    // this way even when the front slips more.
    float front, rear, value;
  } cases[] = {
      {0.1f, 0.05f, -(0.15f) / 2},  // same sign, front slips more: understeer
      {0.05f, 0.1f, 0.05f / 4},     // same sign, rear slips more: oversteer
      {0.1f, -0.05f, (0.05f - 0.1f) / 4},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 4; i++)
      car->GetWheel(i)->slipAngle = i < 2 ? c.front : c.rear;
    EXPECT_NEAR(car->CalcUndersteer(), c.value, 1e-6) << c.front << " " << c.rear;
  }
}

}  // namespace

namespace {

TEST_F(RCarStepTest, ForceFeedbackFlashLightsAndHoverControllers) {
  MakeCar("animation\n{\n  flash_lights=100\n}\n");
  // The one key sets both times: 100 ms lit, then 100 ms dark.
  EXPECT_EQ(car->GetFlashLights().onTime, 100);
  EXPECT_EQ(car->GetFlashLights().offTime, 100);
  for (int i = 0; i < 8; i++) {
    EXPECT_FLOAT_EQ(car->GetHoverController(i).P, 1);
    EXPECT_FLOAT_EQ(car->GetHoverController(i).I, 0);
    EXPECT_FLOAT_EQ(car->GetHoverController(i).D, 0.05f);
  }
  // The blinker advances 1 ms per step.
  for (int i = 0; i < 150; i++)
    car->Step();
  // 150 steps end 50 ms into the dark half. The host's time is not moved here, so the blinker
  // counts steps.
  EXPECT_FALSE(car->GetFlashLights().IsLit());
  // A plug-in's force-feedback value reaches the filter and the car's value.
  RCarPhysicsOutput out = IdentityOutput();
  out.ffValue = 0.25f;
  car->SetPhysicsPlugin(std::make_unique<PluginDouble>(&factory.log, out));
  car->Step();
  car->PostStep();
  EXPECT_FLOAT_EQ(car->GetFFFilter().value, 0.25f);
  EXPECT_FLOAT_EQ(car->GetFFValue(), 0.25f);
}

}  // namespace
