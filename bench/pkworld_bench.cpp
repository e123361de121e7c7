// The physics kit's world step per body for bodies like the race's cars: boxes over a tree floor,
// inside its bounds (so that each body has a pair and a manifold with the floor) but without a
// contact point, turned by their own torque. The second argument 1 sends every island through the
// kit's own solve, for comparison with the world's step of such islands.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physkit/pkbody.h"
#include "platform/physkit/pkcollision.h"
#include "platform/physkit/pkworld.h"

namespace {

int g_step = 0;

void Turn(PkBody* b, float) {
  const float s = 0.01f * float(g_step) + 0.1f * float(reinterpret_cast<uintptr_t>(b->GetUserData()));
  const float t[3] = {50 * std::sin(s), 80 * std::cos(s), 30 * std::sin(2 * s)};
  b->AddTorque(t);
}

void RunFreeBodies(benchmark::State& state) {
  const int count = int(state.range(0));
  std::unique_ptr<PkWorld> world(PkWorld::Create());
  world->SetKitSolve(state.range(1) != 0);
  // A 200 m floor at height 0 with one raised tile far away: the floor's bounds reach 1 m up.
  PkCollision* floor = PkCollision::CreateTree();
  floor->BeginTree();
  const float flat[12] = {-100, 0, -100, -100, 0, 100, 100, 0, 100, 100, 0, -100};
  const float tile[9] = {90, 1, 90, 90, 1, 91, 91, 1, 91};
  floor->AddFace(4, flat, 12, 0);
  floor->AddFace(3, tile, 12, 0);
  floor->EndTree(true);
  world->CreateBody(floor);
  floor->Release();
  for (int k = 0; k < count; k++) {
    PkCollision* box = PkCollision::CreateBox(1.8f, 0.6f, 4.5f, nullptr);
    PkBody* b = world->CreateBody(box);
    box->Release();
    b->SetMassMatrix(1200, 500, 1200, 600);
    b->SetAutoSleep(false);
    b->SetUserData(reinterpret_cast<void*>(uintptr_t(k)));
    b->SetForceAndTorqueCallback(Turn);
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0.7f, 0, 1};
    m[12] = float(k % 10) * 6 - 30;
    m[14] = float(k / 10) * 10 - 25;
    b->SetMatrix(m);
  }
  for (auto _ : state) {
    world->Update(0.001f);
    g_step++;
  }
  state.counters["body_steps_per_s"] =
      benchmark::Counter(double(state.iterations()) * count, benchmark::Counter::kIsRate);
  g_step = 0;
}

BENCHMARK(RunFreeBodies)
    ->Args({1, 0})
    ->Args({50, 0})
    ->Args({50, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
