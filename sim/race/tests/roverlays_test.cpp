// The diagnostic overlays inside a race manager with the demo car: the statistics pages' keys
// and console word, the nine pages' rows through a line sink (also for a three-wheel car), the
// live graphs and their console word, the tyre stability analysis against numpy, the digit
// counter that survives program runs and the motion platform's heave test.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "naxo/core/qinfo.h"
#include "naxo/device/qmotione2m.h"
#include "sim/console/rconsole.h"
#include "sim/console/rscript.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/controls/rmotione2mcontroller.h"
#include "sim/present/rdspcounter.h"
#include "sim/present/rgraph.h"
#include "sim/present/rtireanalysis.h"
#include "sim/present/tvdebugtests.h"
#include "sim/present/tvstats.h"
#include "sim/race/rmanager.h"
#include "sim/race/rrobot.h"
#include "sim/race/rscene.h"
#include "sim/race/rtime.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rdifferential.h"
#include "sim/vehicle/rwheel.h"
#include "support/racefixture.h"
#include "testsupport/command.h"
#include "testsupport/messagelog.h"
#include "testsupport/tempdir.h"

namespace {

constexpr int kCtrl = 0x40000;

struct OverlayRace {
  TempDir dir;
  std::unique_ptr<RManager> m;
  RCar* car = nullptr;
  std::vector<std::string> lines;

  explicit OverlayRace(IniKeys keys = {}, const char* folder = "tovik_r1",
                       const std::function<void()>& prepare = {}) {
    CopySourceData({"cars/default", "cars/tovik_r1"});
    if (prepare) prepare();
    keys.emplace("console.port", "0");
    keys.emplace("console.port_mt", "0");
    WriteIni("tovik.ini", keys);
    WritePointToPointTrack();
    m = std::make_unique<RManager>(0);
    m->Create();
    EXPECT_TRUE(m->LoadTrack("p2p"));
    car = new RCar(folder, 0u, m->GetCarHost());
    EXPECT_TRUE(car->Load());
    EXPECT_TRUE(m->GetScene()->AddCar(car));
    m->GetScene()->SetFocusCar(car);
    m->GetTime()->Start();
    tvStatsSetPage(0, 0);
    tvStatsSetLineSink([this](const char* t) { lines.emplace_back(t); });
  }
  ~OverlayRace() {
    tvStatsSetLineSink(nullptr);
    tvStatsSetPage(0, 0);
    m.reset();
  }
  // The rows the overlay draws for a page.
  std::vector<std::string> Page(int page, int sub = 0) {
    tvStatsSetPage(page, sub);
    lines.clear();
    tvStatsPaint();
    return lines;
  }
  bool Printed(const std::string& part) const {
    for (const std::string& l : m->GetConsole()->GetLines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

int Rows(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) n++;
  return n;
}

TEST(StatisticsPages, KeysAndTheConsoleWordPickPagesAndSubPages) {
  OverlayRace r;
  tvStatsKey(kCtrl | '1');
  tvStatsKey(kCtrl | '1');
  EXPECT_EQ(tvStatsGetPage(), 1);
  EXPECT_EQ(tvStatsGetSubPage(), 1);
  r.lines.clear();
  tvStatsPaint();
  ASSERT_GE(r.lines.size(), 2u);
  EXPECT_EQ(Rows(r.lines, "Tires 2/2"), 1);
  tvStatsKey(kCtrl | '1');
  EXPECT_EQ(tvStatsGetSubPage(), 0);
  tvStatsKey(kCtrl | '2');
  EXPECT_EQ(tvStatsGetPage(), 2);
  EXPECT_EQ(tvStatsGetSubPage(), 0);
  r.lines.clear();
  tvStatsPaint();
  EXPECT_EQ(Rows(r.lines, "Timing/aero"), 1);
  EXPECT_EQ(Rows(r.lines, "Timing/aero "), 0);  // one sub-page: no count
  tvStatsSetPage(9, 0);
  tvStatsKey(kCtrl | 'I');
  EXPECT_EQ(tvStatsGetPage(), 0);  // wraps to the header only
  tvStatsKey(kCtrl | 'I');
  EXPECT_EQ(tvStatsGetPage(), 1);
  EXPECT_FALSE(tvStatsKey('1'));  // without Ctrl it is not ours
  struct Word {
    const char* line;
    int page, sub;
  } words[] = {{"debug 12", 9, 0}, {"debug -3", 0, 0}, {"debug 8", 8, 0}, {"debug 1", 1, 0}};
  for (const Word& w : words) {
    RScript(w.line);
    EXPECT_EQ(tvStatsGetPage(), w.page) << w.line;
    EXPECT_EQ(tvStatsGetSubPage(), w.sub) << w.line;
  }
  // Sub-pages asked for at start-up are kept within the page's count, never below 0.
  for (const auto& [page, sub, want] : std::vector<std::array<int, 3>>{{1, 1, 1}, {1, 5, 1}, {2, 1, 0}, {1, -4, 0}, {0, 1, 0}}) {
    tvStatsSetPage(page, sub);
    EXPECT_EQ(tvStatsGetSubPage(), want) << page << " " << sub;
  }
  const int flags = tvStatsGetFlags();
  tvStatsKey(kCtrl | 'G');
  EXPECT_EQ(tvStatsGetFlags(), flags ^ 2);
  tvStatsKey(kCtrl | 'G');
  // The header: the gear line, and "PAUSED" while paused.
  r.m->Pause(true);
  const std::vector<std::string> header = r.Page(0);
  EXPECT_EQ(Rows(header, "PAUSED"), 1);
  EXPECT_EQ(Rows(header, "Gear: "), 1);
  EXPECT_EQ(header.size(), 2u);
  r.m->Pause(false);
}

TEST(StatisticsPages, EveryPageShowsTheDemoCar) {
  OverlayRace r;
  struct Expect {
    int page, sub;
    const char* row;
  } expects[] = {{1, 0, "Grip0: "},          {1, 0, "Load3: "},        {1, 0, "SR3: "},
                 {1, 1, "Camber0: "},        {1, 1, "F-long %max 3: "}, {1, 1, "sideCC w1: ("},
                 {2, 0, "Lap (car0): -1"},   {2, 0, "Cam mode: "},     {2, 0, "Pos 0, car: "},     {3, 0, "Car roll BC (deg): "},
                 {4, 0, "Car name: Tovik R1"}, {4, 0, "PMD_LS enabled: 0"}, {5, 0, "Cars: 1"},
                 {6, 0, "CPU% physics: "},   {7, 0, "S3 bump func: "},  {8, 0, "Engine RPM: "},
                 {8, 1, "AI enabled: 0"},    {9, 0, "Actual braking bias% at front: 0.000"},
                 {9, 0, "Theoretical weight of car: "}};
  for (const Expect& e : expects) {
    const std::vector<std::string> rows = r.Page(e.page, e.sub);
    EXPECT_EQ(Rows(rows, e.row), 1) << "page " << e.page << "." << e.sub << " lacks " << e.row;
  }
  // Before car 0 crosses the start line there are no section times.
  EXPECT_EQ(Rows(r.Page(2), "1st section time"), 0);
  // A human-driven car shows no opponent rows.
  EXPECT_EQ(Rows(r.Page(8, 1), "OppFront"), 0);
}

// Each label of `labels` starts exactly one row, and they come in the order given.
void ExpectRowsInOrder(const std::vector<std::string>& rows, const std::vector<std::string>& labels,
                       const std::string& where) {
  size_t at = 0;
  for (const std::string& label : labels) {
    EXPECT_EQ(Rows(rows, label), 1) << where << " lacks " << label;
    size_t i = at;
    while (i < rows.size() && rows[i].rfind(label, 0) != 0) i++;
    EXPECT_LT(i, rows.size()) << where << ": " << label << " is not after the row before it";
    if (i < rows.size()) at = i + 1;
  }
}

std::string RowOf(const std::vector<std::string>& rows, const std::string& label) {
  for (const std::string& l : rows)
    if (l.rfind(label, 0) == 0) return l;
  return "";
}

TEST(StatisticsPages, RendererReplayClockRobotSuspensionAndDifferentialRowsInPageOrder) {
  OverlayRace r;
  r.m->GetScene()->SetCamMode(RScene::CAM_MODE_CAR);
  const struct {
    int page, sub;
    std::vector<std::string> labels;
  } pages[] = {
      {2, 0, {"Sun emission: ", "Sun intensity: ", "Exposure: ", "Night amount: ", "Vel (km/h): ",
              "Cam mode: ", "Current tcam: ", "Current discocam: ", "Replay first offset: ",
              "Replay current offset: ", "Replay memory usage (Kb): ", "Replay first frame time: ",
              "Replay total time (s): ", "Event type: ", "Session type: ", "Session state: ",
              "Session elapsed time: ", "Lap (of "}},
      {4, 0, {"ASL active: ", "Camera offset: ", "Steering ratio: ", "PMD_LS enabled: 0"}},
      {6, 0, {"CPU% other: ", "Renderer: triangles drawn: ", "Renderer OpenGL draw calls: ",
              "Renderer blocks drawn: ", "Renderer blocks: opaque: ", "Renderer blocks: transparent: ",
              "Renderer desired FPS: ", "Renderer throttler detail: ", "Min FPS: ", "Max FPS: ",
              "Camera pos: ", "Track: ", "Track length: "}},
      {8, 0, {"Diff type: ", "Diff power ratio: ", "Diff coast ratio: ", "Diff preload (Nm): ",
              "Diff lockTorque: ", "Diff driveshaft friction: ", "Diff torque bias ratio: ",
              "Diff torque in: ", "Diff torque out0: ", "Diff torque out1: ", "Diff torque out ratio: ",
              "Diff locking torque: ", "Diff locked: ", "Diff wheel vel difference: ",
              "Diff shaft rotVel: ", "Diff wheel0 rotVel: ", "Diff wheel1 rotVel: ",
              "Diff output avg rotVel: ", "Diff velDiff (should be ~0): ", "Wheel rotV: "}},
      {8, 1, {"AI enabled: 0", "AI state: ", "AI substate: ", "AI performance: ", "Last U: ",
              "Last Vel: ", "Current U: ", "Current Vel: ", "Future U: ", "Future Vel: ",
              "Desired vel: ", "Desired steer: ", "This car long. distance: ", "Is Pace car: 0"}},
      {9, 0, {"Avg'd actual CG height: ", "Avg'd actual RC height front: ",
              "Avg'd actual RC height rear: ", "Sprung weight: "}},
  };
  for (const auto& p : pages)
    ExpectRowsInOrder(r.Page(p.page, p.sub), p.labels, "page " + std::to_string(p.page) + "." + std::to_string(p.sub));

  // Values: an empty recording spans no time; the session clock reads "elapsed out of length".
  const std::vector<std::string> timing = r.Page(2);
  EXPECT_EQ(RowOf(timing, "Replay total time (s)"), "Replay total time (s): 0.000");
  EXPECT_NE(RowOf(timing, "Session elapsed time").find(" out of "), std::string::npos);
  int x = 0, y = 0, z = 0;
  EXPECT_EQ(std::sscanf(RowOf(r.Page(6), "Camera pos").c_str(), "Camera pos: %d.%*d %d.%*d %d.%*d", &x, &y, &z), 3);
  EXPECT_EQ(RowOf(r.Page(8, 1), "AI state"), "AI state: " + std::string(RRobot::GetStateName(RRobot::STATE_START)));

  // Out of camera mode 0 there is no camera offset row.
  r.m->GetScene()->SetCamMode(RScene::CAM_MODE_HELI);
  EXPECT_EQ(Rows(r.Page(4), "Camera offset"), 0);

  // An AI-driven car alone on the track has no opponent: -1 each, and no opponent ahead rows.
  r.car->SetFlag(RCar::AI_DRIVEN, true);
  const std::vector<std::string> ai = r.Page(8, 1);
  ExpectRowsInOrder(ai, {"AI enabled: 1", "Is Pace car: ", "OppFront#: -1", "OppLeft#: -1", "OppRight#: -1"}, "AI page");
  EXPECT_EQ(Rows(ai, "OppFront dlat"), 0);
}

TEST(StatisticsPages, FrontAndRearFollowTheMountingPoints) {
  // The demo car's suspensions 0 and 1 sit ahead of the centre (+z), 2 and 3 behind.
  OverlayRace r;
  float front = 0, rear = 0;
  for (int i = 0; i < 4; i++) {
    const RWheel* w = r.car->GetWheel(i);
    (i < 2 ? front : rear) += w->maxBraking * w->brakingFactor;
  }
  ASSERT_GT(front, 0);
  char want[2][128];
  std::snprintf(want[0], sizeof want[0], "Max braking torque at front: %.3f", static_cast<double>(front));
  std::snprintf(want[1], sizeof want[1], "Max braking torque at rear: %.3f", static_cast<double>(rear));
  const std::vector<std::string> rows = r.Page(9);
  EXPECT_EQ(RowOf(rows, "Max braking torque at front"), want[0]);
  EXPECT_EQ(RowOf(rows, "Max braking torque at rear"), want[1]);
  EXPECT_EQ(Rows(rows, "Avg'd actual RC height"), 2);
}

TEST(StatisticsPages, TheDifferentialsOutputTorqueRatio) {
  OverlayRace r;
  RDifferential* diff = r.car->GetDifferential(0);
  ASSERT_NE(diff, nullptr);
  ASSERT_NE(diff->GetWheel(0), nullptr);
  ASSERT_NE(diff->GetWheel(1), nullptr);
  // The output torques are the wheels' road torques; the row shows the negated ones' ratio, the
  // larger over the smaller. A zero output on the second side must not turn into an endless ratio.
  const struct {
    float road0, road1;
    const char* row;
  } cases[] = {{100, 50, "Diff torque out ratio: 2.000"},
               {50, 100, "Diff torque out ratio: 2.000"},
               {100, 0, "Diff torque out ratio: 0.000"},
               {0, 100, "Diff torque out ratio: 0.000"}};
  for (const auto& c : cases) {
    diff->GetWheel(0)->roadTorque = c.road0;
    diff->GetWheel(1)->roadTorque = c.road1;
    diff->Solve(0, 1);
    EXPECT_EQ(RowOf(r.Page(8), "Diff torque out ratio"), c.row) << c.road0 << " " << c.road1;
  }
}

TEST(StatisticsPages, RowsNamingWheelsStopAtAThreeWheelCar) {
  // A trike: the demo car with its last wheel left out.
  OverlayRace r({}, "trike", [] {
    std::filesystem::copy("data/cars/tovik_r1", "data/cars/trike", std::filesystem::copy_options::recursive);
    QInfo ini("data/cars/trike/car.ini");
    ini.SetInt("car.wheels", 3);
    ini.Write();
  });
  ASSERT_EQ(r.car->GetWheelCount(), 3);
  const std::vector<std::string> tires = r.Page(1);
  EXPECT_EQ(Rows(tires, "Grip"), 3);
  EXPECT_EQ(Rows(tires, "Load"), 3);
  EXPECT_EQ(Rows(tires, "F-lon-"), 3);
  EXPECT_EQ(Rows(tires, "F-lat-"), 3);
  for (int page = 2; page <= 9; page++)
    for (int sub = 0; sub < tvStatsSubPageCount(page); sub++)
      EXPECT_FALSE(r.Page(page, sub).empty());
  EXPECT_EQ(Rows(r.Page(3), "surfY"), 3);
  EXPECT_EQ(Rows(r.Page(8), "Wheel rotV"), 0);
  // Both axles still have a wheel: both roll-centre rows.
  EXPECT_EQ(Rows(r.Page(9), "Avg'd actual RC height"), 2);
}

TEST(LiveGraphs, RingOrderAndTheRangeMapping) {
  RGraph g(0, 0);
  g.width = 4;  // a ring of 4
  for (int i = 1; i <= 6; i++)
    g.AddValue(static_cast<float>(i));
  EXPECT_EQ(g.GetSampleCount(), 4);
  std::vector<float> shown;
  for (int i = 0; i < 4; i++)
    shown.push_back(g.GetShown(i));
  EXPECT_EQ(shown, (std::vector<float>{3, 4, 5, 6}));  // oldest first
  g.SetFlags(RGraph::DELTA);
  EXPECT_EQ(g.GetShown(0), 3.0f - 6.0f);  // slot 2 minus slot 1 ... slot 0 unchanged below
  RGraph wide(1, 0);
  wide.width = 1200;
  EXPECT_EQ(wide.GetRingLength(), 1000);
  RGraph p(0, 0);  // panel y 20, height 100, range -100..100
  EXPECT_FLOAT_EQ(p.ValueToY(0), 20 + 100 / 2 - 1);
  EXPECT_FLOAT_EQ(p.ValueToY(100), 21);
  EXPECT_FLOAT_EQ(p.ValueToY(-100), 117);
  const int three = 3;
  p.SetIntSource(&three, "n", "-", 0.5f);
  p.AddSample();
  EXPECT_EQ(p.GetShown(0), 1.5f);
  RGraph five(0, 0);
  for (int i = 0; i < 10; i++)
    five.AddValue(5);
  five.Paint();
  EXPECT_STREQ(five.GetRangeLabel(), "Range: [ 5.0000 : 5.0000 ]");
}

TEST(LiveGraphs, TheConsoleWordAttachesAndACarLeavingDetaches) {
  OverlayRace r;
  RScript("graph step 0 10000 wheel0.load");
  RGraph* g0 = r.m->GetGraph(0);
  ASSERT_TRUE(g0->HasSource());
  EXPECT_TRUE(g0->IsPerStep());
  EXPECT_EQ(g0->GetName(), "wheel0.load");
  EXPECT_EQ(g0->GetMaximum(), 10000.0f);
  RScript("graph delta -2 2 gforce_lat");
  RGraph* g1 = r.m->GetGraph(1);
  ASSERT_TRUE(g1->HasSource());  // graph 0 was taken
  EXPECT_TRUE(g1->IsDelta());
  EXPECT_FALSE(g1->IsPerStep());
  RScript("graph 0 1 wheel9.nothing");
  EXPECT_TRUE(r.Printed("Unknown graph var 'wheel9.nothing'"));
  r.m->SampleGraphs(true);
  r.m->SampleGraphs(false);
  EXPECT_EQ(g0->GetSampleCount(), 1);
  EXPECT_EQ(g1->GetSampleCount(), 1);
  EXPECT_FLOAT_EQ(g0->GetShown(0), r.car->GetWheel(0)->GetLoad());
  // The car leaves the race: no graph keeps reading it.
  r.m->GetScene()->RemoveCar(r.car);  // deletes the car
  r.car = nullptr;
  EXPECT_FALSE(g0->HasSource());
  EXPECT_FALSE(g1->HasSource());
  r.m->SampleGraphs(true);
  RScript("graph 0 1 wheel0.load");
  EXPECT_TRUE(r.Printed("No car for graph"));
  RScript("graph clear");
  EXPECT_EQ(g0->GetSampleCount(), 0);
}

// numpy's float32 standard deviation of the samples in a file.
std::string NumpyStd(const std::string& file) {
  return tsRunCommand("/usr/bin/python3 -c \"import numpy as np; a = np.loadtxt('" + file +
                      "', dtype=np.float32); print('%f' % np.std(a, dtype=np.float32))\" 2>&1");
}

TEST(TyreAnalysis, StandardDeviationAgainstNumpy) {
  TempDir dir;
  std::vector<float> v(RTireAnalysis::kSamples);
  unsigned seed = 12345;
  std::ostringstream text;
  for (float& x : v) {
    seed = seed * 1103515245u + 12345u;
    x = 3000.0f + static_cast<float>((seed >> 8) % 100000) * 0.01f;
    char b[32];
    std::snprintf(b, sizeof b, "%.9g\n", static_cast<double>(x));
    text << b;
  }
  TempDir::WriteFile("samples.txt", text.str());
  char ours[32];
  std::snprintf(ours, sizeof ours, "%f\n", static_cast<double>(RTireAnalysis::StandardDeviation(v.data(), RTireAnalysis::kSamples)));
  EXPECT_EQ(NumpyStd("samples.txt"), ours);
  const std::vector<float> flat(100, 4321.5f);
  EXPECT_EQ(RTireAnalysis::StandardDeviation(flat.data(), 100), 0.0f);
}

TEST(TyreAnalysis, TheConsoleStartsItAndTheResultGoesToItsFile) {
  OverlayRace r;
  RTireAnalysis* a = r.m->GetTireAnalysis();
  std::vector<std::string> opened;
  a->SetOutput("data/dump/analysis.txt", [&](const char* f) { opened.emplace_back(f); });
  RScript("analyse tires");
  EXPECT_TRUE(r.Printed("Tire stability analysis started..."));
  ASSERT_TRUE(a->IsRunning());
  RScript("analyse tires");
  EXPECT_TRUE(r.Printed("Analysis already started."));
  // The car stands unstepped: its load is the same in every sample.
  for (int i = 0; i < RTireAnalysis::kSamples - 1; i++)
    a->Step();
  EXPECT_TRUE(a->IsRunning());
  EXPECT_TRUE(opened.empty());
  a->Step();
  EXPECT_FALSE(a->IsRunning());
  ASSERT_EQ(opened.size(), 1u);
  std::ifstream f("data/dump/analysis.txt");
  std::stringstream all;
  all << f.rdbuf();
  EXPECT_EQ(all.str(),
            "Analysis results\n================\n"
            "Standard deviation of front-left tire load over the last 5000 steps: 0.000000\n");
  EXPECT_TRUE(r.Printed("Tire stability analysis ended"));
  // Steps without a local car do not count.
  RScript("analyse tires");
  r.m->GetScene()->RemoveCar(r.car);  // deletes the car
  r.car = nullptr;
  for (int i = 0; i < 10; i++)
    a->Step();
  EXPECT_EQ(a->GetSampleCount(), 0);
  EXPECT_TRUE(a->IsRunning());
  RScript("analyse tires");
  EXPECT_TRUE(r.Printed("Analysis already started."));
}

TEST(DigitCounter, ShowsTheCountAndKeepsItInItsFile) {
  TempDir dir;
  TempDir::WriteFile("counter.ini", "dspcounter\n{\n  enable=1\n  last_counter=1234\n  divider=1\n}\n");
  {
    QInfo ini("counter.ini");
    RDspCounter c(&ini);
    ASSERT_TRUE(c.IsEnabled());
    char text[16];
    c.FormatText(text);
    EXPECT_STREQ(text, " 1234");
    EXPECT_EQ(RDspCounter::CellOf(' '), 10);
    EXPECT_EQ(RDspCounter::CellOf('4'), 4);
    c.SetCounter(99);
  }
  // The count survives the program: the file holds it for the next run.
  QInfo again("counter.ini");
  EXPECT_EQ(again.GetInt("dspcounter.last_counter", 0), 99);
  again.SetInt("dspcounter.divider", 10);
  {
    RDspCounter c(&again);
    char text[16];
    c.FormatText(text);
    EXPECT_STREQ(text, "    9");
  }
  MessageLog log;
  TempDir::WriteFile("zero.ini", "dspcounter\n{\n  enable=1\n  divider=0\n}\n");
  QInfo zero("zero.ini");
  RDspCounter z(&zero);
  EXPECT_EQ(z.GetDivider(), 1);
  EXPECT_EQ(log.Count("divider=0, must have at least 1"), 1);
  TempDir::WriteFile("off.ini", "dspcounter\n{\n  enable=0\n  last_counter=7\n}\n");
  {
    QInfo off("off.ini");
    RDspCounter c(&off);
    EXPECT_FALSE(c.IsEnabled());
    c.SetCounter(500);
  }
  EXPECT_EQ(QInfo("off.ini").GetInt("dspcounter.last_counter", 0), 7);  // nothing written back
}

// An E2M controller whose engage is recorded instead of sent to a platform.
struct RecordingE2M : RMotionE2MController {
  int engages = 0;
  bool engageResult = true;
  bool Engage() override {
    engages++;
    return engageResult;
  }
};

TEST(HeaveTest, StartsAdjustsAndStopsOnTheE2MPlatform) {
  TempDir dir;
  MessageLog log;
  RControllerEngine engine(nullptr);
  RDebugMotionHeaveTest(&engine, 1.0f, 2.0f);
  EXPECT_EQ(log.Count("No E2M motion controller found, skipping motion test."), 1);
  auto owned = std::make_unique<RecordingE2M>();
  RecordingE2M* e2m = owned.get();
  ASSERT_TRUE(engine.AddController(std::move(owned)));
  ASSERT_EQ(tvFindMotionE2MController(&engine), e2m);
  QMotionPlatformE2M* p = e2m->GetPlatform();
  auto running = [&] { return (p->GetFlags() & QMotionPlatformE2M::HEAVE_TEST) != 0; };
  RDebugMotionHeaveTest(&engine, 0.5f, 0.0f);  // nothing runs: nothing happens
  EXPECT_FALSE(running());
  EXPECT_EQ(e2m->engages, 0);
  e2m->engageResult = false;
  RDebugMotionHeaveTest(&engine, 0.5f, 2.0f);
  EXPECT_EQ(log.Count("Failed to engage. skipping motion heavetest."), 1);
  EXPECT_FALSE(running());
  e2m->engageResult = true;
  RDebugMotionHeaveTest(&engine, 0.5f, 2.0f);
  EXPECT_TRUE(running());
  EXPECT_EQ(e2m->engages, 2);
  EXPECT_EQ(p->GetHeaveAmplitude(), 0.5f);
  RDebugMotionHeaveTest(&engine, 0.8f, 3.0f);  // running: only the values change
  EXPECT_EQ(e2m->engages, 2);
  EXPECT_EQ(p->GetHeaveAmplitude(), 0.8f);
  EXPECT_EQ(p->GetHeaveFrequency(), 3.0f);
  RDebugMotionHeaveTest(&engine, 0.8f, 0.0f);
  EXPECT_FALSE(running());
}

}  // namespace
