// Box queries on the triangle tree of a track-like mesh: every car's four
// wheels ask the track tree for the triangles under them every 1 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "zq/model/daabbtree.h"

namespace {

// A closed road of 10,000 cross sections, 10 quads wide: 200,000 triangles
// on a 5 km loop that winds, banks and climbs a little, like a circuit.
struct Track {
  static constexpr int kSections = 10000;
  static constexpr int kAcross = 10;
  static constexpr float kWidth = 15;

  std::vector<DVector3> vertices;
  std::vector<DBox> wheelBoxes;
  DAABBTree tree;

  Track() {
    const double length = 5000, radius = length / (2 * ZQ_PI);
    vertices.reserve(static_cast<size_t>(kSections) * (kAcross + 1));
    for (int s = 0; s < kSections; s++) {
      const double a = 2 * ZQ_PI * s / kSections;
      const double wobble = 1 + 0.25 * std::sin(7 * a) + 0.1 * std::sin(19 * a);
      const double cx = std::cos(a) * radius * wobble, cz = std::sin(a) * radius * wobble;
      const double height = 12 * std::sin(3 * a) + 2 * std::sin(23 * a);
      const double bank = 0.05 * std::sin(11 * a);
      for (int i = 0; i <= kAcross; i++) {
        const double u = (double(i) / kAcross - 0.5) * kWidth;
        vertices.emplace_back(float(cx + std::cos(a) * u), float(height + bank * u),
                              float(cz + std::sin(a) * u));
      }
    }
    const int row = kAcross + 1;
    for (int s = 0; s < kSections; s++) {
      const int n = (s + 1) % kSections;
      for (int i = 0; i < kAcross; i++) {
        const DVector3* a = &vertices[size_t(s * row + i)];
        const DVector3* b = &vertices[size_t(s * row + i + 1)];
        const DVector3* c = &vertices[size_t(n * row + i)];
        const DVector3* d = &vertices[size_t(n * row + i + 1)];
        tree.AddPoly(new DAABBPoly(a, b, d));
        tree.AddPoly(new DAABBPoly(a, d, c));
      }
    }
    tree.Build();
    // Wheel-sized boxes resting on the surface at random places.
    std::mt19937 rng(42);
    std::uniform_int_distribution<size_t> pick(0, vertices.size() - 1);
    for (int i = 0; i < 4096; i++) {
      const DVector3 p = vertices[pick(rng)] + DVector3(0.3f, 0.2f, 0.3f);
      wheelBoxes.emplace_back(p - DVector3(0.35f, 0.35f, 0.35f), p + DVector3(0.35f, 0.35f, 0.35f));
    }
  }
};

Track& TheTrack() {
  static Track track;
  return track;
}

bool Count(DAABBPoly*, void* user) {
  ++*static_cast<long*>(user);
  return true;
}

void BM_WheelBoxQuery(benchmark::State& state) {
  Track& t = TheTrack();
  long hits = 0;
  size_t i = 0;
  for (auto _ : state) {
    t.tree.Query(t.wheelBoxes[i], Count, &hits);
    i = (i + 1) & 4095;
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
  state.counters["tris/query"] = benchmark::Counter(double(hits) / double(state.iterations()));
  state.counters["depth"] = t.tree.GetDepth();
}
BENCHMARK(BM_WheelBoxQuery);

// Four wheels of a car driving along the lap: consecutive queries lie close
// together, as they do in the 1 ms step.
void BM_WheelBoxQueryAlongLap(benchmark::State& state) {
  Track& t = TheTrack();
  const int row = Track::kAcross + 1;
  long hits = 0;
  int section = 0, step = 0;
  const DVector3 corner[4] = {
      {-0.8f, 0.2f, -1.3f}, {0.8f, 0.2f, -1.3f}, {-0.8f, 0.2f, 1.3f}, {0.8f, 0.2f, 1.3f}};
  const DVector3 half(0.35f, 0.35f, 0.35f);
  for (auto _ : state) {
    // About 50 m/s: one cross section (0.5 m) every 10 steps of 1 ms.
    const DVector3& centre = t.vertices[size_t(section * row + Track::kAcross / 2)];
    const DVector3 p = centre + corner[step & 3];
    t.tree.Query(DBox(p - half, p + half), Count, &hits);
    if ((++step & 3) == 0 && (step / 4) % 10 == 0) section = (section + 1) % Track::kSections;
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
  state.counters["tris/query"] = benchmark::Counter(double(hits) / double(state.iterations()));
}
BENCHMARK(BM_WheelBoxQueryAlongLap);

void BM_BuildTrackTree(benchmark::State& state) {
  Track& t = TheTrack();
  for (auto _ : state) {
    DAABBTree tree;
    const int row = Track::kAcross + 1;
    for (int s = 0; s + 1 < Track::kSections; s++) {
      for (int k = 0; k < Track::kAcross; k++) {
        const DVector3* a = &t.vertices[size_t(s * row + k)];
        tree.AddPoly(new DAABBPoly(a, a + 1, a + row + 1));
        tree.AddPoly(new DAABBPoly(a, a + row + 1, a + row));
      }
    }
    tree.Build();
    benchmark::DoNotOptimize(tree.GetDepth());
  }
}
BENCHMARK(BM_BuildTrackTree)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
