// The race rules on a manager without a track or display: the eight race states and their
// timings for a practice, a qualifying and a race session, the lap and finishing order, the
// car-problem warnings, the grid, and the race display's text formats. Simulation time and
// the lights run on stopwatches the test drives.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qinfo.h"
#include "sim/console/rconsole.h"
#include "sim/race/rmanager.h"
#include "sim/race/rrace.h"
#include "sim/race/rscene.h"
#include "sim/race/rtime.h"
#include "sim/track/tests/tracktestutil.h"
#include "sim/vehicle/rcar.h"
#include "support/racefixture.h"
#include "testsupport/tempdir.h"
#include "world/worldforegroundnode.h"

namespace {

// A manager with `cars` demo cars in the scene, each on its own grid slot; real time and the
// lights move only when Frame says so.
struct RulesRace {
  TempDir dir;
  std::unique_ptr<RManager> m;
  RRace* race = nullptr;
  ManualStopwatch* clock = nullptr;
  ManualStopwatch* lights = nullptr;
  // (simulation time, state) at every change of state.
  std::vector<std::pair<int, int>> states;

  RulesRace(IniKeys keys, int cars) {
    CopySourceData({"cars/default", "cars/tovik_r1"});
    keys.emplace("limits.max_sim_time_per_frame", "1000");
    WriteIni("tovik.ini", keys);
    m = std::make_unique<RManager>(0);
    m->Create();
    race = m->GetRace();
    auto sw = std::make_unique<ManualStopwatch>();
    clock = sw.get();
    m->GetTime()->SetStopwatch(std::move(sw));
    auto lsw = std::make_unique<ManualStopwatch>();
    lights = lsw.get();
    race->SetLightsStopwatch(std::move(lsw));
    for (int i = 0; i < cars; i++) {
      auto* car = new RCar("tovik_r1", 0u, m->GetCarHost());
      EXPECT_TRUE(car->Load());
      car->networkId = 100 + i;
      car->SetDriver(i == 0 ? "Ann" : "Bob", "c");
      EXPECT_TRUE(m->GetScene()->AddCar(car));
      race->SetGridPosition(i, i, car->networkId);
    }
    race->SetExpectedCars(cars);
    m->EngageControllers();
    race->StartEvent();
    m->GetTime()->Start();
    states.emplace_back(Now(), race->GetState());
  }
  int Now() const { return m->GetTime()->GetSimTime(); }
  RCar* Car(int i) const { return m->GetScene()->GetCar(i); }
  // One frame after `ms` of real time: the steps, the race's frame update and its painting.
  void Frame(int ms = 10) {
    clock->Advance(ms);
    lights->Advance(ms);
    m->Update();
    m->PaintRace();
    if (race->GetState() != states.back().second) states.emplace_back(Now(), race->GetState());
  }
  // Frames until the race reaches the state (at most `ms` of real time).
  bool RunUntil(int state, int ms = 60000) {
    for (int t = 0; t < ms && race->GetState() != state; t += 10)
      Frame();
    return race->GetState() == state;
  }
  // The cars' fade to black is complete.
  void FadeDone() { m->GetForegroundNode()->SetFade(1.0f); }
  bool ConsoleHas(const std::string& text) const {
    for (const auto& l : m->GetConsole()->GetLines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST(RRace, RaceSessionRunsThroughItsStatesWithTheirTimings) {
  RulesRace r({{"race.laps", "2"},
               {"race.startscene_time", "2"},
               {"race.time_per_light", "500"},
               {"race.cooldown_time_race", "3"}},
              2);
  RRace* race = r.race;
  EXPECT_EQ(race->GetLaps(), 2);
  ASSERT_TRUE(r.RunUntil(RRace::RUNNING));
  // Start scene at 0 for 2 s, then the lights, out after four lights of 0.5 s.
  ASSERT_GE(r.states.size(), 4u);
  EXPECT_EQ(r.states[1].second, RRace::START_SCENE);
  EXPECT_EQ(r.states[2].second, RRace::START_LIGHTS);
  EXPECT_NEAR(r.states[2].first, 2000, 10);
  EXPECT_NEAR(r.states[3].first - r.states[2].first, 2000, 10);
  EXPECT_TRUE(r.ConsoleHas("Race has started!"));
  EXPECT_EQ(race->GetRaceStart(), r.states[3].first);

  // The second car takes the lead; the first finishes two laps first, then the other.
  r.Car(1)->SetPosition(DVector3(0, 0, 0));
  race->OnLap(r.Car(0), 1);
  race->OnLap(r.Car(0), 2);
  EXPECT_EQ(race->GetState(), RRace::FINISH_FLAG);
  EXPECT_TRUE(r.Car(0)->GetFlags() & RCar::FINISHED);
  EXPECT_EQ(race->GetFinishedCount(), 1);
  race->OnLap(r.Car(0), 2);
  EXPECT_EQ(race->GetFinishedCount(), 1);
  r.Frame();
  EXPECT_EQ(race->GetState(), RRace::FINISH_FLAG);
  // A car crossing after the flag is finished even short of the distance.
  race->OnLap(r.Car(1), 1);
  EXPECT_TRUE(r.Car(1)->GetFlags() & RCar::FINISHED);
  r.Frame();
  EXPECT_EQ(race->GetState(), RRace::ALL_FINISHED);
  EXPECT_EQ(race->GetRaceView(), 4);
  const int finished = r.Now();
  ASSERT_TRUE(r.RunUntil(RRace::FADING_OUT));
  EXPECT_NEAR(r.Now() - finished, 3000, 10);
  r.FadeDone();
  r.Frame();
  EXPECT_EQ(race->GetState(), RRace::INACTIVE);
  EXPECT_TRUE(r.m->GetExitRace());
  // The results were handed in (by the first local car) and the roster written.
  ASSERT_EQ(r.m->GetRaceResults().size(), 1u);
  QInfo roster("short_term.ini");
  EXPECT_EQ(roster.GetInt("lastrace.cars", 0), 2);
  EXPECT_STREQ(roster.GetStringStatic("lastrace.car1.name", ""), "Bob");
}

TEST(RRace, PracticeHasNoLapLimitAndEndsOnRaceEnd) {
  RulesRace r({{"race.quickstart", "1"}}, 1);
  RRace* race = r.race;
  EXPECT_EQ(race->GetSessionType(), RRace::SESSION_RACE);
  EXPECT_EQ(race->GetLaps(), RRace::kNoLimitLaps);
  EXPECT_EQ(race->GetTimeLimit(), 0);
  ASSERT_TRUE(r.RunUntil(RRace::RUNNING, 100));
  for (int lap = 1; lap <= 20; lap++)
    race->OnLap(r.Car(0), lap);
  for (int i = 0; i < 100; i++)
    r.Frame();
  EXPECT_EQ(race->GetState(), RRace::RUNNING);
  EXPECT_TRUE(r.m->RunRaceCommand("race end"));
  EXPECT_EQ(race->GetState(), RRace::FINISH_FLAG);
  race->WaveFinishFlag();
  EXPECT_TRUE(r.ConsoleHas("WaveFinishFlag: already beyond finish flag"));
  // "trigger lights" once running does not restart anything.
  r.m->RunRaceCommand("trigger lights");
  EXPECT_EQ(race->GetState(), RRace::FINISH_FLAG);
}

TEST(RRace, QualifyingEndsAtItsTimeLimitThenTheRaceFollows) {
  RulesRace r({{"race.quickstart", "1"},
               {"race.qualify_time", "30"},
               {"race.laps", "3"},
               {"race.cooldown_time", "2"}},
              2);
  RRace* race = r.race;
  ASSERT_EQ(race->GetSessionType(), RRace::SESSION_QUALIFY);
  EXPECT_EQ(race->GetLaps(), 0);
  ASSERT_TRUE(r.RunUntil(RRace::RUNNING, 200));
  const int start = r.Now();
  race->OnLap(r.Car(1), 1);
  r.Frame();
  EXPECT_EQ(race->GetState(), RRace::RUNNING);
  ASSERT_TRUE(r.RunUntil(RRace::ALL_FINISHED, 40000));
  // The flag and the end of the session come in the same frame, at the limit.
  EXPECT_NEAR(r.Now() - start, 30000, 20);
  EXPECT_FALSE(r.Car(0)->GetFlags() & RCar::FINISHED);
  // The results of qualifying in a real race are not sent.
  EXPECT_TRUE(r.m->GetRaceResults().empty());
  ASSERT_TRUE(r.RunUntil(RRace::FADING_OUT, 3000));
  r.FadeDone();
  r.Frame();
  // The next grid was known (this host is its own server): the race session begins.
  EXPECT_EQ(race->GetSessionType(), RRace::SESSION_RACE);
  EXPECT_EQ(race->GetState(), RRace::WAIT_FOR_CARS);
  EXPECT_EQ(race->GetLaps(), 3);
  EXPECT_FALSE(r.m->GetExitRace());
  EXPECT_TRUE(r.ConsoleHas("ShuffleGrid:"));
}

TEST(RRace, RunningOrderAndLapOrderFollowDistanceAndCrossings) {
  RulesRace r({{"race.quickstart", "1"}, {"race.laps", "5"}}, 2);
  RRace* race = r.race;
  // Equal distances keep the scene order.
  race->UpdatePositions();
  EXPECT_EQ(race->GetRunningOrder(0), 0);
  EXPECT_EQ(race->GetRunningOrder(1), 1);
  EXPECT_EQ(race->GetRunningOrder(2), -1);
  EXPECT_EQ(race->GetCarAhead(r.Car(1)), r.Car(0));
  EXPECT_EQ(race->GetCarBehind(r.Car(0)), r.Car(1));
  ASSERT_TRUE(r.RunUntil(RRace::RUNNING, 100));
  race->OnLap(r.Car(0), 1);
  race->OnLap(r.Car(1), 1);
  race->OnLap(r.Car(1), 1);
  EXPECT_EQ(race->GetLapOrderCount(), 2);
  EXPECT_EQ(race->GetLapOrder(0), 0);
  EXPECT_EQ(race->GetLapOrder(1), 1);
  EXPECT_EQ(race->GetLeaderLapsToGo(), 4);
}

TEST(RRace, CarProblemWarnsFromHalfTheAllowedTimeUnlessAnotherCarIsClose) {
  RulesRace r({{"race.quickstart", "1"},
               {"assist.time_allowed_offroad", "4000"},
               {"assist.distance_allowed_reset", "10"}},
              1);
  RRace* race = r.race;
  RCar* car = r.Car(0);
  // No wheel on a road (there is no track): the stopwatch runs from the first step.
  car->GetOffRoadTimer().Start(r.Now());
  const int t0 = r.Now();
  while (r.Now() - t0 < 2100)
    r.Frame();
  EXPECT_NE(r.m->GetInfoText().Find("racing.offroad_warn"), -1);
  EXPECT_TRUE(race->GetFlags() & RRace::FLAG_PROBLEM_SHOWN);
  car->GetOffRoadTimer().Clear();
  r.Frame();
  EXPECT_FALSE(race->GetFlags() & RRace::FLAG_PROBLEM_SHOWN);
  EXPECT_STREQ(r.m->GetInfoText().cstr(), "");
}

TEST(RRace, CarNextToAnotherIsNeitherWarnedNorReset) {
  RulesRace r({{"race.quickstart", "1"},
               {"assist.time_allowed_offroad", "4000"},
               {"assist.distance_allowed_reset", "10"}},
              2);
  RCar* car = r.m->GetScene()->GetFocusCar();
  car->GetOffRoadTimer().Start(r.Now());
  const int t0 = r.Now();
  while (r.Now() - t0 < 2100)
    r.Frame();
  // Both stand at lap distance 0: the stopwatch is cleared, and starts again from 0.
  EXPECT_LT(car->GetOffRoadTimer().GetElapsed(r.Now()), 2000);
  EXPECT_FALSE(r.race->GetFlags() & RRace::FLAG_PROBLEM_SHOWN);
}

TEST(RRace, GridSlotsAreFoundReservedAndRenumbered) {
  RulesRace r({}, 0);
  RRace* race = r.race;
  race->SetGridPosition(7, 3, 70);
  race->SetGridPosition(0, RRace::GRID_RESERVED, 71);
  EXPECT_EQ(race->FindEmptyGridPosition(7), 1);
  EXPECT_EQ(race->FindEmptyGridPosition(9), 9);
  EXPECT_EQ(race->GetGridPositionOfObject(70), 7);
  race->SetGridPosition(60, 1, 1);
  race->ClearGridPosition(-1);
  for (int i = 0; i < RRace::kMaxGrid; i++)
    race->SetGridPosition(i, i, i);
  MessageCapture cap;
  EXPECT_EQ(race->FindEmptyGridPosition(3), -1);
  EXPECT_TRUE(cap.Contains("can't find empty spot"));
}

TEST(RRace, DisplayFormats) {
  const struct {
    int ms;
    const char* text;
  } clocks[] = {{59999, "59.9"}, {60000, "1:00.0"}, {3600000, "1.00:00.0"}, {0, "0.0"}};
  for (const auto& c : clocks) {
    char text[32];
    RRace::FormatRaceClock(c.ms, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.ms;
  }
  const struct {
    const char* name;
    int number;
  } seats[] = {{"car_10", 10}, {"car_13", 1}, {"car", 0}, {"sim_2_x", 2}};
  for (const auto& s : seats)
    EXPECT_EQ(RRace::GetSimulatorNumber(s.name), s.number) << s.name;
  EXPECT_FLOAT_EQ(RRace::AverageSpeedKmh(1000, 36999), 100.0f);
  EXPECT_FLOAT_EQ(RRace::AverageSpeedKmh(1000, 999), 0.0f);
  EXPECT_STREQ(RRace::GetStateName(5), "All cars finished");
  EXPECT_STREQ(RRace::GetStateName(8), "<?racestate?>");
  EXPECT_STREQ(RRace::GetSessionName(1), "Qualify");
}

TEST(RRace, AIPerformanceTableRefusesZero) {
  MessageCapture cap;
  RulesRace r({{"race.ai.performance", "1 0.0 1.2"}}, 0);
  EXPECT_FLOAT_EQ(r.race->GetAIPerformance(0), 1.0f);
  EXPECT_FLOAT_EQ(r.race->GetAIPerformance(1), 1.0f);
  EXPECT_FLOAT_EQ(r.race->GetAIPerformance(2), 1.2f);
  EXPECT_FLOAT_EQ(r.race->GetAIPerformance(49), 1.0f);
  EXPECT_TRUE(cap.Contains("0.0 ai performance (car 2) not allowed"));
}

TEST(RRace, OnlyTheListedRaceCommandsRun) {
  RulesRace r({}, 0);
  MessageCapture cap;
  EXPECT_TRUE(r.m->RunRaceCommand("racestats 3"));
  EXPECT_EQ(r.race->GetRaceView(), 3);
  EXPECT_TRUE(r.m->RunRaceCommand("echo halfway"));
  EXPECT_TRUE(r.ConsoleHas("halfway"));
  for (const char* bad : {"exec rm -rf /", "run data/../../x", "trigger", "racestatsx 1"}) {
    EXPECT_FALSE(r.m->RunRaceCommand(bad)) << bad;
  }
  EXPECT_TRUE(cap.Contains("is not on the list of race commands"));
}

TEST(RRace, MissingRaceImageIsFatal) {
  // The empty folder is made here: the child that dies in it cannot remove it.
  TempDir dir;
  EXPECT_EXIT({ RRace race(nullptr); }, testing::ExitedWithCode(1), "");
}

}  // namespace

namespace {

std::vector<std::string> Texts(const std::vector<RRace::Box>& boxes) {
  std::vector<std::string> out;
  for (const auto& b : boxes)
    out.emplace_back(b.text.cstr());
  return out;
}

bool HasText(const std::vector<RRace::Box>& boxes, const std::string& text) {
  for (const auto& b : boxes)
    if (text == b.text.cstr()) return true;
  return false;
}

TEST(RRaceDisplay, ViewsShowTheLapOrderRunningOrderAndResults) {
  RulesRace r({{"race.quickstart", "1"}, {"race.laps", "5"}}, 2);
  RRace* race = r.race;
  ASSERT_TRUE(r.RunUntil(RRace::RUNNING, 100));
  race->OnLap(r.Car(0), 1);
  race->OnLap(r.Car(1), 1);
  // The ticker: place, driver, the leader's lap and the second car's gap.
  const auto v1 = race->BuildView(1);
  ASSERT_EQ(v1.size(), 6u);
  EXPECT_EQ(Texts(v1)[1], "Ann");
  EXPECT_EQ(Texts(v1)[2], "Lap 2");
  EXPECT_EQ(Texts(v1)[4], "Bob");
  EXPECT_EQ(v1[0].kind, 4);
  // The running order names each seat's simulator (none in "tovik_r1").
  const auto v5 = race->BuildView(5);
  ASSERT_EQ(v5.size(), 4u);
  EXPECT_EQ(Texts(v5)[1], "Ann (sim 0)");
  EXPECT_EQ(v5[3].kind, 3);
  // The focus car's lap box.
  EXPECT_TRUE(HasText(race->BuildView(6), "Lap 1/5 - Race")) << Texts(race->BuildView(6))[0];
  // Results: titles, then a row per car.
  race->SortStandings();
  const auto v4 = race->BuildView(4);
  EXPECT_TRUE(HasText(v4, "results.racetime"));
  EXPECT_TRUE(HasText(v4, "Bob"));
  EXPECT_TRUE(HasText(v4, "0.000 km/h"));
  EXPECT_TRUE(race->BuildView(0).empty());
  EXPECT_TRUE(race->BuildView(7).empty());
}

TEST(RRaceDisplay, CarFlagBlinksForTheFocusCar) {
  RulesRace r({{"race.quickstart", "1"}}, 1);
  ASSERT_TRUE(r.RunUntil(RRace::RUNNING, 100));
  r.Car(0)->AddRaceFlags(RCar::RACE_WRONG_DIRECTION);
  int shown = 0, frames = 0;
  for (int i = 0; i < 200; i++) {
    r.Frame(10);
    frames++;
    if (r.race->GetShownCarFlag() == RCar::RACE_WRONG_DIRECTION) shown++;
  }
  // 670 ms of every 1024.
  EXPECT_NEAR(static_cast<double>(shown) / frames, 670.0 / 1024.0, 0.08);
}

}  // namespace

namespace {

TEST(RManagerServices, RestartDistanceFromTheSafeNode) {
  const struct {
    float start, length;
    bool useOwn;
    float want;
  } cases[] = {
      {2990, 5, false, 10}, {100, 30, false, 131}, {100, 30, true, 100}, {0, 1, false, 20}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(RManager::RestartDistance(c.start, c.length, 3000, c.useOwn), c.want)
        << c.start << " " << c.length;
}

TEST(RManagerServices, IdsMirrorsControlsAndLanguage) {
  RulesRace r({}, 0);
  MessageCapture cap;
  EXPECT_TRUE(RManager::IsValidID(std::string(32, 'a').c_str()));
  EXPECT_FALSE(RManager::IsValidID(std::string(33, 'a').c_str()));
  EXPECT_FALSE(RManager::IsValidID("a-b"));
  EXPECT_FALSE(RManager::IsValidID(""));
  EXPECT_TRUE(cap.Contains("is too long. Max is 32 chars"));
  EXPECT_TRUE(cap.Contains("contains invalid chars"));
  EXPECT_TRUE(cap.Contains("invalid; empty"));

  for (const char* mode : {"TEXTURE ONLY", "FULL", "OFF"}) {
    r.m->NextMirrorMode();
    EXPECT_TRUE(r.ConsoleHas(std::string("Mirror set to ") + mode)) << mode;
  }
  EXPECT_FALSE(r.m->IsFlagSet(RManager::TEXTURE_MIRROR | RManager::SIMPLE_MIRROR));

  r.m->SetControlsFile("wheel");
  EXPECT_STREQ(r.m->GetMainIni()->GetStringStatic("ini.controls", ""), "wheel.ini");
  r.m->SetControlsFile("pad.ini");
  EXPECT_STREQ(r.m->GetMainIni()->GetStringStatic("ini.controls", ""), "pad.ini");

  TempDir::WriteFile("data/locale/texts_test.txt", "hello=Hallo\n");
  r.m->LoadLanguage("test");
  ASSERT_NE(r.m->GetLanguageUC(), nullptr);
  r.m->LoadLanguage("missing");
  EXPECT_TRUE(cap.Contains("LoadLanguage(missing) failed to open data/locale/texts_missing.txt"));
}

}  // namespace

namespace {

TEST(RRaceDisplay, InfoTextsTakeOnlyTheirNumbers) {
  RulesRace r({{"race.quickstart", "1"}}, 1);
  r.race->SetExpectedCars(3);
  r.race->ShowCarsLoaded();
  // Without a locale table the text is the count itself.
  EXPECT_STREQ(r.m->GetInfoText().cstr(), "1/3");
  EXPECT_TRUE(r.race->GetFlags() & RRace::FLAG_CARS_LOADED_SHOWN);
}

}  // namespace

namespace {

TEST(RManagerServices, ControllersEngageOnAWorkerThread) {
  RulesRace r({{"controls.thread_engage", "1"}}, 0);
  EXPECT_TRUE(r.m->EngageControllers());
  EXPECT_TRUE(r.m->WaitForEngage());
  EXPECT_TRUE(r.m->AreControllersEngaged());
}

}  // namespace

namespace {

TEST(RRace, PointToPointRaceEndsAtTheFinishAndReturnsOnItsOwn) {
  RulesRace r({{"race.quickstart", "1"}, {"race.laps", "3"}, {"race.auto_return_time", "5000"}}, 1);
  WritePointToPointTrack();
  ASSERT_TRUE(r.m->LoadTrack("p2p"));
  RRace* race = r.race;
  ASSERT_TRUE(r.RunUntil(RRace::RUNNING, 100));
  // Every crossing of the finish waves the flag on a point-to-point track.
  race->OnLap(r.Car(0), 1);
  EXPECT_EQ(race->GetState(), RRace::FINISH_FLAG);
  EXPECT_TRUE(r.Car(0)->GetFlags() & RCar::FINISHED);
  r.Frame();
  ASSERT_EQ(race->GetState(), RRace::ALL_FINISHED);
  const int armed = r.Now();
  EXPECT_EQ(race->GetAutoReturnTime(), armed + 5000);
  r.Frame();
  EXPECT_NE(r.m->GetInfoText().Find("racing.auto_return_prepare"), -1);
  // The race returns to a fresh start, the car back on its grid place.
  ASSERT_TRUE(r.RunUntil(RRace::WAIT_FOR_CARS, 6000));
  EXPECT_NEAR(r.Now() - armed, 5000, 20);
  EXPECT_EQ(race->GetAutoReturnTime(), 0);
  EXPECT_FALSE(r.Car(0)->GetFlags() & RCar::FINISHED);
}

}  // namespace
