/*
 * Drives an RScene through lap timing, periodic ticks, listener updates and collision reports,
 * with a recording Host in place of the race. SceneFixture builds the ini, the clock and the
 * scene; a test then sets fields of the host, feeds in crossings or moves the clock by hand, and
 * reads the outcome from the scene's getters or the host's logs. Make has to run before the scene
 * is touched, and WorldScene's Build after Make, because it reuses the clock. Lap times and splits
 * are addressed by car index, so they are tested without a car in the scene.
 */
#include "sim/race/rscene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qinfo.h"
#include "physics/pnewtonworld.h"
#include "platform/physkit/pkbody.h"
#include "platform/physkit/pkcollision.h"
#include "platform/physkit/pkworld.h"
#include "sim/race/rsceneaudio.h"
#include "sim/race/rscenehost.h"
#include "sim/race/rtime.h"
#include "sim/race/tests/support/racefixture.h"
#include "testsupport/messagelog.h"
#include "testsupport/tempdir.h"

namespace {

using Log = std::vector<std::string>;

// A race with n timing lines that records what the scene tells it.
struct Host : RSceneHost {
  // The scene asks for this when a crossing comes in, so a test may set it after Make. At 0 a
  // crossing changes nothing.
  int lines = 0;
  bool pointToPoint = false;
  std::unique_ptr<QInfo> ini;
  RSceneAudio* audio = nullptr;
  float camera[3] = {0, 0, 0};
  Log console;
  // Laps, lines, ghost checks and replay frames share one list, so that a test can check their
  // order against each other.
  Log events;
  int fastestCar = -1, fastestLap = -1;

  const QInfo* GetMainIni() const override { return ini.get(); }
  void Print(const char* text) override { console.emplace_back(text); }
  int GetTimeLineCount() const override { return lines; }
  bool IsPointToPoint() const override { return pointToPoint; }
  void SetFastestCar(int car, int lap) override {
    fastestCar = car;
    fastestLap = lap;
  }
  void OnLap(RCar*, int lap) override { events.push_back("lap " + std::to_string(lap)); }
  void OnTimeline(RCar*, int k, int t) override {
    events.push_back("line " + std::to_string(k) + " @" + std::to_string(t));
  }
  void GhostCheck(int ms) override { events.push_back("ghost " + std::to_string(ms)); }
  void OpenReplayFrame(int t) override { events.push_back("frame " + std::to_string(t)); }
  void GetCameraOrigin(float out[3]) const override {
    for (int i = 0; i < 3; i++)
      out[i] = camera[i];
  }
  RSceneAudio* GetAudio() const override { return audio; }
};

// The scene is about 20 MB: always on the heap.
struct SceneFixture : ::testing::Test {
  // Built in order of dependence: the clock reads the ini, and the scene takes the clock and the
  // host. A second call replaces ini, clock and scene but leaves the host's line count and logs as
  // they were.
  void Make(const IniKeys& keys = {}) {
    WriteIni(dir.File("main.ini"), keys);
    host.ini = std::make_unique<QInfo>(dir.File("main.ini").c_str());
    clock = std::make_unique<RTime>(host.ini.get());
    scene = std::make_unique<RScene>(nullptr, clock.get(), &host);
  }
  // AddSimTime takes a step, so the absolute time becomes a difference: with the clock at 1000,
  // At(7000) adds 6000.
  void At(int t) { clock->AddSimTime(t - clock->GetSimTime()); }
  int Cross(int car, int t) { return scene->CrossTimelineOf(car, t, 40.0f, 30.0f); }

  TempDir dir;
  Host host;
  std::unique_ptr<RTime> clock;
  // Declared last and so destroyed first, while the clock and the host it points to still exist.
  std::unique_ptr<RScene> scene;
};

TEST_F(SceneFixture, CircuitOfThreeLinesCountsLapsAndSplits) {
  Make();
  host.lines = 3;
  // Crossings 0, 1, 2, 0 give 0, 0, 1, 0; then one more lap.
  const int times[] = {1000, 21000, 41000, 61000, 80000, 99000, 119500};
  const int expect[] = {0, 0, 1, 0, 0, 1, 0};
  for (int i = 0; i < 7; i++)
    EXPECT_EQ(Cross(0, times[i]), expect[i]) << i;

  EXPECT_EQ(scene->GetCurLapOf(0), 2);
  EXPECT_EQ(scene->GetLapTimeOf(0, 0), 60000);
  EXPECT_EQ(scene->GetLapTimeOf(0, 1), 58500);
  EXPECT_EQ(scene->GetLapStartTimeOf(0, 2), 119500);
  EXPECT_EQ(scene->GetLapStartTimeOf(0, 1), 61000);
  EXPECT_EQ(scene->GetSplitOf(0, 1, 1), 19000);
  EXPECT_EQ(scene->GetSplitOf(0, 1, 2), 38000);
  EXPECT_FLOAT_EQ(scene->GetSplitSpeedOf(0, 1, 2), 40.0f);
  EXPECT_EQ(scene->GetBestLapTimeOf(0), 58500);
  EXPECT_EQ(scene->GetBestLapIndexOf(0), 1);
  EXPECT_EQ(host.fastestCar, 0);
  EXPECT_EQ(host.fastestLap, 1);
  // Right after the line the last split is the lap just completed.
  EXPECT_EQ(scene->GetLastSplitTimeOf(0), 58500);
  At(125000);
  EXPECT_EQ(scene->GetCurLapTimeOf(0), 5500);

  // The race hears every line, and the ghost and the lap count at the finish.
  ASSERT_GE(host.events.size(), 4u);
  // The first crossing ends no lap, so no ghost check precedes it. At 61000 the ghost check comes
  // first, then the new lap, then the line.
  EXPECT_EQ(host.events[0], "lap 0");
  EXPECT_EQ(host.events[1], "line 0 @1000");
  EXPECT_EQ(host.events[4], "ghost 60000");
  EXPECT_EQ(host.events[5], "lap 1");
  EXPECT_EQ(host.events[6], "line 0 @61000");
}

// Both read-outs count from the lap's start at 1000. The last split stands still between lines, at
// 8000 after the crossing at 9000, while the current lap time follows the clock to 8500.
TEST_F(SceneFixture, SplitsReadOutAlongTheFirstLap) {
  Make();
  host.lines = 3;
  EXPECT_EQ(scene->GetLastSplitTimeOf(0), 0);
  EXPECT_EQ(scene->GetCurLapTimeOf(0), 0);
  EXPECT_EQ(scene->GetCurLapOf(0), -1);
  Cross(0, 1000);
  // First lap, right after the start line: no previous lap.
  EXPECT_EQ(scene->GetLastSplitTimeOf(0), 0);
  Cross(0, 5000);
  EXPECT_EQ(scene->GetLastSplitTimeOf(0), 4000);
  Cross(0, 9000);
  EXPECT_EQ(scene->GetLastSplitTimeOf(0), 8000);
  At(9500);
  EXPECT_EQ(scene->GetCurLapTimeOf(0), 8500);
}

// With a single line, each crossing after the first ends one lap and starts the next: 50000, 50000
// and 49000. The tie keeps index 0; only a strictly faster lap takes over.
TEST_F(SceneFixture, FirstLapIsBestAndAnEqualLapDoesNotReplaceIt) {
  Make();
  host.lines = 1;
  Cross(0, 0);
  Cross(0, 50000);
  Cross(0, 100000);
  EXPECT_EQ(scene->GetBestLapTimeOf(0), 50000);
  EXPECT_EQ(scene->GetBestLapIndexOf(0), 0);
  Cross(0, 149000);
  EXPECT_EQ(scene->GetBestLapIndexOf(0), 2);
}

TEST_F(SceneFixture, PointToPointFinishesOnTheLastLine) {
  Make();
  host.lines = 3;
  host.pointToPoint = true;
  // A crossing time of -1 is replaced by the clock's time, so the clock has to stand at 1000
  // before the start is entered.
  At(1000);
  // The race start counts as the crossing of line 0.
  EXPECT_EQ(scene->CrossTimelineOf(0, -1, 0, 0), 0);
  EXPECT_EQ(scene->GetLapStartTimeOf(0, 0), 1000);
  EXPECT_EQ(Cross(0, 5000), 0);
  At(7000);
  EXPECT_EQ(scene->GetCurLapTimeOf(0), 6000);
  EXPECT_EQ(Cross(0, 9000), 1);
  EXPECT_EQ(scene->GetCurLapOf(0), 1);
  EXPECT_EQ(scene->GetLapTimeOf(0, 0), 8000);
  EXPECT_EQ(scene->GetBestLapTimeOf(0), 8000);
  // After the finish the running time stays at the finished lap, and so does the last split.
  At(20000);
  EXPECT_EQ(scene->GetCurLapTimeOf(0), 8000);
  EXPECT_EQ(scene->GetLastSplitTimeOf(0), 8000);
  EXPECT_EQ(scene->GetSplitOf(0, 0, 2), 8000);
  EXPECT_EQ(host.events.back(), "line 2 @9000");
  EXPECT_EQ(host.events[host.events.size() - 2], "lap 1");
}

TEST_F(SceneFixture, GapsBetweenCars) {
  Make();
  host.lines = 2;
  // Before a car has started a lap, the lap start gap is the marker -99999, while the split gap is
  // a plain 0.
  EXPECT_EQ(scene->GetLapStartGapOf(0, 1), -99999);
  EXPECT_EQ(scene->GetSplitGapOf(0, 1), 0);
  Cross(0, 1000);
  Cross(1, 1300);
  EXPECT_EQ(scene->GetLapStartGapOf(0, 1), 300);
  EXPECT_EQ(scene->GetLapStartGapOf(1, 0), -300);
  // The split gap compares clock times, 10000 - 10800 = -800, not times since each car's own lap
  // start: 9000 and 9500 would give -500. Its sign runs opposite to the lap start gap, which is
  // the second car minus the first.
  Cross(0, 10000);
  Cross(1, 10800);
  // Car 0 is the reference: its line 1 at 10000 against car 1's at 10800.
  EXPECT_EQ(scene->GetSplitGapOf(0, 1), -800);
  EXPECT_EQ(scene->GetSplitGapReverseOf(0, 1), 800);
  Cross(0, 20000);  // car 0 starts lap 1, car 1 is still in lap 0
  // Cars in different laps give 0; car 2, which has not crossed a line, still gives the marker.
  EXPECT_EQ(scene->GetLapStartGapOf(0, 1), 0);
  EXPECT_EQ(scene->GetLapStartGapOf(0, 2), -99999);
}

TEST_F(SceneFixture, NoTimelinesAndBadIndicesChangeNothing) {
  Make();
  EXPECT_EQ(Cross(0, 1000), 0);
  EXPECT_EQ(scene->GetCurLapOf(0), -1);
  EXPECT_TRUE(host.events.empty());
  host.lines = 2;
  EXPECT_EQ(Cross(-1, 1000), 0);
  EXPECT_EQ(Cross(50, 1000), 0);
  EXPECT_EQ(scene->GetLapTimeOf(0, 1000), 0);
  EXPECT_EQ(scene->GetSplitOf(0, 0, 50), 0);
  // The log has to exist before the call whose message it counts. With no car in the scene the
  // valid range in that message reads 0..-1.
  MessageLog log;
  EXPECT_EQ(scene->GetLapStartFuelOf(0), 0.0f);
  EXPECT_EQ(log.Count("RScene:GetLapStartFuel() car 0 out of car range 0..-1"), 1);
}

TEST_F(SceneFixture, TheThousandthLapReusesTheLastRow) {
  Make();
  host.lines = 1;
  // Crossing 1001 comes 1000 ms early, so the lap it ends takes 59000 and the next one 61000. Laps
  // past the end of the table still compete for the best time, and the start of the final lap
  // overwrites row 999.
  for (int i = 0; i <= 1002; i++)
    Cross(0, 1000 + i * 60000 + (i == 1001 ? -1000 : 0));
  EXPECT_EQ(scene->GetCurLapOf(0), 999);
  EXPECT_EQ(scene->GetLapStartTimeOf(0, 999), 1000 + 1002 * 60000);
  EXPECT_EQ(scene->GetBestLapTimeOf(0), 59000);
}

TEST_F(SceneFixture, ResetTimingClearsTablesAndRestartsTimers) {
  Make();
  host.lines = 2;
  Cross(0, 1000);
  Cross(0, 2000);
  Cross(0, 3000);
  At(4321);
  scene->ResetTiming();
  EXPECT_EQ(scene->GetCurLapOf(0), -1);
  EXPECT_EQ(scene->GetNextTimeLineOf(0), 0);
  EXPECT_EQ(scene->GetBestLapTimeOf(0), 0);
  EXPECT_EQ(scene->GetLapTimeOf(0, 0), 0);
  EXPECT_EQ(scene->GetSplitOf(0, 0, 1), 0);
  EXPECT_EQ(scene->GetNextFxTime(), 4321);
  EXPECT_EQ(scene->GetNextReplayTime(), 4321);
}

TEST_F(SceneFixture, EffectsAIAndReplayRunOnTheirTicks) {
  struct Case {
    IniKeys keys;
    // Expected ticks in 1000 ms, the one at time 0 included: an interval of 100 is due at 0, 100
    // and so on to 900, ten times.
    int fx, ai, frames;
  };
  // The first case leaves the effect and replay intervals to their defaults, which come out as
  // 100.
  const Case cases[] = {
      {{{"ai.time_per_update", "20"}}, 10, 50, 10},
      {{{"fx.interval", "50"}, {"replay.interval", "250"}, {"ai.time_per_update", "100"}},
       20,
       10,
       4},
  };
  for (const Case& c : cases) {
    Make(c.keys);
    std::vector<std::string> trace;
    scene->SetTrace(&trace);
    for (int i = 0; i < 1000; i++) {
      scene->UpdateEffectsAndAI();
      scene->RecordReplayFrame();
      // The clock moves after the updates, so time 0 is tested and time 1000 is not.
      clock->AddSimTime(1);
    }
    int fx = 0, ai = 0, frames = 0;
    for (const std::string& s : trace) {
      fx += s == "fx";
      ai += s == "ai";
      frames += s == "replay";
    }
    EXPECT_EQ(fx, c.fx);
    EXPECT_EQ(ai, c.ai);
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(scene->GetAITickCount(), c.ai);
    // Each frame opens the next one stamped with its time.
    ASSERT_FALSE(host.events.empty());
    // Dividing 1000 by the count gives back the interval: the frame recorded at 0 opens the one
    // for 100, or for 250 in the second case.
    EXPECT_EQ(host.events.front(), "frame " + std::to_string(1000 / c.frames));
    // The host outlives the scene that Make replaces, so its log has to be emptied for the next
    // case.
    host.events.clear();
  }
}

struct Listener : RSceneAudio {
  // Starting at -1 tells a setting that was never made from a real 0, which the tests expect for
  // doppler and roll-off.
  float doppler = -1, distance = -1, rolloff = -1;
  DVector3 pos, vel, fwd, up;
  int updates = 0;
  void Set3DSettings(float d, float dist, float r) override {
    doppler = d;
    distance = dist;
    rolloff = r;
  }
  void SetListener(const DVector3& p, const DVector3& v, const DVector3& f,
                   const DVector3& u) override {
    pos = p;
    vel = v;
    fwd = f;
    up = u;
  }
  void Update() override { updates++; }
};

TEST_F(SceneFixture, FrameUpdateSetsTheListenerAtTheCamera) {
  Make({{"audio.rolloff_factor", "0.25"}});
  scene->Update();  // no sound system: nothing to do
  Listener ears;
  host.audio = &ears;
  host.camera[0] = 3;
  host.camera[1] = 4;
  host.camera[2] = 5;
  scene->Update();
  EXPECT_EQ(ears.updates, 1);
  EXPECT_FLOAT_EQ(ears.doppler, 1.0f);  // camera mode 4 after reset
  EXPECT_FLOAT_EQ(ears.distance, 1.0f);
  EXPECT_FLOAT_EQ(ears.rolloff, 0.25f);
  EXPECT_FLOAT_EQ(ears.pos.x, 3);
  EXPECT_FLOAT_EQ(ears.pos.z, 5);
  EXPECT_FLOAT_EQ(ears.vel.Length(), 0);
  EXPECT_FLOAT_EQ(ears.fwd.z, 1);
  EXPECT_FLOAT_EQ(ears.up.y, 1);
  // Mode 0 turns doppler off, and the next Update has to pass that on.
  scene->SetCamMode(0);
  scene->Update();
  EXPECT_FLOAT_EQ(ears.doppler, 0.0f);
  EXPECT_EQ(ears.updates, 2);
}

TEST_F(SceneFixture, ListenerRollOffDefaultsToNone) {
  Make();
  Listener ears;
  host.audio = &ears;
  scene->Update();
  EXPECT_FLOAT_EQ(ears.rolloff, 0.0f);
}

TEST_F(SceneFixture, ResetLeavesCameraModeFourWithoutFocus) {
  Make();
  EXPECT_EQ(scene->GetCamMode(), 4);
  EXPECT_EQ(scene->GetCamera(), 0);
  EXPECT_EQ(scene->GetFocusCar(), nullptr);
  EXPECT_EQ(scene->GetCarCount(), 0);
  EXPECT_FALSE(scene->AddCar(nullptr));
  EXPECT_FALSE(scene->LoadState(nullptr));
  EXPECT_FALSE(scene->SaveState(nullptr));
}

// A static floor and a box resting on it: the world reports contacts every step.
struct WorldScene : SceneFixture {
  void Build() {
    world = std::make_unique<PNewtonWorld>();
    PkWorld* kit = world->GetKitWorld();
    ASSERT_NE(kit, nullptr);
    PkCollision* floor = PkCollision::CreateBox(20, 1, 20, nullptr);
    PkBody* ground = kit->CreateBody(floor);
    floor->Release();
    // The translation sits in elements 12 to 14. A floor 1 high with its centre at -0.5 has its
    // top at y = 0. It gets no mass, which keeps it static.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 1};
    ground->SetMatrix(m);
    PkCollision* box = PkCollision::CreateBox(0.5f, 0.5f, 0.5f, nullptr);
    PkBody* b = kit->CreateBody(box);
    box->Release();
    b->SetMassMatrix(1, 0.2f, 0.2f, 0.2f);
    // Half the box's height is 0.25, so a centre at 0.245 sinks it 0.005 into the floor and the
    // first step already finds contacts.
    m[13] = 0.245f;
    b->SetMatrix(m);
    // Replaces the scene from Make, which has no physics world.
    scene = std::make_unique<RScene>(world.get(), clock.get(), &host);
  }
  std::unique_ptr<PNewtonWorld> world;
};

TEST_F(WorldScene, StepOrderAndCollisionReportsNumberedOverTheRun) {
  Make({{"collision.report_car_track_collision", "1"}});
  Build();
  std::vector<std::string> trace;
  scene->SetTrace(&trace);
  scene->StepCars(0);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(trace, (Log{"network", "world"}));
  ASSERT_GT(world->GetContactCount(), 0);
  scene->StepCars(0);
  scene->StepCars(0);
  ASSERT_EQ(host.console.size(), 3u);
  // Searching backwards from position 0 can only match at the start, so this tests a prefix. The
  // number goes up by one per step, from 1.
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(host.console[i].rfind("[" + std::to_string(i + 1) + "] Car-trk collision (", 0), 0u)
        << host.console[i];
  EXPECT_NE(host.console[0].find(" contacts)"), std::string::npos);
  // The multiview form steps the cars only: no world update, no report.
  trace.clear();
  scene->StepCars(RScene::STEP_CARS_ONLY);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(host.console.size(), 3u);
  EXPECT_EQ(scene->GetCollisionReportCount(), 3);
}

TEST_F(WorldScene, CollisionReportsAreOffByDefault) {
  Make();
  Build();
  for (int i = 0; i < 5; i++)
    scene->StepCars(0);
  // Without contacts an empty console would prove nothing about the setting.
  EXPECT_GT(world->GetContactCount(), 0);
  EXPECT_TRUE(host.console.empty());
}

}  // namespace
