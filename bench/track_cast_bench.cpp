// The wheel rays alone on the demo track: 50 cars' four wheels cast down onto the road in the
// order the race steps them, each wheel with its own hit record, the cars moving 25 mm along
// their lane between steps (25 m/s at 1 ms). Reports casts per second on one core; the car
// model and the physics world are left out, so this is the cost the track adds to a car-step.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/benchworkfolder.h"
#include "naxo/app/qapp.h"
#include "naxo/core/qdebug.h"
#include "sim/race/tests/support/demotrack.h"
#include "testsupport/appwindow.h"
#include "zq/texture/dglobal.h"

namespace {

void Silent(const char*) {}

void BM_TrackWheelCasts(benchmark::State& state) {
  qdbg_set_handler(Silent);
  BenchWorkFolder folder("track_cast_bench", {});
  QApp* app = nullptr;
  // The track's models are textured: a GL context first (offscreen).
  if (!folder.IsReady() || !tsOpenShellContext(&app, "track_cast_bench", 32, 32)) {
    state.SkipWithError("no GL context or work folder");
    return;
  }
  zqGetDGlobal();
  {
    DemoTrack demo;
    if (!demo.Load()) {
      state.SkipWithError("the demo track did not load");
    } else {
      const RTrackVRML& track = *demo.track;
      const RTrackGround& ground = *demo.ground;
      const int cars = int(state.range(0));
      // The two wheel tracks of the cars, a point every metre (the lap is walked through once
      // here, not in the loop).
      std::vector<DVector3> lanes[2];
      for (int l = 0; l < 2; l++)
        for (float d = 0; d < track.GetTrackLength(); d += 1.0f) {
          DVector3 p[2];
          track.GetSplinePosition(d, p, l ? 0.6f : 0.4f);
          lanes[l].push_back(p[0] + DVector3(0, 0.8f, 0));
        }
      const int points = int(lanes[0].size());
      std::vector<RGroundHit> wheels(size_t(cars) * 4);
      float travelled = 0;
      long casts = 0;
      for (auto _ : state) {
        for (int c = 0; c < cars; c++)
          for (int w = 0; w < 4; w++) {
            // Front wheels 2.5 m ahead of the rear ones; the cars spread over the lap.
            const float d = travelled + (w < 2 ? 2.5f : 0.0f) + float(points * c / cars);
            const int i = int(d);
            const std::vector<DVector3>& lane = lanes[w & 1];
            const DVector3& a = lane[size_t(i % points)];
            const DVector3& b = lane[size_t((i + 1) % points)];
            benchmark::DoNotOptimize(ground.CastRay(a + (b - a) * (d - float(i)),
                                                    DVector3(0, -1, 0), 2.0f,
                                                    &wheels[size_t(c) * 4 + size_t(w)]));
          }
        travelled += 0.025f;
        if (travelled >= float(points)) travelled -= float(points);
        casts += cars * 4;
      }
      state.counters["casts_per_s"] = benchmark::Counter(double(casts), benchmark::Counter::kIsRate);
    }
  }
  delete app;
}
BENCHMARK(BM_TrackWheelCasts)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
