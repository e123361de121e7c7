// AI drivers in whole races on the demo track: the robots drive every car from their AI lines
// (the track's shipped default file), the race rules start and end the race. The track is
// textured, so SDL makes an offscreen GL context.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/core/qinfo.h"
#include "sim/console/rconsole.h"
#include "sim/present/raudioset.h"
#include "sim/race/rcardriver.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmanagerscenehost.h"
#include "sim/race/rrace.h"
#include "sim/race/rrobot.h"
#include "sim/race/rscene.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rstandings.h"
#include "sim/race/rtime.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rgroundsurface.h"
#include "sim/vehicle/rwheel.h"
#include "support/racefixture.h"
#include "support/splinesteer.h"
#include "testsupport/appwindow.h"
#include "testsupport/tempdir.h"
#include "zq/texture/dglobal.h"

namespace {

IniKeys AIRaceKeys(int laps, int cars) {
  return {{"dbg_car.max_force", "20000"},
          {"assist.auto_shift", "1"},
          {"assist.auto_clutch", "1"},
          {"ini.ff_damping", "1"},
          {"limits.max_sim_time_per_frame", "50"},
          {"race.laps", std::to_string(laps)},
          {"race.quickstart", "1"},
          {"race.car", "tovik_r1"},
          {"race.ai_car", "tovik_r1"},
          {"race.ai_cars", std::to_string(cars - 1)},
          {"race.driver", "Ann"},
          {"race.cid", "c1"},
          {"dbg_car.start_ai", "1"},
          {"console.maxline", "2000"}};
}

class RobotRaceGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "robotgl", 64, 64), nullptr);
    zqGetDGlobal();
    CopySourceData({"cars/default", "cars/tovik_r1", "tracks/tovik_ring"});
  }
  void TearDown() override {
    if (m) m->SetCarDriver(nullptr);
    m.reset();
    delete app;
  }
  void Begin(const IniKeys& keys, int cars) {
    WriteIni("tovik.ini", keys);
    m = std::make_unique<RManager>(0);
    ASSERT_TRUE(m->Create());
    ASSERT_TRUE(m->LoadTrack("tovik_ring"));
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
  // One frame of 20 ms.
  void Frame() {
    stopwatch->Advance(20);
    m->Update();
    m->PaintRace();
  }
  RRobot* Robot(int i) const {
    auto* host = static_cast<RManagerSceneHost*>(m->GetSceneHost());
    return host->GetRobot(m->GetScene()->GetCar(i));
  }

  TempDir dir;
  QApp* app = nullptr;
  std::unique_ptr<RManager> m;
  RRace* race = nullptr;
  ManualStopwatch* stopwatch = nullptr;
};

TEST_F(RobotRaceGL, FiveRobotsRaceThreeLaps) {
  // The reference: the best lap of the tests' steering along the middle of the road, the line
  // the shipped AI file was learned from.
  Begin(AIRaceKeys(2, 1), 1);
  MiddleDriver human(m->GetTrack());
  m->SetCarDriver(&human);
  while (race->GetState() < RRace::ALL_FINISHED && m->GetTime()->GetSimTime() < 600000)
    Frame();
  ASSERT_EQ(race->GetState(), RRace::ALL_FINISHED);
  const int reference = race->GetStandings(RRace::SESSION_RACE).GetEntry(0).bestLap;
  ASSERT_GT(reference, 0);
  RecordProperty("reference_lap_ms", reference);
  m->SetCarDriver(nullptr);
  m.reset();

  Begin(AIRaceKeys(3, 5), 5);
  RScene* scene = m->GetScene();
  const int n = 5;
  std::vector<int> contactMs(n * n, 0), worstContact(n * n, 0);
  std::vector<int> worstOffRoad(n, 0);
  while (race->GetState() < RRace::ALL_FINISHED && m->GetTime()->GetSimTime() < 1200000) {
    Frame();
    const int now = m->GetTime()->GetSimTime();
    for (int i = 0; i < n; i++) {
      const RCar* a = scene->GetCar(i);
      worstOffRoad[i] = std::max(worstOffRoad[i], a->GetOffRoadTimer().GetElapsed(now));
      for (int j = i + 1; j < n; j++) {
        const RCar* b = scene->GetCar(j);
        // Cars that have finished stop in a queue past the line; only racing counts.
        const bool racing = race->GetCarLaps(a) < 3 && race->GetCarLaps(b) < 3;
        const bool touch = racing && a->GetBody()->position.Distance(b->GetBody()->position) < 2.2f;
        int& c = contactMs[i * n + j];
        c = touch ? c + 20 : 0;
        worstContact[i * n + j] = std::max(worstContact[i * n + j], c);
      }
    }
  }
  ASSERT_EQ(race->GetState(), RRace::ALL_FINISHED) << m->GetTime()->GetSimTime();
  for (int i = 0; i < n; i++) {
    EXPECT_EQ(scene->GetCurLapOf(i), 3) << i;
    // A car off the road is put back after the recovery time, once the traffic near it has
    // passed.
    EXPECT_LT(worstOffRoad[i], 2 * RRobot::kRecoverMs) << i;
    for (int j = i + 1; j < n; j++)
      EXPECT_LE(worstContact[i * n + j], 2000) << i << "-" << j;
  }
  const RStandings& standings = race->GetStandings(RRace::SESSION_RACE);
  ASSERT_EQ(standings.GetCount(), n);
  for (int i = 1; i < n; i++) {
    const RStandings::Entry &p = standings.GetEntry(i - 1), &q = standings.GetEntry(i);
    EXPECT_TRUE(p.laps > q.laps || (p.laps == q.laps && p.time <= q.time)) << i;
  }
  for (int i = 0; i < n; i++) {
    const int best = standings.GetEntry(i).bestLap;
    EXPECT_GT(best, 0) << i;
    RecordProperty("best_lap_ms_car" + std::to_string(i), best);
    EXPECT_LT(best, reference * 11 / 10) << i << " reference " << reference;
  }
}

// A full grid: 50 robots start from the demo track's 50 places and all complete a lap without
// any body ending up at a non-finite place. In the crowd a car can end up lying on another or
// wedged in a knot of cars at a bend; it is put back further on where the road is clear, and
// the queue behind it moves again. The cars home drive on clear of the line, so it stays open
// for the others.
TEST_F(RobotRaceGL, FiftyRobotsStartFromTheGridAndCompleteALap) {
  const int n = 50;
  Begin(AIRaceKeys(1, n), n);
  RScene* scene = m->GetScene();
  ASSERT_EQ(m->GetTrack()->GetGridPosCount(), n);
  for (int i = 1; i < n; i++)
    EXPECT_GT(
        scene->GetCar(i)->GetBody()->position.Distance(scene->GetCar(i - 1)->GetBody()->position),
        4.0f)
        << i;
  auto round = [&] {
    int k = 0;
    for (int i = 0; i < n; i++)
      k += race->GetCarLaps(scene->GetCar(i)) >= 1;
    return k;
  };
  std::vector<int> home(n, -1);  // when each car finished, ms
  while (round() < n && m->GetTime()->GetSimTime() < 400000) {
    Frame();
    const int now = m->GetTime()->GetSimTime();
    for (int i = 0; i < n; i++) {
      const DVector3& p = scene->GetCar(i)->GetBody()->position;
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
          << i << " at " << now;
      if (home[i] < 0 && race->GetCarLaps(scene->GetCar(i)) >= 1) home[i] = now;
    }
  }
  RecordProperty("cars_round", round());
  RecordProperty("last_home_ms", m->GetTime()->GetSimTime());
  EXPECT_EQ(round(), n);
  // The cars home for half a minute have driven on, clear of the line, and stay on the road.
  const int now = m->GetTime()->GetSimTime();
  int clear = 0;
  for (int i = 0; i < n; i++) {
    if (home[i] < 0 || now - home[i] < 30000) continue;
    const RCar* a = scene->GetCar(i);
    EXPECT_FALSE(a->GetOffRoadTimer().IsRunning()) << i;
    EXPECT_GT(a->GetLapDistance(), 50.0f) << i;
    clear++;
  }
  EXPECT_GT(clear, n / 2);
}

// The focus car's wheels give the manager's surface sounds their levels: all four on the
// road's type while it drives along the road, none on the other types.
TEST_F(RobotRaceGL, TheFocusCarsWheelsSoundTheSurfaceTheyRunOn) {
  Begin(AIRaceKeys(2, 1), 1);
  RCar* car = m->GetScene()->GetCar(0);
  while (m->GetTime()->GetSimTime() < 10000)
    Frame();
  ASSERT_GT(car->GetSpeed(), 5.0f);
  ASSERT_FALSE(car->GetOffRoadTimer().IsRunning());
  const RGroundSurface* under = car->GetWheel(0)->GetSurface().surface;
  const int road = under ? under->type : 0;
  for (int t = 0; t < RManager::kSurfaceSounds; t++) {
    const RAudioset* set = m->GetSurfaceSound(t);
    ASSERT_NE(set, nullptr) << t;
    EXPECT_EQ(set->GetOwner(), car) << t;
    EXPECT_FLOAT_EQ(set->GetValue(), car->GetSpeed()) << t;
    if (t == road)
      EXPECT_GT(set->GetLevel(), 0) << t;
    else
      EXPECT_EQ(set->GetLevel(), 0) << t;
  }
}

// The debug drawing of the first car's AI lines: the racing line in green, seen from above.
TEST_F(RobotRaceGL, TheAILinesOverlayDrawsTheFirstCarsRacingLine) {
  auto greenPixels = [&](bool on) {
    m->GetMainIni()->SetInt("gfx.show_ai_lines", on ? 1 : 0);
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-500, 1300, -900, 100, -1000, 1000);  // the whole ring, x across, -z up
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(90, 1, 0, 0);
    m->GetScene()->PaintDebug();
    glFinish();
    std::vector<unsigned char> px(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int green = 0;
    for (size_t i = 0; i < px.size(); i += 4)
      green += px[i] < 60 && px[i + 1] > 200 && px[i + 2] < 60;
    return green;
  };
  Begin(AIRaceKeys(1, 1), 1);
  EXPECT_EQ(greenPixels(false), 0);
  EXPECT_GT(greenPixels(true), 40);
}

// Stuck on the grass a robot car would spin its wheels for the rest of the race: after the
// recovery time it is put back on the road where it left it.
TEST_F(RobotRaceGL, ACarLeftOffTheRoadIsPutBack) {
  Begin(AIRaceKeys(2, 1), 1);
  RCar* car = m->GetScene()->GetCar(0);
  while (m->GetTime()->GetSimTime() < 8000)
    Frame();
  ASSERT_FALSE(car->GetOffRoadTimer().IsRunning());
  ASSERT_GT(car->GetSpeed(), 10.0f);
  // Across the verge, facing back the way it came.
  DVector3 p[2];
  ASSERT_TRUE(m->GetTrack()->GetSplinePosition(car->GetLapDistance(), p, -0.6f));
  car->Warp(p[0] + DVector3(0, 0.3f, 0), p[0] - (p[1] - p[0]));
  int putBack = -1;
  const int from = m->GetTime()->GetSimTime();
  while (m->GetTime()->GetSimTime() < from + 12000) {
    Frame();
    if (putBack < 0 && !car->GetOffRoadTimer().IsRunning())
      putBack = m->GetTime()->GetSimTime() - from;
  }
  ASSERT_GE(putBack, 0) << "still off the road";
  EXPECT_LE(putBack, RRobot::kRecoverMs + 100);
  EXPECT_FALSE(car->GetOffRoadTimer().IsRunning());
  EXPECT_EQ(Robot(0)->GetState(), RRobot::STATE_DRIVING);
}

// A car that no robot drives is learned from as well: here it is carried along the middle of
// the road, 2 m a frame.
TEST_F(RobotRaceGL, TheLineOfACarAPersonDrivesIsLearnedToo) {
  Begin(AIRaceKeys(2, 1), 1);
  RCar* car = m->GetScene()->GetCar(0);
  car->DisableAI();
  auto* host = static_cast<RManagerSceneHost*>(m->GetSceneHost());
  host->ToggleAILearning(car);
  const RTrackVRML* track = m->GetTrack();
  for (float d = 0; d < 100; d += 2) {
    DVector3 at[2], behind[2];
    ASSERT_TRUE(track->GetSplinePosition(d, at, 0.5f));
    ASSERT_TRUE(track->GetSplinePosition(d + track->GetTrackLength() - 1, behind, 0.5f));
    car->Warp(at[0] + DVector3(0, 0.5f, 0), behind[0] + DVector3(0, 0.5f, 0));
    Frame();
  }
  const auto& lines = m->GetConsole()->GetLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "AI line 10 recorded, 1%"), lines.end());
}

// A robot learns the line its car is driven along (the hot keys' switch); the lap it learned
// is stored once.
TEST_F(RobotRaceGL, ALearnedLapIsSavedOnceAndLoadsBackEqual) {
  Begin(AIRaceKeys(2, 1), 1);
  RCar* car = m->GetScene()->GetCar(0);
  MiddleDriver human(m->GetTrack());
  m->SetCarDriver(&human);
  auto* host = static_cast<RManagerSceneHost*>(m->GetSceneHost());
  RRobot* robot = Robot(0);
  ASSERT_GT(robot->GetDriveLines().GetCount(), 100);
  EXPECT_FALSE(host->StoreLastLapAsLine(car));  // nothing learned yet
  host->ToggleAILearning(car);
  EXPECT_EQ(robot->GetState(), RRobot::STATE_LEARN);
  while (!robot->GetDriveLines().IsLearned() && m->GetTime()->GetSimTime() < 400000)
    Frame();
  ASSERT_TRUE(robot->GetDriveLines().IsLearned()) << m->GetTime()->GetSimTime();
  const RAILines& learned = robot->GetDriveLines();
  float vmax = 0;
  for (int i = 0; i < learned.GetCount(); i++) {
    EXPECT_GT(learned.GetLine(i)->u_racingline, 0.2f) << i;
    EXPECT_LT(learned.GetLine(i)->u_racingline, 0.8f) << i;
    vmax = std::max(vmax, learned.GetLine(i)->velocity);
  }
  EXPECT_GT(vmax, 20.0f);
  const bool found =
      std::any_of(m->GetConsole()->GetLines().begin(), m->GetConsole()->GetLines().end(),
                  [](const std::string& l) { return l == "AI: lap completed; Ctrl-F7 to save."; });
  EXPECT_TRUE(found);
  ASSERT_TRUE(host->StoreLastLapAsLine(car));
  EXPECT_FALSE(host->StoreLastLapAsLine(car));  // saved once
  host->ToggleAILearning(car);
  EXPECT_EQ(robot->GetState(), RRobot::STATE_START);
  RAILines back;
  back.FromSplines(m->GetTrack()->GetSplines());
  ASSERT_TRUE(back.Load(m->GetTrack()->GetFolder().cstr(), m->GetScene()->GetCar(0), nullptr));
  ASSERT_EQ(back.GetCount(), learned.GetCount());
  for (int i = 0; i < back.GetCount(); i++) {
    // Six digits, the ini tree's float form.
    EXPECT_NEAR(back.GetLine(i)->u_racingline, learned.GetLine(i)->u_racingline, 1e-5f) << i;
    EXPECT_NEAR(back.GetLine(i)->velocity, learned.GetLine(i)->velocity, 1e-4f) << i;
  }
}

}  // namespace
