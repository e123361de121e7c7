// The simulator's race frame with the demo car on the demo track at 800 x 600 (llvmpipe, SDL
// offscreen): the shipped tovik.ini, the Up key held, one idle callback per iteration. Reports
// frames per second and the frame's shares of the simulation, the paint and the swap.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/tovik/tvframe.h"
#include "apps/tovik/tvgame.h"
#include "apps/tovik/tvstartup.h"
#include "bench/benchworkfolder.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "platform/os/osevent.h"
#include "sim/race/rmanager.h"
#include "sim/race/tv.h"

namespace {

void Quiet(const char*) {}

struct Program {
  BenchWorkFolder folder{"raceframe_bench",
                         {"data/cars/default", "data/cars/tovik_r1", "data/tracks/tovik_ring",
                          "data/fonts", "data/controls", "data/images", "tovik.ini"}};
  QApp* app = nullptr;
  bool ok = false;

  Program() {
    qdbg_set_handler(Quiet);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!folder.IsReady()) return;
    std::unique_ptr<QInfo> ini(tvOpenMainIni());
    app = tvCreateApp(ini.get());
    if (!app->GetShell() || !tvGameStart(true)) return;
    osInjectKey(app->GetShell()->GetXWindow()->GetHandle(), SDL_SCANCODE_UP, true);
    ok = true;
  }
};

void BM_RaceFrame(benchmark::State& state) {
  static Program program;
  if (!program.ok) {
    state.SkipWithError("the race could not start");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double sim = 0, paint = 0, swap = 0;
  for (auto _ : state) {
    // The race frame's own order (see idleFunc), each part timed.
    const auto t0 = Clock::now();
    while (program.app->ProcessEvent() != 2) {
    }
    RManager::GetInstance()->Update();
    const auto t1 = Clock::now();
    tvPaint(0);
    const auto t2 = Clock::now();
    tvSwapBuffers();
    const auto t3 = Clock::now();
    sim += std::chrono::duration<double>(t1 - t0).count();
    paint += std::chrono::duration<double>(t2 - t1).count();
    swap += std::chrono::duration<double>(t3 - t2).count();
  }
  const double total = sim + paint + swap;
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  if (total > 0) {
    state.counters["sim_%"] = 100 * sim / total;
    state.counters["paint_%"] = 100 * paint / total;
    state.counters["swap_%"] = 100 * swap / total;
  }
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

}  // namespace
