// The first headless race: the demo car on the demo track in the scene, stepped as the race
// steps it (car step, world update, post-step with the timing lines), driven by a steering
// controller that follows the track's spline. Textured models need a GL context, which SDL
// makes offscreen without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qrect.h"
#include "physics/pnewtonworld.h"
#include "physics/ptimeline.h"
#include "sim/race/rscene.h"
#include "sim/race/rscenehost.h"
#include "sim/race/rtime.h"
#include "sim/track/rtrackground.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rgearbox.h"
#include "support/demotrack.h"
#include "support/splinesteer.h"
#include "testsupport/appwindow.h"
#include "testsupport/messagelog.h"
#include "testsupport/tempdir.h"
#include "zq/texture/dglobal.h"

namespace {

const char* kMainIni =
    "dbg_car\n{\n  max_force=20000\n}\n"
    "assist\n{\n  auto_shift=1\n  auto_clutch=1\n}\n"
    "ini\n{\n  ff_damping=1\n}\n";

struct CarServices : RCarHost {
  std::unique_ptr<QInfo> ini;
  const RGround* ground = nullptr;
  const RTime* clock = nullptr;
  const QInfo* GetMainIni() const override { return ini.get(); }
  const RGround* GetGround() const override { return ground; }
  int GetSimTime() const override { return clock ? clock->GetSimTime() : 0; }
};

// The race around the scene: the track's timing lines, crossed in each car's post-step.
struct Race : RSceneHost {
  RTrackVRML* track = nullptr;
  RScene* scene = nullptr;
  RTime* clock = nullptr;
  std::vector<DVector3> last;
  std::vector<std::vector<int>> laps;  // completed lap times per car

  int GetTimeLineCount() const override { return track->GetTimeLineCount(); }
  bool IsPointToPoint() const override {
    return (track->GetFlags() & RTrack::FLAG_POINT_TO_POINT) != 0;
  }
  void PostStepCar(RCar* car) override {
    RSceneHost::PostStepCar(car);
    const size_t b = static_cast<size_t>(car->GetIndex());
    const DVector3 now = car->GetBody()->position;
    if (b < last.size()) {
      const int k = scene->GetNextTimeLineOf(car->GetIndex());
      if (k < track->GetTimeLineCount() && track->GetTimeLine(k)->IsCrossed(last[b], now))
        scene->CrossTimeline(car, clock->GetSimTime());
      last[b] = now;
    }
  }
  void OnLap(RCar* car, int lap) override {
    const size_t b = static_cast<size_t>(car->GetIndex());
    if (lap > 0 && b < laps.size())
      laps[b].push_back(scene->GetLapTimeOf(car->GetIndex(), lap - 1));
  }
};

bool Finite(const DVector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class HeadlessRace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "racetest", 32, 32), nullptr);
    zqGetDGlobal();
    ASSERT_TRUE(demo.Load());
    world = demo.world.get();
    track = demo.track.get();
    ground = demo.ground.get();
    TempDir::WriteFile("tovik.ini", kMainIni);
    carHost.ini = std::make_unique<QInfo>("tovik.ini");
    carHost.ground = ground;
    clock = std::make_unique<RTime>(carHost.ini.get());
    carHost.clock = clock.get();
    scene = std::make_unique<RScene>(world, clock.get(), &race);
    race.track = track;
    race.scene = scene.get();
    race.clock = clock.get();
    // The middle of the road every metre, for the steering controller.
    const RSplineRep& s = track->GetSplines();
    float total = 0;
    for (int i = 0; i < s.GetLineCount(); i++)
      total += s.GetLine(i)->length;
    for (float d = 0; d < total; d += 1.0f) {
      DVector3 p[2];
      track->GetSplinePosition(d, p, 0.5f);
      path.push_back(p[0]);
    }
  }
  void TearDown() override {
    scene.reset();
    demo.Reset();
    delete app;
  }

  // A car standing at grid place `slot`, facing along it; rows beyond the track's places
  // continue backwards in the same lanes.
  RCar* AddCar(int slot) {
    const int places = track->GetGridPosCount();
    const RGridPos& g = track->GetGridPos(slot % places);
    DVector3 facing = g.from - g.to;
    facing.y = 0;
    facing.Normalize();
    const DVector3 at = g.from - facing * (16.0f * static_cast<float>(slot / places) * 5.0f);
    RCar* car = new RCar("tovik_r1", 0u, &carHost);
    if (!car->Load()) {
      delete car;
      return nullptr;
    }
    const float heading = std::atan2(facing.x, facing.z);
    car->SetRotation(DQuat(std::cos(heading / 2), 0, std::sin(heading / 2), 0));
    car->SetPosition(at + DVector3(0, 0.30f + 0.313f + 0.02f, 0));
    if (!scene->AddCar(car)) {
      delete car;
      return nullptr;
    }
    race.last.push_back(car->GetBody()->position);
    race.laps.emplace_back();
    cursor.push_back(-1);
    return car;
  }

  // Steering towards the road's middle 15 m ahead; the throttle and brakes hold the speed.
  void Drive(RCar* car, float speed) {
    SteerAlong(path, &cursor[static_cast<size_t>(car->GetIndex())], car, speed);
  }

  // One 1 ms step of the race. Without drivers the cars keep their controls (none: they stand).
  void Step(float speed) {
    if (drivers)
      for (int i = 0; i < scene->GetCarCount(); i++)
        Drive(scene->GetCar(i), speed);
    scene->StepCars(0);
    scene->UpdateEffectsAndAI();
    scene->RecordReplayFrame();
    clock->AddSimTime(1);
  }

  void ShiftUp() {
    for (int i = 0; i < scene->GetCarCount(); i++)
      scene->GetCar(i)->GetGearBox()->SetControlValue(RGearBox::CONTROL_SHIFT_UP, 1);
    Step(0);
    for (int i = 0; i < scene->GetCarCount(); i++)
      scene->GetCar(i)->GetGearBox()->SetControlValue(RGearBox::CONTROL_SHIFT_UP, 0);
  }

  TempDir dir;
  QApp* app = nullptr;
  DemoTrack demo;
  PNewtonWorld* world = nullptr;
  RTrackVRML* track = nullptr;
  RTrackGround* ground = nullptr;
  CarServices carHost;
  std::unique_ptr<RTime> clock;
  Race race;
  std::unique_ptr<RScene> scene;
  std::vector<DVector3> path;
  std::vector<int> cursor;
  bool drivers = true;
};

TEST_F(HeadlessRace, TheDemoCarDrivesThreeSteadyLaps) {
  RCar* car = AddCar(0);
  ASSERT_NE(car, nullptr);
  MessageLog log;
  for (int i = 0; i < 1500; i++)
    Step(0);
  ShiftUp();
  bool finite = true;
  for (int t = 0; t < 600000 && race.laps[0].size() < 3; t++) {
    Step(30);
    finite = finite && Finite(car->GetBody()->position) && Finite(car->GetBody()->velocity);
    if (!finite) break;
  }
  ASSERT_TRUE(finite);
  ASSERT_EQ(race.laps[0].size(), 3u);
  const float lap2 = static_cast<float>(race.laps[0][1]);
  const float lap3 = static_cast<float>(race.laps[0][2]);
  EXPECT_NEAR(lap3 / lap2, 1.0f, 0.01f);
  // 3.9 km at no more than 30 m/s, slower through the bends.
  EXPECT_GT(lap2, 130000.0f);
  EXPECT_LT(lap2, 200000.0f);
  EXPECT_EQ(scene->GetBestLapTime(car),
            std::min({race.laps[0][0], race.laps[0][1], race.laps[0][2]}));
  EXPECT_EQ(log.Count(""), 0);
}

TEST_F(HeadlessRace, FiftyCarsRunAMinuteOnTheGrid) {
  for (int i = 0; i < RScene::kMaxCars; i++)
    ASSERT_NE(AddCar(i), nullptr) << i;
  drivers = false;
  MessageLog log;
  for (int i = 0; i < 1500; i++)
    Step(0);
  ShiftUp();
  for (int t = 0; t < 58500; t++)
    Step(0);
  for (int i = 0; i < scene->GetCarCount(); i++) {
    const RCar* car = scene->GetCar(i);
    EXPECT_TRUE(Finite(car->GetBody()->position)) << i;
    EXPECT_LT(car->GetBody()->velocity.Length(), 0.5f) << i;
  }
  EXPECT_EQ(log.Count(""), 0);
}

}  // namespace
