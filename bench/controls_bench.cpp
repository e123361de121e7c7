// The controller engine's per-step input pass with the demo keyboard controls: every 1 ms step
// polls what is due, steps the 39 control slots and builds the car's controls record.
#include <benchmark/benchmark.h>

#include <string>

#include "naxo/core/qinfo.h"
#include "sim/controls/rcontrolhost.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/vehicle/rcarcontrols.h"

namespace {

// The demo's controls file from the source tree, throttle and a steering key held, and
// simulation time moving 1 ms a step.
class BenchHost : public RControlHost {
 public:
  int now = 0;
  QInfo mainIni{"/nonexistent/tovik.ini", QInfo::QUIET};

  BenchHost() { mainIni.SetString("ini.controls", "keyboard.ini"); }
  int GetSimTimeMs() const override { return now; }
  void Print(const char* text) override { (void)text; }
  QInfo* GetMainIni() const override { return const_cast<QInfo*>(&mainIni); }
  const char* FindFile(const char* name, const char* folder) const override {
    path = std::string(TOVIK_SOURCE_DIR) + "/" + folder + "/" + name;
    return path.c_str();
  }
  bool IsKeyDown(int code) const override { return code == 38 || code == 37; }

 private:
  mutable std::string path;
};

void BM_ControllerUpdate(benchmark::State& state) {
  BenchHost host;
  RControllerEngine engine(&host);
  engine.LoadControllers();
  if (engine.GetControllerCount() == 0) {
    state.SkipWithError("data/controls/keyboard.ini gave no controllers");
    return;
  }
  RCarControls controls;
  for (auto _ : state) {
    host.now++;
    engine.Update(false);
    engine.GetCarControls(controls);
    controls.steer = engine.GetControlValue(RControllerEngine::CONTROL_STEER_LEFT) -
                     engine.GetControlValue(RControllerEngine::CONTROL_STEER_RIGHT);
    benchmark::DoNotOptimize(controls);
  }
  state.counters["throttle"] = controls.throttle;
}
BENCHMARK(BM_ControllerUpdate);

}  // namespace
