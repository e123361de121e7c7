// The cost of the AI drivers beside the car step: a race of 50 demo cars on the demo track run
// by the race manager (every car stepped at 1 ms with its wheel rays against the track, one
// physics update, the race rules), once with every car driven by its robot and once with the
// robots set aside by a driver that does nothing (the cars keep their last controls).
// BM_RobotTick times one robot's decision and output step by itself, in the same field.
// Reports car-steps per second; the difference is what the AI costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/benchworkfolder.h"
#include "naxo/app/qapp.h"
#include "naxo/core/qdebug.h"
#include "sim/race/rcardriver.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmanagerscenehost.h"
#include "sim/race/rrace.h"
#include "sim/race/rrobot.h"
#include "sim/race/rscene.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rtime.h"
#include "sim/race/tests/support/racefixture.h"
#include "sim/vehicle/rcar.h"
#include "testsupport/appwindow.h"

namespace {

constexpr int kCars = 50;

void Quiet(const char*) {}

// One race of 50 cars, its first 20 s already driven so that the field is strung out.
struct Field {
  BenchWorkFolder folder;
  QApp* app = nullptr;
  std::unique_ptr<RManager> m;
  ManualStopwatch* stopwatch = nullptr;
  bool ok = false;

  Field()
      : folder("ai_bench", {"data/cars/default", "data/cars/tovik_r1", "data/tracks/tovik_ring"}) {
    qdbg_set_handler(Quiet);
    if (!folder.IsReady() || !tsOpenShellContext(&app, "aibench", 64, 64)) return;
    WriteIni("tovik.ini", {{"dbg_car.max_force", "20000"},
                           {"assist.auto_shift", "1"},
                           {"assist.auto_clutch", "1"},
                           {"ini.ff_damping", "1"},
                           {"limits.max_sim_time_per_frame", "50"},
                           {"race.laps", "5"},
                           {"race.quickstart", "1"},
                           {"race.car", "tovik_r1"},
                           {"race.ai_car", "tovik_r1"},
                           {"race.ai_cars", std::to_string(kCars - 1)},
                           {"race.driver", "Bench"},
                           {"race.cid", "c1"},
                           {"dbg_car.start_ai", "1"}});
    m = std::make_unique<RManager>(0);
    if (!m->Create() || !m->LoadTrack("tovik_ring")) return;
    RRace* race = m->GetRace();
    race->SetExpectedCars(kCars);
    race->StartEvent();
    m->EngageControllers();
    if (!race->RequestAllCarsToEnter() || m->GetScene()->GetCarCount() != kCars) return;
    auto sw = std::make_unique<ManualStopwatch>();
    stopwatch = sw.get();
    m->GetTime()->SetStopwatch(std::move(sw));
    m->Pause(false);
    m->GetSimThread()->Start();
    // The race display moves the start lights on.
    for (int t = 0; t < 20000; t += 20) {
      Frame();
      m->PaintRace();
    }
    ok = race->GetState() == RRace::RUNNING;
  }
  ~Field() {
    if (m) m->SetCarDriver(nullptr);
    m.reset();
    delete app;
  }
  void Frame() {
    stopwatch->Advance(20);
    m->Update();
  }
};

// Takes the robots' place and leaves the controls as they are.
struct NoDriver : RCarDriver {
  void Drive(RCar*) override {}
};

Field& TheField() {
  static Field field;
  return field;
}

void RunRace(benchmark::State& state, RCarDriver* driver) {
  Field& field = TheField();
  if (!field.ok) {
    state.SkipWithError("the race could not start");
    return;
  }
  field.m->SetCarDriver(driver);
  for (auto _ : state)
    field.Frame();  // 20 steps of 1 ms for every car
  field.m->SetCarDriver(nullptr);
  state.counters["car_steps_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 20 * kCars, benchmark::Counter::kIsRate);
}

void BM_RaceWithAI(benchmark::State& state) {
  RunRace(state, nullptr);
}
BENCHMARK(BM_RaceWithAI)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

// One robot's tick (decision, outputs, controls) and its 1 ms lateral step, in the 50-car
// field, the field standing still between the calls.
void BM_RobotTick(benchmark::State& state) {
  Field& field = TheField();
  if (!field.ok) {
    state.SkipWithError("the race could not start");
    return;
  }
  RSimThread::Lock lock(field.m->GetSimThread());
  auto* host = static_cast<RManagerSceneHost*>(field.m->GetSceneHost());
  RRobot* robot = host->GetRobot(field.m->GetScene()->GetCar(kCars / 2));
  for (auto _ : state) {
    robot->Update();
    robot->ApplyControls();
    robot->StepLateral();
  }
  state.counters["robot_state"] = robot->GetState();
  state.counters["race_state"] = field.m->GetRace()->GetState();
  state.counters["speed"] = robot->GetCar()->GetSpeed();
}
BENCHMARK(BM_RobotTick)->Unit(benchmark::kMicrosecond);

void BM_RaceWithoutAI(benchmark::State& state) {
  NoDriver none;
  RunRace(state, &none);
}
BENCHMARK(BM_RaceWithoutAI)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

}  // namespace
