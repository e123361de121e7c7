// Whole races run by the manager on the demo track: the race requests its four cars (the demo
// car copied into a folder of another name), the lights start it, and a test driver along the
// track's spline drives every car from inside the step. Laps and splits come from the cars'
// own post-steps; the race ends with its results, standings and best laps. The same race on
// the simulation thread ends the same way. The track is textured, so SDL makes an offscreen GL
// context.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/core/qinfo.h"
#include "sim/console/rconsole.h"
#include "sim/console/rscript.h"
#include "sim/controls/rcontrol.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/race/rbestlaps.h"
#include "sim/race/rcardriver.h"
#include "sim/race/rmanager.h"
#include "sim/race/rrace.h"
#include "sim/race/rscene.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rtime.h"
#include "sim/race/rmodel.h"
#include "sim/track/ranimated.h"
#include "sim/track/rmovablebodylist.h"
#include "sim/track/rtrackvrml.h"
#include "world/worldgeodenode.h"
#include "world/worldscene.h"
#include "zq/anim/danimmixer.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rengine.h"
#include "support/racefixture.h"
#include "support/splinesteer.h"
#include "testsupport/appwindow.h"
#include "testsupport/tempdir.h"
#include "zq/texture/dglobal.h"

namespace {

namespace fs = std::filesystem;

// Follows its lane of the road 15 m ahead at its own speed, slower for the bends. Called on
// the stepping thread, for one car at a time.
class SplineDriver : public RCarDriver {
 public:
  explicit SplineDriver(const RTrack* track) {
    const float total = track->GetTrackLength();
    for (int l = 0; l < 2; l++)
      for (float d = 0; d < total; d += 1.0f) {
        DVector3 p[2];
        track->GetSplinePosition(d, p, l == 0 ? 0.3f : 0.7f);
        lanes[l].push_back(p[0]);
      }
  }
  void Drive(RCar* car) override {
    const size_t b = static_cast<size_t>(car->GetIndex());
    if (cursor.size() <= b) cursor.resize(b + 1, -1);
    // The leader is fastest, so nobody has to pass.
    SteerAlong(lanes[b % 2], &cursor[b], car, 30.0f - 1.0f * static_cast<float>(b));
  }

 private:
  std::vector<DVector3> lanes[2];
  std::vector<int> cursor;
};

IniKeys RaceKeys(bool async, int laps, int timeLimitS) {
  IniKeys k = {{"dbg_car.max_force", "20000"},
               {"assist.auto_shift", "1"},
               {"assist.auto_clutch", "1"},
               {"ini.ff_damping", "1"},
               {"limits.max_sim_time_per_frame", "50"},
               {"race.laps", std::to_string(laps)},
               {"race.max_time_race", std::to_string(timeLimitS)},
               {"race.quickstart", "1"},
               {"race.car", "my_r1"},
               {"race.ai_car", "my_r1"},
               {"race.ai_cars", "3"},
               {"race.driver", "Ann"},
               {"race.cid", "c1"},
               {"dbg_car.start_ai", "1"},
               {"console.maxline", "2000"}};
  if (async) k["physics.async"] = "1";
  return k;
}

// What one race ended with.
struct Outcome {
  int laps[4] = {};
  float distance[4] = {};
  int order[4] = {};
  int endTime = 0;
};

class RaceGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "racegl", 64, 64), nullptr);
    zqGetDGlobal();
    CopySourceData({"cars/default", "cars/tovik_r1", "tracks/tovik_ring"});
    // The same car under another folder name: records must name the folder.
    fs::copy(fs::path("data/cars/tovik_r1"), fs::path("data/cars/my_r1"),
             fs::copy_options::recursive);
  }
  void TearDown() override {
    End();
    delete app;
  }
  // A manager with the track loaded, the event started and the cars requested.
  void Begin(const IniKeys& keys, int cars = 4) {
    WriteIni("tovik.ini", keys);
    m = std::make_unique<RManager>(0);
    ASSERT_TRUE(m->Create());
    ASSERT_TRUE(m->LoadTrack("tovik_ring"));
    driver = std::make_unique<SplineDriver>(m->GetTrack());
    m->SetCarDriver(driver.get());
    race = m->GetRace();
    race->SetExpectedCars(cars);
    race->StartEvent();
    ASSERT_TRUE(m->EngageControllers());
    ASSERT_TRUE(race->RequestAllCarsToEnter());
    ASSERT_EQ(m->GetScene()->GetCarCount(), cars);
  }
  void End() {
    if (m) m->SetCarDriver(nullptr);
    m.reset();
    driver.reset();
  }
  // Runs frames until the race is over or `limitMs` of simulation time have passed. In step
  // mode real time is a stopwatch moved 20 ms a frame; on the thread it is the real clock,
  // sped up.
  void Run(int limitMs, bool async) {
    ManualStopwatch* sw = nullptr;
    if (!async) {
      auto p = std::make_unique<ManualStopwatch>();
      sw = p.get();
      m->GetTime()->SetStopwatch(std::move(p));
    } else {
      m->GetTime()->SetRealTimeScale(20.0f);
    }
    m->Pause(false);
    m->GetSimThread()->Start();
    while (race->GetState() < RRace::ALL_FINISHED && m->GetTime()->GetSimTime() < limitMs) {
      if (sw) sw->Advance(20);
      m->Update();
      m->PaintRace();
    }
    m->Pause(true);
  }
  Outcome Result() const {
    Outcome o;
    RScene* scene = m->GetScene();
    for (int i = 0; i < 4; i++) {
      o.laps[i] = scene->GetCurLapOf(i);
      o.distance[i] = scene->GetCar(i)->GetRaceDistance();
      o.order[i] = race->GetRunningOrder(i);
    }
    o.endTime = m->GetTime()->GetSimTime();
    return o;
  }

  TempDir dir;
  QApp* app = nullptr;
  std::unique_ptr<RManager> m;
  std::unique_ptr<SplineDriver> driver;
  RRace* race = nullptr;
};

TEST_F(RaceGL, FourCarsRaceThreeLapsWithResultsAndBestLaps) {
  Begin(RaceKeys(false, 3, 0));
  RScene* scene = m->GetScene();
  for (int i = 0; i < 4; i++) {
    const RCar* car = scene->GetCar(i);
    EXPECT_TRUE(car->GetFlags() & RCar::AI_DRIVEN) << i;
    EXPECT_EQ(race->GetGridPosition(car), i);
  }
  EXPECT_STREQ(scene->GetCar(2)->GetDriverName(), "AI-2");
  Run(700000, false);
  ASSERT_EQ(race->GetState(), RRace::ALL_FINISHED) << m->GetTime()->GetSimTime();
  const Outcome o = Result();
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(o.laps[i], 3) << i;
    EXPECT_TRUE(scene->GetCar(i)->GetFlags() & RCar::FINISHED) << i;
    // Every lap has its splits at both intermediate lines, in order.
    for (int lap = 0; lap < 3; lap++) {
      const int s1 = scene->GetSplitOf(i, lap, 1), s2 = scene->GetSplitOf(i, lap, 2);
      EXPECT_GT(s1, 20000) << i << " lap " << lap;
      EXPECT_GT(s2, s1) << i << " lap " << lap;
      EXPECT_GT(scene->GetLapTimeOf(i, lap), s2) << i << " lap " << lap;
    }
  }
  // The fastest car leads and wins; the standings are by laps, then time.
  const RStandings& standings = race->GetStandings(RRace::SESSION_RACE);
  ASSERT_EQ(standings.GetCount(), 4);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(standings.GetEntry(i).carIndex, i);
    EXPECT_EQ(standings.GetEntry(i).laps, 3);
  }
  EXPECT_EQ(race->GetFinishedCount(), 4);
  // The results view is up, the winner in its first row.
  EXPECT_EQ(race->GetRaceView(), 4);
  const std::vector<RRace::Box> table = race->BuildView(4);
  ASSERT_GT(table.size(), 5u);
  EXPECT_STREQ(table[5].text.cstr(), "1");
  EXPECT_STREQ(table[6].text.cstr(), "Ann");
  // The track's trigger line half way round ran its command ("echo halfway") from the step.
  bool halfway = false;
  for (const auto& line : m->GetConsole()->GetLines())
    halfway = halfway || line == "halfway";
  EXPECT_TRUE(halfway);
  // The player's result went to the statistics client, and the roster to short_term.ini.
  ASSERT_EQ(m->GetRaceResults().size(), 1u);
  const RStatsResult& r = m->GetRaceResults()[0];
  EXPECT_EQ(r.laps, 3);
  EXPECT_STREQ(r.car.cstr(), "my_r1");
  EXPECT_STREQ(r.cid.cstr(), "c1");
  EXPECT_EQ(r.bestLap, scene->GetBestLapTimeOf(0));
  EXPECT_GT(r.distance, 3 * 3800);
  QInfo roster("short_term.ini");
  EXPECT_EQ(roster.GetInt("lastrace.cars", 0), 4);
  EXPECT_STREQ(roster.GetStringStatic("lastrace.car0.name", ""), "Ann");
  EXPECT_STREQ(roster.GetStringStatic("lastrace.car3.cid", ""), "AI");

  // The pause saved the track's best laps under the folder name; the next race reads them.
  int best = scene->GetBestLapTimeOf(0);
  for (int i = 1; i < 4; i++)
    best = std::min(best, scene->GetBestLapTimeOf(i));
  End();
  {
    QInfo saved("data/tracks/tovik_ring/bestlaps.ini");
    EXPECT_EQ(saved.GetInt("results.best0.laptime", 0), best);
    EXPECT_STREQ(saved.GetStringStatic("results.best0.car_id", ""), "my_r1");
  }
  WriteIni("tovik.ini", RaceKeys(false, 3, 0));
  m = std::make_unique<RManager>(0);
  ASSERT_TRUE(m->Create());
  ASSERT_TRUE(m->LoadTrack("tovik_ring"));
  EXPECT_EQ(m->GetTrackBestLaps()->GetLapTime(0), best);
  EXPECT_STREQ(m->GetTrackBestLaps()->GetCarID(0), "my_r1");
  EXPECT_EQ(m->GetTrackBestLaps()->GetLapTime(11), 0);
}

TEST_F(RaceGL, TheSameRaceOnTheSimulationThreadEndsTheSame) {
  Begin(RaceKeys(false, 1, 0));
  Run(400000, false);
  ASSERT_EQ(race->GetState(), RRace::ALL_FINISHED);
  const Outcome stepped = Result();
  End();
  Begin(RaceKeys(true, 1, 0));
  ASSERT_TRUE(m->GetSimThread()->IsAsync());
  Run(400000, true);
  ASSERT_EQ(race->GetState(), RRace::ALL_FINISHED);
  const Outcome threaded = Result();
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(threaded.laps[i], stepped.laps[i]) << i;
    EXPECT_EQ(threaded.order[i], stepped.order[i]) << i;
    // The frames fall at other times, so the race rules see the field a little later or
    // earlier; the cars themselves are stepped alike.
    EXPECT_NEAR(threaded.distance[i], stepped.distance[i], 60.0f) << i;
  }
  EXPECT_NEAR(threaded.endTime, stepped.endTime, 3000);
}

// Long enough for the thread checker to see the frame and the steps meet often.
TEST_F(RaceGL, ThreadedRaceOfAMinute) {
  Begin(RaceKeys(true, 0, 60));
  Run(70000, true);
  EXPECT_GE(race->GetState(), RRace::ALL_FINISHED);
  EXPECT_GE(m->GetTime()->GetSimTime(), 60000);
  for (int i = 0; i < 4; i++)
    EXPECT_GT(m->GetScene()->GetCar(i)->GetRaceDistance(), 500.0f) << i;
}

TEST_F(RaceGL, ResetPlacesTheCarsBackOnTheGridAndTheStateFileRoundTrips) {
  Begin(RaceKeys(false, 3, 0));
  Run(20000, false);
  RScene* scene = m->GetScene();
  std::vector<DVector3> grid;
  for (int i = 0; i < 4; i++) {
    const RGridPos& g = m->GetTrack()->GetGridPos(i);
    grid.push_back(g.from);
    EXPECT_GT((scene->GetCar(i)->GetBody()->position - g.from).Length(), 50.0f) << i;
  }
  // The state file keeps the clock and the cars' poses.
  const DVector3 before = scene->GetCar(1)->GetBody()->position;
  const int timeBefore = m->GetTime()->GetSimTime();
  ASSERT_TRUE(m->SaveState());
  m->ResetRace();
  EXPECT_EQ(race->GetState(), RRace::WAIT_FOR_CARS);
  for (int i = 0; i < 4; i++) {
    const RCar* car = scene->GetCar(i);
    const DVector3 front = car->BodyToWorld(DVector3(0, 0, car->GetBody()->length * 0.5f));
    EXPECT_LT(std::hypot(front.x - grid[static_cast<size_t>(i)].x,
                         front.z - grid[static_cast<size_t>(i)].z),
              0.01f)
        << i;
    EXPECT_LT(car->GetBody()->velocity.Length(), 1e-3f) << i;
  }
  ASSERT_TRUE(m->LoadState());
  EXPECT_EQ(m->GetTime()->GetSimTime(), timeBefore);
  EXPECT_LT((scene->GetCar(1)->GetBody()->position - before).Length(), 1e-3f);
  // A state file of another field is refused and changes nothing.
  RCar* extra = new RCar("tovik_r1", 0u, m->GetCarHost());
  ASSERT_TRUE(extra->Load());
  ASSERT_TRUE(scene->AddCar(extra));
  MessageCapture cap;
  EXPECT_FALSE(m->LoadState());
  EXPECT_TRUE(cap.Contains("the file holds 4 cars, the scene 5"));
}

TEST_F(RaceGL, DisqualifiedCarTakesItsPitStopAndIsHidden) {
  IniKeys keys = RaceKeys(false, 3, 0);
  keys["race.ai_cars"] = "0";
  Begin(keys, 1);
  RCar* car = m->GetScene()->GetCar(0);
  Run(3000, false);
  ASSERT_EQ(race->GetState(), RRace::RUNNING);
  car->AddRaceFlags(RCar::RACE_DISQUALIFIED);
  EXPECT_TRUE(car->GetFlags() & RCar::PIT_REQUESTED);
  // On along the straight to the pit entry (88 m after the line); nobody else is near.
  Run(20000, false);
  EXPECT_EQ(car->GetFlags() & (RCar::PIT_REQUESTED | RCar::IN_PIT | RCar::HIDDEN),
            unsigned(RCar::IN_PIT | RCar::HIDDEN));
  int entries = 0, hides = 0;
  for (const auto& line : m->GetConsole()->GetLines()) {
    entries += line == "Pitstop entry.";
    hides += line == "No cars close; hide.";
  }
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(hides, 1);
  // The disqualified car reports nothing.
  race->OutRaceResults();
  ASSERT_EQ(m->GetRaceResults().size(), 1u);
  EXPECT_EQ(m->GetRaceResults()[0].distance, 0);
}

TEST_F(RaceGL, DrivingLevelChangesGripAndTorqueOnTheCar) {
  // Full throttle from the grid for two seconds: the level's torque factor slows the car.
  float speeds[2] = {0, 0}, torque[2] = {0, 0};
  for (int level = 0; level < 2; level++) {
    IniKeys keys = RaceKeys(false, 3, 0);
    keys["race.ai_cars"] = "0";
    keys["dbg_car.start_ai"] = "0";
    keys["race.level"] = std::to_string(level);
    keys["levels.level1.grip"] = "0.6";
    keys["levels.level1.torque"] = "0.5";
    Begin(keys, 1);
    RCar* car = m->GetScene()->GetCar(0);
    EXPECT_EQ(car->GetRaceLevel(), level);
    EXPECT_FLOAT_EQ(car->GetEffectiveGrip(), level ? 0.6f : 1.0f);
    torque[level] = car->GetEngine()->GetDriveTorque(4000);
    auto p = std::make_unique<ManualStopwatch>();
    ManualStopwatch* sw = p.get();
    m->GetTime()->SetStopwatch(std::move(p));
    m->Pause(false);
    m->GetSimThread()->Start();
    m->RunRaceCommand("trigger lights");
    while (race->GetState() != RRace::RUNNING) {
      sw->Advance(20);
      m->Update();
      m->PaintRace();
    }
    const int start = m->GetTime()->GetSimTime();
    // The player's pedal, through the controllers as in a race.
    // A throttle control held down, as a controller's pedal would be.
    RControl throttle;
    throttle.SetValue(1.0f);
    m->GetControllerEngine()->SetControl(RControllerEngine::CONTROL_THROTTLE, &throttle);
    while (m->GetTime()->GetSimTime() < start + 2000) {
      sw->Advance(20);
      m->Update();
    }
    speeds[level] = car->GetBody()->velocity.Length();
    End();
  }
  EXPECT_NEAR(torque[1], 0.5f * torque[0], 1e-3f * torque[0]);
  EXPECT_GT(torque[0], 0.0f);
  EXPECT_GT(speeds[0], 5.0f);
  EXPECT_LT(speeds[1], speeds[0] * 0.8f);
}

}  // namespace

// The demo track's animated objects in the running program: their models are in the race's
// scene, and the flag, told by a console line to loop its wave, waves as the frames are painted.
TEST_F(RaceGL, TheDemoTracksAnimatedObjectsAreShownAndMove) {
  Begin(RaceKeys(false, 1, 0));
  RMovableBodyList* movables = m->GetTrack()->GetMovableBodies();
  ASSERT_EQ(movables->GetCount(), 5);
  for (const char* name : {"cone0", "cone1", "cone2", "barrier", "flag"})
    EXPECT_NE(m->GetWorldScene()->FindNode(name), nullptr) << name;
  auto* flag = dynamic_cast<RAnimatedAniBone*>(movables->Get(4));
  ASSERT_NE(flag, nullptr);
  const DGeob* cloth = flag->model->GetGeodeNode()->GetGeode()->GetGeob(0);
  const int tip = cloth->GetVertexCount() - 1;  // the top corner away from the pole
  const float restZ = cloth->GetVertices()[3 * tip + 2];
  RScript("anicmd 2 playloop 1");
  ASSERT_EQ(flag->GetMixer()->GetEntryCount(), 1);
  // The program's frame: the steps, then the scene painted (which brings the objects up to date).
  auto stopwatch = std::make_unique<ManualStopwatch>();
  ManualStopwatch* sw = stopwatch.get();
  m->GetTime()->SetStopwatch(std::move(stopwatch));
  m->GetScene()->SetCamMode(0);  // the focus car's cameras, as a race shows it
  m->Pause(false);
  m->GetSimThread()->Start();
  while (m->GetTime()->GetSimTime() < 1000) {
    sw->Advance(20);
    m->Update();
    m->GetScene()->Paint();
  }
  m->Pause(true);

  EXPECT_GT(flag->GetMixer()->GetEntry(0)->clock, 0.0f);
  EXPECT_GT(std::fabs(cloth->GetVertices()[3 * tip + 2] - restZ), 0.05f);
  // The cones and the barrier wait, frozen, where the track puts them.
  auto* cone = dynamic_cast<RAnimatedPhy*>(movables->Get(0));
  ASSERT_NE(cone, nullptr);
  cone->body->Sync(0);
  EXPECT_LT((cone->body->position - cone->position).Length(), 0.02f);
}
