/*
 * Runs RScene's handling of its cars against a host that logs the calls it gets: joining and
 * leaving, focus, the order of a step, grid places and lap times. Every test calls Make() first,
 * because it writes the ini files and builds the scene on them, and then brings cars in through
 * Add(). A test steers the scene through the host's plain fields and reads the outcome from the
 * host's log and from the scene itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qinfo.h"
#include "sim/race/rscene.h"
#include "sim/race/rscenehost.h"
#include "sim/race/rstandings.h"
#include "sim/race/tests/support/racefixture.h"
#include "sim/vehicle/rcar.h"
#include "testsupport/messagelog.h"
#include "testsupport/tempdir.h"

namespace {

using Log = std::vector<std::string>;

struct Host : RSceneHost {
  std::unique_ptr<QInfo> ini, server;
  // One list for prints, steps and grid calls, so their order relative to each other can be
  // checked. It also fills while cars are added, so a test clears it before the part it wants to
  // see.
  Log calls;
  int lines = 0;
  int racingClass = 0;
  std::vector<int> gridSlots;  // by scene index at the time of asking; -1 beyond
  bool noModel = false;
  int breaks = 0;

  const QInfo* GetMainIni() const override { return ini.get(); }
  const QInfo* GetServerIni() const override { return server.get(); }
  void Print(const char* text) override { calls.push_back(std::string("print ") + text); }
  int GetTimeLineCount() const override { return lines; }
  void StepCar(RCar* car) override { calls.push_back("step " + std::to_string(car->GetIndex())); }
  void PostStepCar(RCar* car) override {
    calls.push_back("post " + std::to_string(car->GetIndex()));
  }
  bool HasBodyModel(const RCar*) const override { return !noModel; }
  int GetGridSlot(const RCar* car) const override {
    // A negative index turns into a huge size_t, so it too ends in the -1 answer.
    const size_t i = static_cast<size_t>(car->GetIndex());
    return i < gridSlots.size() ? gridSlots[i] : -1;
  }
  void PlaceOnGrid(RCar* car, int slot) override {
    calls.push_back("grid " + std::to_string(car->GetIndex()) + " " + std::to_string(slot));
  }
  int GetRacingClass() const override { return racingClass; }
  void BreakGame() override { breaks++; }
  // Signed, 30 for each index between the cars: from car 0 to car 2 it is 60, and back it is -60.
  float GetDistance(const RCar* from, const RCar* to) const override {
    return 30.0f * static_cast<float>(to->GetIndex() - from->GetIndex());
  }
};

struct CarScene : ::testing::Test {
  // May be called again within a test: the files are rewritten and a new scene replaces the old
  // one, but the host's log and fields keep their values.
  void Make(const IniKeys& keys = {}, const IniKeys& serverKeys = {}) {
    WriteIni(dir.File("main.ini"), keys);
    WriteIni(dir.File("server.ini"), serverKeys);
    host.ini = std::make_unique<QInfo>(dir.File("main.ini").c_str());
    host.server = std::make_unique<QInfo>(dir.File("server.ini").c_str());
    scene = std::make_unique<RScene>(nullptr, nullptr, &host);
  }
  RCar* Add(unsigned flags = 0) {
    RCar* car = new RCar("tovik_r1", flags);
    // The flags must be on the car before AddCar(), since the scene decides by them whether the
    // newcomer takes the focus.
    car->SetFlag(flags, true);
    // The scene takes the car over only when it accepts it; a refused car is still ours, so it is
    // deleted and the caller gets null.
    if (!scene->AddCar(car)) {
      delete car;
      return nullptr;
    }
    return car;
  }
  TempDir dir;
  Host host;
  std::unique_ptr<RScene> scene;
};

TEST_F(CarScene, TheFiftyFirstCarIsRefused) {
  Make();
  for (int i = 0; i < RScene::kMaxCars; i++)
    ASSERT_NE(Add(), nullptr) << i;
  // Opened after the scene is full, so it counts only the message for the car that is refused.
  MessageLog log;
  EXPECT_EQ(Add(), nullptr);
  EXPECT_EQ(log.Count("Too many cars in scene"), 1);
  EXPECT_EQ(scene->GetCarCount(), RScene::kMaxCars);
  for (int i = 0; i < RScene::kMaxCars; i++)
    EXPECT_EQ(scene->GetCar(i)->GetIndex(), i);
}

TEST_F(CarScene, RemovingSlotZeroRenumbersAndMovesTheFocus) {
  Make();
  RCar* a = Add();
  RCar* b = Add();
  RCar* c = Add();
  scene->SetFocusCar(a);
  EXPECT_TRUE(scene->RemoveCar(a));
  EXPECT_EQ(scene->GetCarCount(), 2);
  EXPECT_EQ(scene->GetCar(0), b);
  EXPECT_EQ(scene->GetCar(1), c);
  EXPECT_EQ(b->GetIndex(), 0);
  EXPECT_EQ(c->GetIndex(), 1);
  // The focus car left slot 0, so the focus passes to the car that moved up into that slot.
  EXPECT_EQ(scene->GetFocusCar(), b);
  EXPECT_EQ(scene->GetCarIndex(c), 1);

  MessageLog log;
  // Lives on the stack, which works only because the scene refuses a car it does not know and
  // leaves it alone.
  RCar stranger("tovik_r1", 0);
  EXPECT_FALSE(scene->RemoveCar(&stranger));
  EXPECT_EQ(log.Count("car not found"), 1);
  EXPECT_EQ(scene->GetCarCount(), 2);

  EXPECT_TRUE(scene->RemoveCar(c));
  EXPECT_TRUE(scene->RemoveCar(b));
  EXPECT_EQ(scene->GetFocusCar(), nullptr);
  EXPECT_EQ(scene->GetCarCount(), 0);
}

TEST_F(CarScene, FocusRulesOnAdd) {
  struct Case {
    IniKeys keys;
    // Flags of 0 mean a human driving on this machine. The first car gets the focus even when it
    // comes over the network, so each case turns on what the second car does.
    std::vector<unsigned> flags;  // cars added in order
    int focus;                    // index of the focused car
  };
  const unsigned AI = RCar::AI_DRIVEN, NET = RCar::NETWORK_CAR;
  const Case cases[] = {
      {{}, {0, 0}, 1},                                     // a local human takes it
      {{}, {0, NET}, 0},                                   // a network car does not
      {{{"camera.focus_network_car", "1"}}, {0, NET}, 1},  // unless asked to
      {{}, {0, AI}, 0},                                    // AI with a local car present
      {{}, {NET, AI}, 1},                                  // AI with no local car: takes it
      {{{"ai.focus", "1"}}, {0, AI}, 1},
      {{}, {AI, NET | AI}, 0},  // the first car was local
  };
  for (const Case& c : cases) {
    // Each case needs an empty scene of its own, or the cars of the case before would count as
    // present.
    Make(c.keys);
    std::vector<RCar*> added;
    for (unsigned f : c.flags)
      added.push_back(Add(f));
    EXPECT_EQ(scene->GetFocusCar(), added[static_cast<size_t>(c.focus)]);
  }
}

TEST_F(CarScene, FocusNextAndPrevWrapRoundTheCars) {
  Make();
  scene->FocusNextCar();  // no cars: nothing to focus
  EXPECT_EQ(scene->GetFocusCar(), nullptr);
  // Network cars do not take the focus from one another, so it is still on the first car when the
  // stepping begins.
  RCar* a = Add(RCar::NETWORK_CAR);
  RCar* b = Add(RCar::NETWORK_CAR);
  RCar* c = Add(RCar::NETWORK_CAR);
  ASSERT_EQ(scene->GetFocusCar(), a);
  scene->SetCamera(3);
  scene->FocusNextCar();
  EXPECT_EQ(scene->GetFocusCar(), b);
  EXPECT_EQ(scene->GetCamera(), 3);  // next keeps the camera
  scene->FocusNextCar();
  scene->FocusNextCar();
  EXPECT_EQ(scene->GetFocusCar(), a);
  scene->FocusPrevCar();
  EXPECT_EQ(scene->GetFocusCar(), c);
  EXPECT_EQ(scene->GetCamera(), 0);  // previous takes the first camera
  scene->SetFocusCar(nullptr);
  scene->FocusPrevCar();  // without a focus car, counting starts at the first car
  EXPECT_EQ(scene->GetFocusCar(), c);
}

TEST_F(CarScene, CarLoopRunsInItsOrder) {
  Make();
  Add();
  Add();
  std::vector<std::string> trace;
  scene->SetTrace(&trace);
  scene->StepCars(0);
  // Each phase runs over all the cars before the next one starts: car 1 has stepped before car 0
  // gets its post step.
  EXPECT_EQ(trace, (Log{"network", "around 0", "around 1", "step 0", "step 1", "post 0", "post 1",
                        "paceNotes"}));
  trace.clear();
  scene->StepCars(RScene::STEP_CARS_ONLY);
  EXPECT_EQ(trace, (Log{"step 0", "step 1", "post 0", "post 1"}));
}

TEST_F(CarScene, ResetCarsUsesGridSlotsAndTheRacingClass) {
  Make();
  Add();
  Add();
  Add(RCar::PACE_CAR);
  // Car 1 has no slot, so it is placed by its own index: the log shows pos -1 and then grid 1 1.
  // Cars 0 and 2 go where the host says.
  host.gridSlots = {2, -1, 0};
  host.calls.clear();
  scene->ResetCars();
  Log grid;
  for (const std::string& s : host.calls)
    if (s.rfind("grid", 0) == 0 || s.rfind("print Car", 0) == 0) grid.push_back(s);
  EXPECT_EQ(grid, (Log{"print Car 0: pos 2\n", "grid 0 2", "print Car 1: pos -1\n", "grid 1 1",
                       "print Car 2: pos 0\n", "grid 2 0"}));
  EXPECT_TRUE(scene->GetCar(2)->GetFlags() & RCar::PACE_CAR_ACTIVE);
  host.racingClass = 1;
  host.calls.clear();
  scene->ResetCars();
  for (const std::string& s : host.calls)
    if (s.rfind("grid", 0) == 0) {
      // With the racing class set, slot 0 is expected for each car. The space in the comparison
      // keeps a slot such as 10 from passing.
      EXPECT_EQ(s.substr(s.size() - 2), " 0") << s;
    }
}

TEST_F(CarScene, LastNetworkCarGoneBreaksTheGame) {
  // The key belongs to the server ini, the second argument. One local car stays behind, so the
  // game is broken by the last network car leaving and not by an empty scene.
  Make({}, {{"global.enable", "1"}});
  Add();
  RCar* net = Add(RCar::NETWORK_CAR);
  EXPECT_TRUE(scene->RemoveCar(net));
  EXPECT_EQ(host.breaks, 1);
  bool printed = false;
  for (const std::string& s : host.calls)
    printed |= s == "print All network cars gone. Breaking game.\n";
  EXPECT_TRUE(printed);
}

TEST_F(CarScene, LapTimingThroughTheCarAndStandings) {
  Make();
  host.lines = 1;
  RCar* a = Add();
  RCar* b = Add();
  scene->CrossTimeline(a, 1000);
  scene->CrossTimeline(b, 1200);
  // With one time line, the first crossing starts a lap and the next one ends it: 61000 - 1000
  // gives a lap of 60000. Car b has crossed once, so it has no full lap yet.
  scene->CrossTimeline(a, 61000);
  EXPECT_EQ(scene->GetCurLap(a), 1);
  EXPECT_EQ(scene->GetBestLapTime(a), 60000);
  EXPECT_EQ(scene->GetCurLap(b), 0);
  EXPECT_GT(scene->GetLapStartFuel(a), 0.0f);
  RStandings s;
  s.Fill(scene.get());
  ASSERT_EQ(s.GetCount(), 2);
  EXPECT_EQ(s.GetEntry(0).carIndex, 0);
  EXPECT_EQ(s.GetEntry(0).laps, 1);
  // The standings hold the time of the last crossing, not the length of the lap.
  EXPECT_EQ(s.GetEntry(0).time, 61000);
  s.SetKind(RStandings::KIND_BEST_LAP);
  s.Fill(scene.get());
  EXPECT_EQ(s.GetEntry(0).carIndex, 0);
  // A best lap of 0 means none has been driven, and it must sort behind a real time rather than
  // count as the fastest.
  EXPECT_EQ(s.GetEntry(1).bestLap, 0);
}

}  // namespace
