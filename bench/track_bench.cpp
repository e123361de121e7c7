// The wheel rays of a full field: 50 cars drive round the demo track and each casts its four
// wheel rays against the track every simulated millisecond, as the car step does. Reports rays
// per second on one core. The demo track's models are textured, so a GL context is made first.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/benchworkfolder.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qrect.h"
#include "physics/pnewtonworld.h"
#include "sim/track/rtrackvrml.h"
#include "testsupport/appwindow.h"
#include "zq/texture/dglobal.h"

namespace {

constexpr int kCars = 50;
constexpr int kWheels = 4;
constexpr float kSpeed = 60;  // m/s

void Quiet(const char*) {}

struct Field {
  BenchWorkFolder folder{"track_bench", {"data/tracks/tovik_ring"}};
  QApp* app = nullptr;
  std::unique_ptr<PNewtonWorld> world;
  std::unique_ptr<RTrackVRML> track;
  bool ok = false;

  Field() {
    qdbg_set_handler(Quiet);
    if (!folder.IsReady()) return;
    if (!tsOpenShellContext(&app, "track_bench", 32, 32)) return;
    zqGetDGlobal();
    world = std::make_unique<PNewtonWorld>();
    track = std::make_unique<RTrackVRML>();
    track->SetName("tovik_ring");
    track->SetPhysicsWorld(world.get());
    ok = track->Load();
  }
  ~Field() {
    track.reset();
    world.reset();
    delete app;
  }
};

Field& GetField() {
  static Field field;
  return field;
}

void BM_WheelRays(benchmark::State& state) {
  Field& f = GetField();
  if (!f.ok) {
    state.SkipWithError("demo track did not load");
    return;
  }
  RTrack* track = f.track.get();
  const float length = track->GetTrackLength();
  RTrackHit hits[kCars][kWheels];
  // Wheel offsets: lateral fraction of the road and metres along it.
  const float lateral[kWheels] = {0.35f, 0.55f, 0.35f, 0.55f};
  const float along[kWheels] = {1.3f, 1.3f, -1.3f, -1.3f};
  int timeMs = 0;
  long rays = 0, found = 0;
  for (auto _ : state) {
    const float t = float(timeMs) * 0.001f;
    for (int c = 0; c < kCars; c++) {
      const float lane = float(c % 3) * 0.1f;
      for (int w = 0; w < kWheels; w++) {
        float s = std::fmod(float(c) * length / kCars + kSpeed * t + along[w], length);
        if (s < 0) s += length;
        DVector3 p[2];
        track->GetSplinePosition(s, p, lateral[w] + lane - 0.1f);
        track->RayCast(p[0] + DVector3(0, 0.5f, 0), DVector3(0, -1.0f, 0), &hits[c][w]);
        found += hits[c][w].found;
        rays++;
      }
    }
    timeMs++;
  }
  state.counters["rays_per_s"] = benchmark::Counter(double(rays), benchmark::Counter::kIsRate);
  state.counters["hit_fraction"] = rays ? double(found) / double(rays) : 0;
}
BENCHMARK(BM_WheelRays)->Unit(benchmark::kMicrosecond);

// The same casts without the placement on the road: only the ray queries.
void BM_WheelRaysOnly(benchmark::State& state) {
  Field& f = GetField();
  if (!f.ok) {
    state.SkipWithError("demo track did not load");
    return;
  }
  RTrack* track = f.track.get();
  const float length = track->GetTrackLength();
  constexpr int kSteps = 1000;
  // Wheel points for one simulated second, placed beforehand.
  static DVector3 points[kSteps][kCars][kWheels];
  static bool placed = false;
  if (!placed) {
    const float lateral[kWheels] = {0.35f, 0.55f, 0.35f, 0.55f};
    const float along[kWheels] = {1.3f, 1.3f, -1.3f, -1.3f};
    for (int k = 0; k < kSteps; k++)
      for (int c = 0; c < kCars; c++)
        for (int w = 0; w < kWheels; w++) {
          float s =
              std::fmod(float(c) * length / kCars + kSpeed * float(k) * 0.001f + along[w], length);
          if (s < 0) s += length;
          DVector3 p[2];
          track->GetSplinePosition(s, p, lateral[w]);
          points[k][c][w] = p[0] + DVector3(0, 0.5f, 0);
        }
    placed = true;
  }
  RTrackHit hits[kCars][kWheels];
  int step = 0;
  long rays = 0;
  for (auto _ : state) {
    for (int c = 0; c < kCars; c++)
      for (int w = 0; w < kWheels; w++)
        track->RayCast(points[step][c][w], DVector3(0, -1.0f, 0), &hits[c][w]);
    rays += kCars * kWheels;
    step = (step + 1) % kSteps;
  }
  state.counters["rays_per_s"] = benchmark::Counter(double(rays), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WheelRaysOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
