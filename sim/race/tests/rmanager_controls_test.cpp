// The controllers read into the first local car, once per step.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "sim/console/rconsole.h"
#include "sim/controls/rcontrol.h"
#include "sim/controls/rcontrolcar.h"
#include "sim/controls/rcontrolhost.h"
#include "sim/controls/rcontroller.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/controls/rforcefeedbackeffect.h"
#include "sim/race/rmanager.h"
#include "sim/race/rscene.h"
#include "sim/race/rsimthread.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rgroundsurface.h"
#include "sim/vehicle/rwheel.h"
#include "sim/vehicle/rdriveline.h"
#include "sim/vehicle/rengine.h"
#include "support/racefixture.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;

// A manager with one demo car in its scene, built in a temporary folder. The car stays null when
// it cannot be loaded or added, so each test asserts on it before use.
struct ControlledRace {
  // Declared first and so destroyed last: the manager goes while its working folder still exists.
  TempDir dir;
  std::unique_ptr<RManager> m;
  RControllerEngine* engine = nullptr;
  RCar* car = nullptr;

  ControlledRace(const IniKeys& keys, unsigned carFlags) {
    for (const char* f : {"cars/default", "cars/tovik_r1"}) {
      fs::create_directories(fs::path("data") / f);
      fs::copy(fs::path(TOVIK_SOURCE_DIR) / "data" / f, fs::path("data") / f,
               fs::copy_options::recursive);
    }
    // The settings have to be on disk before the manager is created, or the keys of a test would
    // have no effect.
    WriteIni("tovik.ini", keys);
    m = std::make_unique<RManager>(0);
    m->Create();
    engine = m->GetControllerEngine();
    car = new RCar("tovik_r1", 0u);
    // A car that fails to load has not reached the scene yet, so it is deleted here.
    if (!car->Load()) {
      delete car;
      car = nullptr;
      return;
    }
    // Set before the car is added, so the scene already sees an AI or network car when it takes
    // it.
    car->SetFlag(carFlags, true);
    if (!m->GetScene()->AddCar(car)) car = nullptr;
  }
  // Counts lines, not occurrences: a line that holds the text twice adds one.
  int ConsoleLines(const std::string& text) const {
    int n = 0;
    for (const std::string& l : m->GetConsole()->GetLines())
      if (l.find(text) != std::string::npos) n++;
    return n;
  }
};

// A device that reports the safety bits a test gives it.
class SafetyDevice : public RController {
 public:
  int32_t bits = 0;
  int32_t GetSafety() const override { return bits; }
};

SafetyDevice* AddSafetyDevice(RControllerEngine* e) {
  auto d = std::make_unique<SafetyDevice>();
  d->Enable();
  // The plain pointer is taken before the move, which leaves d empty. It lets a test change the
  // bits after the engine has become the owner.
  SafetyDevice* p = d.get();
  e->AddController(std::move(d));
  return p;
}

// Controls with no device keep the value they are given through every engine step.
struct Inputs {
  // The engine is given the addresses of these controls, so this object must stay alive and in
  // place while the engine is stepped.
  RControl controls[RControllerEngine::kControls];
  explicit Inputs(RControllerEngine* e) {
    const struct {
      int index;
      float value;
    } values[] = {{RControllerEngine::CONTROL_STEER_LEFT, 0.25f},
                  {RControllerEngine::CONTROL_STEER_RIGHT, 0.75f},
                  {RControllerEngine::CONTROL_THROTTLE, 0.5f},
                  {RControllerEngine::CONTROL_BRAKES, 0.1f},
                  {RControllerEngine::CONTROL_CLUTCH, 0.4f},
                  {RControllerEngine::CONTROL_HANDBRAKE, 0.2f},
                  {RControllerEngine::CONTROL_HORN, 1.0f}};
    for (const auto& v : values) {
      controls[v.index].SetValue(v.value);
      e->SetControl(v.index, &controls[v.index]);
    }
  }
};

TEST(RManagerControls, ControllersDriveTheFirstLocalCar) {
  ControlledRace r({}, 0);
  ASSERT_NE(r.car, nullptr);
  Inputs in(r.engine);
  r.m->UpdateControls();
  const RCarControls& c = r.car->GetControls();
  EXPECT_FLOAT_EQ(c.steer, -0.5f);  // left minus right
  EXPECT_FLOAT_EQ(c.throttle, 0.5f);
  EXPECT_FLOAT_EQ(c.brakes, 0.1f);
  EXPECT_FLOAT_EQ(c.clutch, 0.4f);
  EXPECT_FLOAT_EQ(c.handbrake, 0.2f);
  EXPECT_FLOAT_EQ(c.horn, 1.0f);
  EXPECT_NEAR(r.car->GetDriveLine()->GetHandbrake(), 0.2f, 1e-3f);
  EXPECT_EQ(r.ConsoleLines("#safety 0"), 1);  // the engine's first update
  // The step reads them too.
  in.controls[RControllerEngine::CONTROL_THROTTLE].SetValue(0.75f);
  // Runs one step directly on the test's own thread; the simulation thread is not started.
  r.m->GetSimThread()->Step();
  EXPECT_FLOAT_EQ(r.car->GetControls().throttle, 0.75f);
}

TEST(RManagerControls, CarsThatOthersDriveKeepTheirControls) {
  struct Case {
    const char* name;
    unsigned flags;
    // Expected number of "#safety 0" lines, the trace of the engine's first update. An AI car is
    // local, so the devices are polled but its controls are left alone; for a network car there is
    // no poll.
    int updates;
  } cases[] = {{"AI", RCar::AI_DRIVEN, 1}, {"network", RCar::NETWORK_CAR, 0}};
  for (const Case& c : cases) {
    ControlledRace r({}, c.flags);
    ASSERT_NE(r.car, nullptr) << c.name;
    Inputs in(r.engine);
    r.m->UpdateControls();
    EXPECT_FLOAT_EQ(r.car->GetControls().throttle, 0.0f) << c.name;
    EXPECT_EQ(r.ConsoleLines("#safety 0"), c.updates) << c.name;  // a network car is not local
  }
}

TEST(RManagerControls, ForceFeedbackSeesTheFirstLocalCar) {
  for (unsigned flags : {0u, static_cast<unsigned>(RCar::AI_DRIVEN)}) {
    ControlledRace r({}, flags);
    ASSERT_NE(r.car, nullptr);
    RControlCar seen;
    // A start value that shows up if the call returns true without filling in the speed.
    seen.speed = -1;
    ASSERT_TRUE(r.engine->GetHost()->GetLocalCar(&seen));
    EXPECT_EQ(seen.computerDriven, flags != 0);
    EXPECT_FLOAT_EQ(seen.speed, r.car->GetSpeed());
    EXPECT_FLOAT_EQ(seen.rpmWarning, r.car->GetEngine()->GetNormalizedRPMWarning());
  }
  ControlledRace r({}, 0);
  ASSERT_NE(r.car, nullptr);
  r.m->GetScene()->RemoveAllCars();
  RControlCar seen;
  EXPECT_FALSE(r.engine->GetHost()->GetLocalCar(&seen));
}

// The wheel's forces from the first local car: the aligning moments of the wheels on the ground,
// the kerb's rumble by load, road noise scaled below 1 m/s, and the squeeze round the centre.
TEST(RManagerControls, ForceFeedbackInputsComeFromTheWheels) {
  // Inputs and expected gains. Two wheels on the ground give 2 x 20 = 40 of torque, which is
  // scaled by the larger of the squeeze u^2 and minFactor: 10, 20 and 40 in the three rows. Road
  // noise is 3 x 0.2 = 0.6, halved to 0.3 at 0.5 m/s.
  struct Case {
    float speed, squeeze, minFactor;
    float torque, kerb, road;
  } cases[] = {
      // Steering input 0.5 (0.75 right, 0.25 left): squeezed by u^2 = 0.25, floored at 0.1.
      {0.5f, 1.0f, 0.1f, 40 * 0.25f, 0, 0.5f * 3 * 0.2f},
      // Floor above the squeeze: the floor wins.
      {2.0f, 1.0f, 0.5f, 40 * 0.5f, 0, 3 * 0.2f},
      // u = 2 x 0.5 = 1: no squeeze at all.
      {2.0f, 2.0f, 0.1f, 40, 0, 3 * 0.2f},
  };
  for (const Case& c : cases) {
    ControlledRace r({{"controls.center_squeeze", std::to_string(c.squeeze)},
                      {"controls.center_minfactor", std::to_string(c.minFactor)}},
                     0);
    ASSERT_NE(r.car, nullptr);
    Inputs in(r.engine);
    RGroundSurface asphalt, kerb;
    asphalt.steerNoise = 0.2f;
    kerb.type = 5;
    kerb.steerNoise = 0.01f;
    for (int i = 0; i < r.car->GetWheelCount(); i++) {
      RWheel* w = r.car->GetWheel(i);
      // All wheels get the same aligning torque below, so counting the ones in the air would raise
      // the sum above 40.
      w->stateFlags = i < 2 ? 1 : 0;  // only the front wheels touch the ground
      w->aligningTorque = 20;
      w->load = 1000;
      // Road noise goes by the surface under the wheel and not by the ground flag: the third wheel
      // is off the ground here and still adds its 0.2.
      w->surfaceHit.surface = i < 3 ? &asphalt : nullptr;
    }
    r.car->GetBody()->velocity = DVector3(c.speed, 0, 0);
    r.engine->GetHost()->UpdateForceFeedback();
    // The car's own force feedback factor multiplies the result, so it is read from the car and
    // not written into the table.
    EXPECT_NEAR(r.engine->GetSteeringEffect()->gain, c.torque * r.car->GetFFFactor(), 1e-4f)
        << c.speed << " " << c.squeeze;
    EXPECT_NEAR(r.engine->GetRoadEffect()->gain, c.road, 1e-5f) << c.speed;
    EXPECT_FLOAT_EQ(r.engine->GetKerbEffect()->gain, 0.0f);
    // A kerb under the fourth wheel: its noise by the wheel's load, in the rumble's amplitude.
    r.car->GetWheel(3)->surfaceHit.surface = &kerb;
    r.engine->GetHost()->UpdateForceFeedback();
    // 0.01 noise x 1000 load x 0.001 gives 0.01. The fourth wheel counts although its ground flag
    // is 0.
    EXPECT_NEAR(r.engine->GetKerbEffect()->gain, 0.01f * 1000 * 0.001f, 1e-5f) << c.speed;
    // The surfaces are locals that are destroyed before the car, so the wheels must let go of them
    // first.
    for (int i = 0; i < r.car->GetWheelCount(); i++)
      r.car->GetWheel(i)->surfaceHit.surface = nullptr;
  }
}

TEST(RManagerControls, SafetyFaultTakesOverOnce) {
  ControlledRace r({}, 0);
  ASSERT_NE(r.car, nullptr);
  AddSafetyDevice(r.engine)->bits = 1;
  r.m->UpdateControls();
  // The fault is still present in the second update, yet the message must stay at one line.
  r.m->UpdateControls();
  EXPECT_EQ(r.ConsoleLines("Safety is NOT ok; taking over control"), 1);
  EXPECT_NE(r.car->GetRaceFlags() & RManager::RACE_TAKEN_OVER, 0);
}

TEST(RManagerControls, PollingOffStillFillsTheCar) {
  ControlledRace r({{"dbg_controls.update", "0"}}, 0);
  ASSERT_NE(r.car, nullptr);
  // A faulty device is present, so the missing messages below show that it was not polled. The
  // throttle still arrives, because copying the controls to the car does not depend on polling.
  AddSafetyDevice(r.engine)->bits = 1;
  Inputs in(r.engine);
  r.m->UpdateControls();
  EXPECT_EQ(r.ConsoleLines("#safety"), 0);
  EXPECT_FLOAT_EQ(r.car->GetControls().throttle, 0.5f);
  EXPECT_EQ(r.ConsoleLines("Safety is NOT ok"),
            0);  // the fault is seen only when polling
}

TEST(RManagerControls, IgnoreSafetyNeverTakesOver) {
  ControlledRace r({{"controls.ignore_safety", "1"}}, 0);
  ASSERT_NE(r.car, nullptr);
  AddSafetyDevice(r.engine)->bits = 4;
  r.m->UpdateControls();
  // With the setting on, the engine itself reports 0 although the device returns 4, so the manager
  // has no fault to act on.
  EXPECT_EQ(r.engine->GetSafety(), 0);
  EXPECT_EQ(r.car->GetRaceFlags() & RManager::RACE_TAKEN_OVER, 0);
}

}  // namespace
