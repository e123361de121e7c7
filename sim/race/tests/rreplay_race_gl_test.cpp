// Recordings of whole races on the demo track: four robot cars recorded, saved and played in
// a fresh race; a driven lap that becomes the ghost of the next. The track is textured, so
// SDL makes an offscreen GL context.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "sim/race/rghost.h"
#include "sim/race/rmanager.h"
#include "sim/race/rrace.h"
#include "sim/race/rreplay.h"
#include "sim/race/rscene.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rtime.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "support/racefixture.h"
#include "support/splinesteer.h"
#include "testsupport/appwindow.h"
#include "testsupport/tempdir.h"
#include "zq/texture/dglobal.h"

namespace {

namespace fs = std::filesystem;

IniKeys RaceKeys(int aiCars) {
  return {{"dbg_car.max_force", "20000"},
          {"assist.auto_shift", "1"},
          {"assist.auto_clutch", "1"},
          {"limits.max_sim_time_per_frame", "200"},
          {"race.laps", "3"},
          {"race.quickstart", "1"},
          {"race.car", "tovik_r1"},
          {"race.ai_car", "tovik_r1"},
          {"race.ai_cars", std::to_string(aiCars)},
          {"dbg_car.start_ai", aiCars > 0 ? "1" : "0"},
          {"ghost.enable", "1"}};
}

struct Pose {
  DVector3 pos;
  DMatrix3 R;
};

class ReplayRaceGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "replaygl", 64, 64), nullptr);
    zqGetDGlobal();
    CopySourceData({"cars/default", "cars/tovik_r1", "tracks/tovik_ring"});
  }
  void TearDown() override {
    if (m) m->SetCarDriver(nullptr);
    m.reset();
    delete app;
  }
  void Open(const IniKeys& keys) {
    WriteIni("tovik.ini", keys);
    m.reset();
    m = std::make_unique<RManager>(0);
    ASSERT_TRUE(m->Create());
    ASSERT_TRUE(m->LoadTrack("tovik_ring"));
  }
  void Begin(const IniKeys& keys, int cars) {
    Open(keys);
    race = m->GetRace();
    race->SetExpectedCars(cars);
    race->StartEvent();
    ASSERT_TRUE(m->EngageControllers());
    ASSERT_TRUE(race->RequestAllCarsToEnter());
    ASSERT_EQ(m->GetScene()->GetCarCount(), cars);
    auto sw = std::make_unique<ManualStopwatch>();
    stopwatch = sw.get();
    m->GetTime()->SetStopwatch(std::move(sw));
    m->Pause(false);
    m->GetSimThread()->Start();
  }
  void Frame(int ms) {
    stopwatch->Advance(ms);
    m->Update();
    m->PaintRace();
  }

  TempDir dir;
  QApp* app = nullptr;
  std::unique_ptr<RManager> m;
  RRace* race = nullptr;
  ManualStopwatch* stopwatch = nullptr;
};

TEST_F(ReplayRaceGL, FourCarsRecordedSavedAndPlayedInAFreshRace) {
  Begin(RaceKeys(3), 4);
  // After a frame that ends at 100 k + 1 ms the cars stand as the frame of 100 k recorded them.
  std::map<int, std::vector<Pose>> truth;
  Frame(1);
  for (int k = 1; k <= 200; k++) {
    Frame(100);
    ASSERT_EQ(m->GetTime()->GetSimTime(), 100 * k + 1);
    std::vector<Pose>& poses = truth[100 * k];
    for (int i = 0; i < 4; i++)
      poses.push_back({m->GetScene()->GetCar(i)->GetBody()->position,
                       m->GetScene()->GetCar(i)->GetBody()->R});
  }
  EXPECT_GT(truth[20000][0].pos.Distance(truth[100][0].pos), 100.0f);  // they did drive
  ASSERT_TRUE(m->GetReplay()->Save("race.rpl"));

  Open(RaceKeys(0));
  RReplay* replay = m->GetReplay();
  ASSERT_TRUE(replay->Load("race.rpl"));
  RScene* scene = m->GetScene();
  ASSERT_EQ(scene->GetCarCount(), 4);
  EXPECT_EQ(replay->GetStartTime(), 0);
  EXPECT_EQ(replay->GetEndTime(), 20000);
  for (int t = 100; t < 20000; t += 100) {
    ASSERT_TRUE(replay->Seek(t)) << t;
    for (int i = 0; i < 4; i++) {
      const RBody* body = scene->GetCar(i)->GetBody();
      EXPECT_LT(body->position.Distance(truth[t][i].pos), 1e-3f) << t << " car " << i;
      // The recorded pose passes through a single-precision quaternion; the matrix it gives back
      // differs from the body's own by a little over 1e-3 in some poses of this race.
      for (int e = 0; e < 9; e++)
        EXPECT_NEAR(body->R.m[e], truth[t][i].R.m[e], 2e-3f) << t << " car " << i;
    }
    // Between two frames the pose lies between their poses.
    ASSERT_TRUE(replay->Seek(t + 50)) << t;
    for (int i = 0; i < 4; i++) {
      const DVector3 mid = (truth[t][i].pos + truth[t + 100][i].pos) * 0.5f;
      EXPECT_LT(scene->GetCar(i)->GetBody()->position.Distance(mid), 0.05f) << t << " car " << i;
    }
  }
}

TEST_F(ReplayRaceGL, TheSecondLapShowsTheFirstLapAsItsGhost) {
  fs::copy("data/cars/tovik_r1", "data/cars/tovik_r1_ghost", fs::copy_options::recursive);
  Begin(RaceKeys(0), 1);
  MiddleDriver human(m->GetTrack());
  m->SetCarDriver(&human);
  RScene* scene = m->GetScene();
  RCar* car = scene->GetCar(0);
  // The test driver steers through the AI hook; the ghost was made for the player's car.
  car->EnableAI();
  RCar* ghost = scene->GetGhostCar();
  ASSERT_NE(ghost, nullptr);
  EXPECT_EQ(ghost->GetIndex(), car->GetIndex());
  // Lap 0's path by lap time, then lap 1 beside it.
  std::map<int, DVector3> firstLap;
  int checked = 0, lapZero = 0;
  while (scene->GetCurLapOf(0) < 2 && m->GetTime()->GetSimTime() < 400000) {
    Frame(20);
    const int lap = scene->GetCurLapOf(0), t = scene->GetCurLapTimeOf(0);
    if (lap == 0) {
      firstLap[t] = car->GetBody()->position;
      EXPECT_TRUE(ghost->GetFlags() & RCar::HIDDEN) << t;
    } else if (lap == 1 && t > 200 && t < lapZero - 200) {
      ASSERT_FALSE(ghost->GetFlags() & RCar::HIDDEN) << t;
      // The ghost stands where the car stood at this lap time of the first lap.
      auto after = firstLap.lower_bound(t);
      ASSERT_NE(after, firstLap.end());
      auto before = std::prev(after);
      const float f = static_cast<float>(t - before->first) /
                      static_cast<float>(after->first - before->first);
      const DVector3 then = before->second + (after->second - before->second) * f;
      EXPECT_LT(ghost->GetBody()->position.Distance(then), 0.5f) << t;
      checked++;
    }
    if (lap == 1 && lapZero == 0) {
      lapZero = scene->GetLapTimeOf(0, 0);
      EXPECT_EQ(scene->GetGhostPlayback()->GetLapTime(), lapZero);
      EXPECT_EQ(scene->GetGhostPlayback()->GetCount(), lapZero / 100 + 1);
    }
  }
  ASSERT_EQ(scene->GetCurLapOf(0), 2) << m->GetTime()->GetSimTime();
  EXPECT_GT(checked, 1000);
  // The slower or faster second lap decides the playback.
  const int lapOne = scene->GetLapTimeOf(0, 1);
  EXPECT_EQ(scene->GetGhostPlayback()->GetLapTime(), std::min(lapZero, lapOne));

  // The console saves the playback into the track's ghosts folder and loads it back.
  ASSERT_TRUE(m->RunRaceCommand("ghost save best"));
  EXPECT_TRUE(fs::exists("data/tracks/tovik_ring/ghosts/best.ghost"));
  RGhost back;
  ASSERT_TRUE(back.Load("data/tracks/tovik_ring/ghosts/best.ghost"));
  EXPECT_EQ(back.GetLapTime(), scene->GetGhostPlayback()->GetLapTime());
  EXPECT_FALSE(m->RunRaceCommand("ghost save ../../x"));
}

}  // namespace
