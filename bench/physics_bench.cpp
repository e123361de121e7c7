// Stepping the physics world at 1 ms with 1, 10 and 50 car-sized bodies
// resting on a 200,000-triangle track tree: the per-step cost of the race's
// physics world update with its contacts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "physics/pnewtonbody.h"
#include "physics/pnewtongeom.h"
#include "physics/pnewtonworld.h"
#include "physics/prigidbody.h"

namespace {

// Lays a gently rolling floor of triangles into one tree, makes the track body from it and places
// rows of boxes above it. Each step clears every box's forces, adds its weight, updates the world
// and then syncs the boxes, in that order. The settling steps run the same lambda as the measured
// ones, but untimed. The world is declared before the geometry and the bodies that point to it, so
// it is destroyed after them.
constexpr int kGrid = 317;  // 317 x 316 quads: 200,344 triangles
constexpr float kCell = 2;  // metres

// Neighbouring quads get a shared corner from the same i and j, so their edges meet exactly.
// Heights stay within 0.15 m of zero.
float Height(int i, int j) {
  return 0.15f * std::sin(0.05f * float(i)) * std::cos(0.04f * float(j));
}

void RunWorld(benchmark::State& state) {
  const int cars = int(state.range(0));
  PNewtonWorld world;
  PNewtonGeom g(&world);
  g.CreateTree();
  g.BeginTree();
  for (int i = 0; i < kGrid; i++) {
    for (int j = 0; j < kGrid - 1; j++) {
      const float x0 = float(i) * kCell - 300, z0 = float(j) * kCell - 300;
      // Both triangles list their corners so that the normal points up: on flat ground (0, 0, 2) x
      // (2, 0, 2) = (0, 4, 0) here.
      const float a[9] = {x0,         Height(i, j),         z0,
                          x0,         Height(i, j + 1),     z0 + kCell,
                          x0 + kCell, Height(i + 1, j + 1), z0 + kCell};
      const float b[9] = {x0,         Height(i, j),         z0,
                          x0 + kCell, Height(i + 1, j + 1), z0 + kCell,
                          x0 + kCell, Height(i + 1, j),     z0};
      g.AddFace(3, a, 12, 0);
      g.AddFace(3, b, 12, 0);
    }
  }
  g.EndTree(true);
  world.SetWorldSize(DVector3(-450, -100, -450), DVector3(450, 100, 450));
  PNewtonBody track(&world, &g);
  g.Destroy();

  std::vector<std::unique_ptr<PRigidBody>> bodies;
  for (int k = 0; k < cars; k++) {
    auto b = std::make_unique<PRigidBody>(&world);
    b->SetMass(1200, 500, 1200, 600);
    b->CreateBox(DVector3(1.8f, 1.4f, 4.5f), nullptr);
    // Ten boxes to a row: k = 23 lands at x = 3 * 6 - 30 = -12 and z = 2 * 10 - 25 = -5.
    b->SetPosition(DVector3(float(k % 10) * 6 - 30, 1.0f, float(k / 10) * 10 - 25));
    bodies.push_back(std::move(b));
  }
  auto step = [&] {
    for (auto& b : bodies) {
      b->ClearForces();
      b->AddForce(DVector3(0, -9.81f * b->mass, 0));
    }
    world.Update(0.001f);
    for (auto& b : bodies)
      b->Sync(0.001f);
  };
  for (int i = 0; i < 1500; i++)
    step();  // settle onto the track
  for (auto _ : state)
    step();
  // Counts world steps, each of which moves all the cars, so rates for different car counts are
  // not per car.
  state.counters["steps_per_s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["contacts"] = world.contactCount;
}

BENCHMARK(RunWorld)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
