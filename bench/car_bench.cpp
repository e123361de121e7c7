// The whole demo car (controls, engine, gearbox, differential, wheels and tyres, suspension,
// body, the physics world's update and the post-step) at 1 ms steps on a flat floor, for 1 car
// and for 50 cars sharing one world, driving at full throttle after settling. Reports car-steps
// per second on one core; the goal is 50 cars at 1 kHz in a quarter of real time, that is
// 200,000 car-steps per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "naxo/core/qinfo.h"
#include "physics/pnewtonworld.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarcontrols.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rflatground.h"
#include "sim/vehicle/rgearbox.h"

namespace {

class BenchHost : public RCarHost {
 public:
  std::unique_ptr<QInfo> ini;
  RFlatGround ground;
  int time = 1;
  const QInfo* GetMainIni() const override { return ini.get(); }
  const RGround* GetGround() const override { return &ground; }
  int GetSimTime() const override { return time; }
};

struct Race {
  BenchHost host;
  PNewtonWorld world;
  std::vector<std::unique_ptr<RCar>> cars;
  RCarControls controls;

  void Step() {
    host.time++;
    for (auto& c : cars) {
      c->SetControls(controls);
      c->Step();
    }
    world.Update(0.001f);
    for (auto& c : cars)
      c->PostStep();
  }
};

void BM_CarStep(benchmark::State& state) {
  namespace fs = std::filesystem;
  const int count = static_cast<int>(state.range(0));
  const fs::path source = fs::path(__FILE__).parent_path().parent_path() / "data" / "cars";
  const fs::path work = fs::temp_directory_path() / ("car_bench_" + std::to_string(::getpid()));
  fs::create_directories(work / "data" / "cars");
  fs::copy(source / "default", work / "data/cars/default",
           fs::copy_options::recursive | fs::copy_options::skip_existing);
  fs::copy(source / "tovik_r1", work / "data/cars/tovik_r1",
           fs::copy_options::recursive | fs::copy_options::skip_existing);
  const fs::path previous = fs::current_path();
  fs::current_path(work);
  {
    Race race;
    race.world.SetWorldSize(DVector3(-100000, -1000, -100000), DVector3(100000, 1000, 100000));
    {
      FILE* f = std::fopen("tovik.ini", "w");
      std::fputs(
          "dbg_car\n{\n  max_force=20000\n}\nassist\n{\n  auto_shift=1\n  auto_clutch=1\n}\nini\n{\n  ff_damping=1\n}\n", f);
      std::fclose(f);
    }
    race.host.ini = std::make_unique<QInfo>("tovik.ini");
    for (int i = 0; i < count; i++) {
      auto car = std::make_unique<RCar>("tovik_r1", 0u, &race.host);
      if (!car->Load()) {
        state.SkipWithError("demo car did not load");
        break;
      }
      // Side by side, 10 m apart: no contacts between the bodies.
      car->SetPosition(DVector3(10.0f * static_cast<float>(i), 0.62f, 0));
      race.cars.push_back(std::move(car));
    }
    for (int t = 0; t < 1500; t++)
      race.Step();
    for (auto& c : race.cars)
      c->GetGearBox()->SetControlValue(RGearBox::CONTROL_SHIFT_UP, 1);
    race.Step();
    for (auto& c : race.cars)
      c->GetGearBox()->SetControlValue(RGearBox::CONTROL_SHIFT_UP, 0);
    race.controls.throttle = 1;
    for (auto _ : state)
      race.Step();
    state.counters["car_steps_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate);
    state.counters["speed_ms"] = race.cars.empty() ? 0 : race.cars[0]->GetBody()->velocity.Length();
  }
  fs::current_path(previous);
  fs::remove_all(work);
}
BENCHMARK(BM_CarStep)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
