// The wheel and tyre computation of one car (four wheels with the demo car's Magic Formula
// tyres on a flat ground): contact, load, relaxed slips, tyre model, forces and spin, per 1 ms
// step, and the tyre model on its own. Reports steps (evaluations) per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "naxo/core/qinfo.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rflatground.h"
#include "sim/vehicle/rpacejka.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"

namespace {

class BenchHost : public RCarHost {
 public:
  std::unique_ptr<QInfo> ini;
  RFlatGround ground;
  const QInfo* GetMainIni() const override { return ini.get(); }
  const RGround* GetGround() const override { return &ground; }
};

void BM_CarWheelsAndTyres(benchmark::State& state) {
  namespace fs = std::filesystem;
  // The demo car from the source tree, loaded in a scratch folder.
  const fs::path source = fs::path(__FILE__).parent_path().parent_path() / "data" / "cars";
  const fs::path work = fs::temp_directory_path() / ("vehicle_bench_" + std::to_string(::getpid()));
  fs::create_directories(work / "data" / "cars");
  fs::copy(source / "default", work / "data/cars/default", fs::copy_options::recursive);
  fs::copy(source / "tovik_r1", work / "data/cars/tovik_r1", fs::copy_options::recursive);
  const fs::path previous = fs::current_path();
  fs::current_path(work);
  {
    BenchHost host;
    {
      FILE* f = std::fopen("tovik.ini", "w");
      std::fputs("dbg_car\n{\n  max_force=20000\n}\n", f);
      std::fclose(f);
    }
    host.ini = std::make_unique<QInfo>("tovik.ini");
    RCar car("tovik_r1", 0, &host);
    if (!car.Load()) state.SkipWithError("demo car did not load");
    car.SetPosition(DVector3(0, 0.30f + 0.313f - 0.012f, 0));
    car.SetVelocity(DVector3(1.5f, 0, 25));
    for (int i = 0; i < car.GetWheelCount(); i++)
      car.GetWheel(i)->SetSpin(25 / 0.313f);
    const int n = car.GetWheelCount();
    for (auto _ : state) {
      for (int i = 0; i < n; i++)
        car.GetWheel(i)->PreStep();
      for (int i = 0; i < n; i++)
        car.GetSuspension(i)->CalcForces();
      for (int i = 0; i < n; i++)
        car.GetWheel(i)->CalcForces();
      for (int i = 0; i < n; i++)
        car.GetWheel(i)->CalcAccelerations();
      for (int i = 0; i < n; i++)
        car.GetWheel(i)->Integrate();
      benchmark::DoNotOptimize(car.GetWheel(0)->tyreForce);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["steps_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  }
  fs::current_path(previous);
  fs::remove_all(work);
}

BENCHMARK(BM_CarWheelsAndTyres)->Iterations(1000000)->Unit(benchmark::kMillisecond);

// The demo car's Magic Formula tyre alone over a sweep of loads, slip angles, slip ratios and
// camber, one evaluation per iteration.
void BM_TyreModel(benchmark::State& state) {
  const std::filesystem::path tir = std::filesystem::path(__FILE__).parent_path().parent_path() /
                                    "data/cars/tovik_r1/tyre_205_60r15.tir";
  RPacejka p;
  p.ImportTir(tir.c_str());
  p.r0 = 0.313f;
  p.fz0 = 4000;
  int i = 0;
  for (auto _ : state) {
    const float k = static_cast<float>(i & 255) / 255.0f;
    p.SetInputs(2.0f + 4.0f * k, 12.0f * k - 6.0f, 30.0f * k - 15.0f, 2.0f * k - 1.0f);
    p.Calculate();
    benchmark::DoNotOptimize(p.GetFy());
    i++;
  }
  state.counters["evals_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TyreModel);

}  // namespace
