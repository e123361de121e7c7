// The controller engine's per-step input pass with the demo keyboard controls: every 1 ms step
// polls what is due, steps the 39 control slots and builds the car's controls record; and the
// force-feedback mixer that a wheel's output runs.
#include <benchmark/benchmark.h>

#include <string>

#include "naxo/core/qinfo.h"
#include "sim/controls/rcontrolhost.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/controls/rforcefeedback.h"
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

// The force-feedback mixer as a wheel's output drives it: new inputs, then the three effects
// advanced to the simulation time.
void BM_ForceFeedbackMixer(benchmark::State& state) {
  BenchHost host;
  RControllerEngine engine(&host);
  float speed = 0;
  for (auto _ : state) {
    host.now += 10;
    speed = speed > 60 ? 0 : speed + 0.1f;
    engine.SetForceFeedback(12.5f, 4000, speed, 0.3f);
    benchmark::DoNotOptimize(engine.GetForceFeedback()->GetTotal());
  }
}
BENCHMARK(BM_ForceFeedbackMixer);

}  // namespace
