// A race on the demo track: N demo cars stepped as the scene steps them (every car's step with its
// wheel rays against the track, one physics world update with the track body, every car's
// post-step) at 1 ms. BM_RaceDriving has the cars drive laps in two lanes behind each other;
// BM_RaceOnGrid has them stand on the grid after settling. Reports car-steps per second on one
// core and the fraction of real time the field needs; the goal is 50 cars in a quarter of real
// time (200,000 car-steps per second). The track's models are textured, so a GL context is made
// first (offscreen, no display).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchworkfolder.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qrect.h"
#include "physics/pnewtonworld.h"
#include "sim/track/rtrackground.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarcontrols.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rgearbox.h"
#include "testsupport/appwindow.h"
#include "zq/texture/dglobal.h"

namespace {

const char* kMainIni =
    "dbg_car\n{\n  max_force=20000\n}\n"
    "assist\n{\n  auto_shift=1\n  auto_clutch=1\n}\n"
    "ini\n{\n  ff_damping=1\n}\n";

void Quiet(const char*) {}

struct Host : RCarHost {
  std::unique_ptr<QInfo> ini;
  const RGround* ground = nullptr;
  int time = 0;
  const QInfo* GetMainIni() const override { return ini.get(); }
  const RGround* GetGround() const override { return ground; }
  int GetSimTime() const override { return time; }
};

// The program, the GL context and the copied data: made once for all runs.
struct Program {
  BenchWorkFolder folder{"race_track_bench",
                         {"data/cars/default", "data/cars/tovik_r1", "data/tracks/tovik_ring"}};
  QApp* app = nullptr;
  bool ok = false;

  Program() {
    qdbg_set_handler(Quiet);
    if (!folder.IsReady()) return;
    std::ofstream("tovik.ini") << kMainIni;
    if (!tsOpenShellContext(&app, "race_track_bench", 32, 32)) return;
    zqGetDGlobal();
    ok = true;
  }
  ~Program() { delete app; }
};

Program& GetProgram() {
  static Program program;
  return program;
}

// One race: world, track, ground and the cars, as the race test sets them up.
struct Race {
  Host host;
  std::unique_ptr<PNewtonWorld> world;
  std::unique_ptr<RTrackVRML> track;
  std::unique_ptr<RTrackGround> ground;
  std::vector<std::unique_ptr<RCar>> cars;
  std::vector<float> lane;         // lateral fraction each car follows
  std::vector<int> cursor;         // index into the lane's path
  std::vector<DVector3> paths[2];  // road points every metre in the two lanes
  std::vector<float> limits[2];    // speed from each point on, for the bends ahead
  bool ok = false;

  explicit Race(int count) {
    world = std::make_unique<PNewtonWorld>();
    world->SetWorldSize(DVector3(-5000, -500, -5000), DVector3(5000, 500, 5000));
    track = std::make_unique<RTrackVRML>();
    track->SetName("tovik_ring");
    track->SetPhysicsWorld(world.get());
    if (!track->Load()) return;
    ground = std::make_unique<RTrackGround>(track.get());
    host.ini = std::make_unique<QInfo>("tovik.ini");
    host.ground = ground.get();
    const float total = track->GetTrackLength();
    for (int l = 0; l < 2; l++)
      for (float d = 0; d < total; d += 1.0f) {
        DVector3 p[2];
        track->GetSplinePosition(d, p, l ? 0.65f : 0.35f);
        paths[l].push_back(p[0]);
      }
    for (int l = 0; l < 2; l++)
      limits[l] = SpeedLimits(paths[l]);
    const int places = track->GetGridPosCount();
    if (places <= 0 || paths[0].empty()) return;
    for (int i = 0; i < count; i++) {
      const RGridPos& g = track->GetGridPos(i % places);
      DVector3 facing = g.from - g.to;
      facing.y = 0;
      facing.Normalize();
      const DVector3 at = g.from - facing * (80.0f * float(i / places));
      auto car = std::make_unique<RCar>("tovik_r1", 0u, &host);
      if (!car->Load()) return;
      const float heading = std::atan2(facing.x, facing.z);
      car->SetRotation(DQuat(std::cos(heading / 2), 0, std::sin(heading / 2), 0));
      car->SetPosition(at + DVector3(0, 0.30f + 0.313f + 0.02f, 0));
      car->SetIndex(i);
      cars.push_back(std::move(car));
      lane.push_back(0);
      cursor.push_back(-1);
    }
    // Each car follows the lane nearer to where it stands.
    for (size_t b = 0; b < cars.size(); b++) {
      const DVector3 p = cars[b]->GetBody()->position;
      float best[2] = {1e30f, 1e30f};
      for (int l = 0; l < 2; l++)
        for (const DVector3& q : paths[l])
          best[l] = std::fmin(best[l], (q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z));
      lane[b] = best[1] < best[0] ? 1 : 0;
    }
    ok = true;
  }

  ~Race() {
    cars.clear();
    ground.reset();
    track.reset();
    world.reset();
  }

  // Slow enough for the tightest bend of the next 80 m, at 5 m/s^2 across and 4 along.
  static std::vector<float> SpeedLimits(const std::vector<DVector3>& path) {
    const size_t n = path.size();
    std::vector<float> out(n, 1e30f);
    for (size_t k = 0; k < n; k++)
      for (size_t i = 0; i < 80; i += 2) {
        const DVector3& a = path[(k + i) % n];
        const DVector3& m = path[(k + i + 5) % n];
        const DVector3& z = path[(k + i + 10) % n];
        const float h0 = std::atan2(m.x - a.x, m.z - a.z), h1 = std::atan2(z.x - m.x, z.z - m.z);
        float turn = std::fabs(h1 - h0);
        if (turn > 3.14159265f) turn = 2 * 3.14159265f - turn;
        const float curvature = turn / 5.0f;
        if (curvature < 1e-4f) continue;
        const float bend = std::sqrt(5.0f / curvature);
        out[k] = std::fmin(out[k], std::sqrt(bend * bend + 2 * 4.0f * float(i)));
      }
    return out;
  }

  // Steering towards the lane 15 m ahead; throttle and brakes hold the speed.
  void Drive(size_t b, float speed) {
    RCar* car = cars[b].get();
    const std::vector<DVector3>& path = paths[int(lane[b])];
    const DVector3 p = car->GetBody()->position;
    const int n = int(path.size());
    int best = cursor[b];
    float bestD = 1e30f;
    // A car moves centimetres in a step and the points are a metre apart: the nearest point is
    // one of the few around the last one. The small window (wrapped around the lap's ends without
    // a division) keeps the driver's share of the measured step small.
    const int from = cursor[b] < 0 ? 0 : cursor[b] - 2;
    const int to = cursor[b] < 0 ? n : cursor[b] + 4;
    for (int i = from; i < to; i++) {
      const int k = i < 0 ? i + n : i >= n ? i - n : i;
      const DVector3& q = path[size_t(k)];
      const float d = (q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z);
      if (d < bestD) {
        bestD = d;
        best = k;
      }
    }
    cursor[b] = best;
    const DVector3 target = path[size_t((best + 15) % n)];
    const DVector3 fwd = car->BodyDirToWorld(DVector3(0, 0, 1));
    const DVector3 side = car->BodyDirToWorld(DVector3(1, 0, 0));
    DVector3 t = target - p;
    t.y = 0;
    t.Normalize();
    RCarControls c;
    c.steer = std::fmax(-1.0f, std::fmin(1.0f, 3.0f * t.Dot(side) * (fwd.Dot(t) > 0 ? 1 : 2)));
    speed = std::fmin(speed, limits[int(lane[b])][size_t(best)]);
    const float e = speed - car->GetBody()->velocity.Length();
    c.throttle = e > 0 ? std::fmin(1.0f, 0.25f + 0.3f * e) : 0.0f;
    c.brakes = e < -1 ? std::fmin(1.0f, -0.2f * e) : 0.0f;
    car->SetControls(c);
  }

  // One 1 ms step of the field, in the scene's order.
  void Step(bool drive, float speed) {
    if (drive)
      for (size_t b = 0; b < cars.size(); b++)
        Drive(b, speed);
    for (auto& car : cars)
      car->Step();
    world->Update(0.001f);
    for (auto& car : cars)
      car->PostStep();
    host.time++;
  }

  void Settle(bool drive) {
    for (int i = 0; i < 1500; i++)
      Step(drive, 0);
    for (auto& car : cars)
      car->GetGearBox()->SetControlValue(RGearBox::CONTROL_SHIFT_UP, 1);
    Step(drive, 0);
    for (auto& car : cars)
      car->GetGearBox()->SetControlValue(RGearBox::CONTROL_SHIFT_UP, 0);
    // Up to speed before the measured steps.
    for (int i = 0; i < (drive ? 5000 : 3000); i++)
      Step(drive, 25);
  }
};

void Run(benchmark::State& state, bool drive) {
  if (!GetProgram().ok) {
    state.SkipWithError("no GL context or no data");
    return;
  }
  const int count = int(state.range(0));
  Race race(count);
  if (!race.ok) {
    state.SkipWithError("the demo track or car did not load");
    return;
  }
  race.Settle(drive);
  long steps = 0;
  for (auto _ : state) {
    race.Step(drive, 25);
    steps++;
  }
  const double carSteps = double(steps) * count;
  state.counters["car_steps_per_s"] = benchmark::Counter(carSteps, benchmark::Counter::kIsRate);
  // Seconds of one core per simulated second of the whole field (1000 steps).
  state.counters["x_real_time"] = benchmark::Counter(
      double(steps) / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RaceDriving(benchmark::State& state) {
  Run(state, true);
}
BENCHMARK(BM_RaceDriving)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond)->MinTime(3);

void BM_RaceOnGrid(benchmark::State& state) {
  Run(state, false);
}
BENCHMARK(BM_RaceOnGrid)->Arg(50)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace
