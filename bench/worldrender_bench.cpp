// One painted frame of the demo track with 50 demo car bodies on it at
// 800 x 600 (llvmpipe, offscreen): cull, sort and draw through the world
// scene; reports render blocks and draw calls. And the render-order sort of a
// full block pool (3000 blocks over 40 shaders).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/benchworkfolder.h"
#include "naxo/app/qapp.h"
#include "naxo/core/qdebug.h"
#include "physics/pnewtonworld.h"
#include "sim/track/rtrackvrml.h"
#include "testsupport/appwindow.h"
#include "world/worldgeodenode.h"
#include "world/worldrenderblock.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "world/worldtransformationnode.h"
#include "zq/camera/dcamera.h"
#include "zq/shader/dshader.h"
#include "zq/texture/dglobal.h"

namespace {

// Times two separate things: drawing whole frames and sorting render blocks. The frame benchmark
// needs the work folder and GL context that GetProgram() sets up once and keeps until the program
// ends. It then builds its own scene, physics world, track and car nodes, and only the clear,
// render and finish calls are timed. The sort benchmark does not use that setup: it fills a block
// array by hand and passes it straight to the scene's renderer.
constexpr int kWidth = 800, kHeight = 600;

void Quiet(const char*) {}

struct Program {
  // As a member, the folder is destroyed after the destructor body, so it still exists while the
  // app is deleted.
  BenchWorkFolder folder{"worldrender_bench", {"data/cars/tovik_r1", "data/tracks/tovik_ring"}};
  QApp* app = nullptr;
  bool ok = false;

  Program() {
    qdbg_set_handler(Quiet);
    if (!folder.IsReady()) return;
    if (!tsOpenShellContext(&app, "worldrender_bench", kWidth, kHeight)) return;
    zqGetDGlobal();
    ok = true;
  }
  ~Program() { delete app; }
};

Program& GetProgram() {
  static Program program;
  return program;
}

void BM_DemoTrackFrame(benchmark::State& state) {
  if (!GetProgram().ok) {
    state.SkipWithError("no GL context or data");
    return;
  }
  const int cars = static_cast<int>(state.range(0));
  {
    // Scene and physics world are declared first so that they outlive the track and nodes holding
    // pointers to them, on the early error returns too.
    WorldScene scene;
    PNewtonWorld physics;
    physics.SetWorldSize(DVector3(-5000, -500, -5000), DVector3(5000, 500, 5000));
    auto track = std::make_unique<RTrackVRML>();
    track->SetName("tovik_ring");
    track->SetPhysicsWorld(&physics);
    track->SetWorldScene(&scene);
    if (!track->Load()) {
      state.SkipWithError("track");
      return;
    }
    // The bodies in two lanes along the start of the track, 8 m apart.
    std::vector<std::unique_ptr<WorldTransformationNode>> places;
    std::vector<std::unique_ptr<WorldGeodeNode>> bodies;
    DVector3 first, look;
    for (int i = 0; i < cars; i++) {
      DVector3 p[2];
      // Integer division puts cars in pairs: cars 4 and 5 both stand at 16 m, at road fractions
      // 0.35 and 0.65. Fifty cars make 25 rows, the last at 192 m.
      track->GetSplinePosition(8.0f * float(i / 2), p, i % 2 ? 0.65f : 0.35f);
      if (i == 0) first = p[0];
      // Car 2, when there is one, stands one row ahead of car 0 in the same lane, so look - first
      // points along the lane.
      if (i == 2) look = p[0];
      auto t = std::make_unique<WorldTransformationNode>(&scene, nullptr);
      t->matrix.SetIdentity();
      // Elements 12 to 14 hold the translation; the body is raised 0.3 above the road point.
      t->matrix.m[12] = p[0].x;
      t->matrix.m[13] = p[0].y + 0.3f;
      t->matrix.m[14] = p[0].z;
      t->previousMatrix = t->matrix;
      scene.AddNode(t.get(), nullptr);
      auto body = std::make_unique<WorldGeodeNode>(&scene, nullptr);
      if (!body->Load("data/cars/tovik_r1/body.dof", nullptr, false)) {
        state.SkipWithError("car");
        return;
      }
      // The body hangs under its transformation node, which places it on the track.
      scene.AddNode(body.get(), t.get());
      places.push_back(std::move(t));
      bodies.push_back(std::move(body));
    }
    // Behind the field, looking along it.
    DVector3 along = look - first;
    along.Normalize();
    DCamera* cam = scene.GetCamera();
    cam->from = first - along * 10.0f + DVector3(0, 3, 0);
    cam->target = first + along * 20.0f;
    cam->fov = 60;
    cam->viewportWidth = kWidth;
    cam->viewportHeight = kHeight;
    // The cast matters: integer division of 800 by 600 would give 1 instead of 1.333.
    cam->aspect = float(kWidth) / kHeight;
    WorldRenderer::Statistics* stats = scene.GetRenderer()->GetStatistics();
    for (auto _ : state) {
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      scene.Render();
      // Waits until GL has completed the frame, so the time includes the drawing and not just the
      // issuing of commands.
      glFinish();
    }
    state.counters["blocks"] = scene.GetRenderBlockCount();
    state.counters["draw_calls"] = stats->drawCalls;
    state.counters["indices"] = stats->indices;
    // Child bodies go before their parent nodes, and all of them while the scene still exists.
    bodies.clear();
    places.clear();
    track.reset();
  }
}
// One car against fifty shows how much of the frame time comes from the cars.
BENCHMARK(BM_DemoTrackFrame)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

// Blocks sort by shader, then by distance: a full pool of 3000 blocks over
// 40 shaders (a quarter blended) at random distances, re-sorted from the
// same unsorted order each time.
struct DistanceNode : WorldGraphicsNode {
  explicit DistanceNode(WorldScene* s) : WorldGraphicsNode(s, nullptr, "d") {}
  const char* GetClassName() const override { return "d"; }
};

void BM_SortBlocks(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  WorldScene scene;
  std::vector<std::unique_ptr<DShader>> shaders;
  for (int i = 0; i < 40; i++) {
    auto s = std::make_unique<DShader>();
    s->layerCount = 1;
    // Shaders 3, 7, up to 39 share the one SORT_BLEND offset, while the other thirty each get
    // their own, such as SORT_OPAQUE + 4 for shader 4.
    s->SetSortOffset(i % 4 == 3 ? DShader::SORT_BLEND : DShader::SORT_OPAQUE + i);
    if (i % 4 == 3) s->layers[0].blendSrc = GL_SRC_ALPHA;
    shaders.push_back(std::move(s));
  }
  // The fixed seed gives the same distances and shader choices in every run, so results can be
  // compared.
  std::mt19937 random(7);
  std::vector<std::unique_ptr<DistanceNode>> nodes;
  std::vector<WorldRenderBlock> unsorted(count), blocks(count);
  for (int i = 0; i < count; i++) {
    nodes.push_back(std::make_unique<DistanceNode>(&scene));
    nodes.back()->SetDistance(float(random() % 100000) * 0.01f);
    // Blocks hold plain pointers. The vectors own the nodes and shaders through unique_ptr, so
    // these addresses stay valid as the vectors grow.
    unsorted[i].node = nodes.back().get();
    unsorted[i].shader = shaders[random() % shaders.size()].get();
  }
  WorldRenderer* renderer = scene.GetRenderer();
  for (auto _ : state) {
    // Sort works in place, so without this untimed copy later iterations would time blocks that
    // are already in order.
    state.PauseTiming();
    blocks = unsorted;
    state.ResumeTiming();
    renderer->Sort(blocks.data(), count);
    benchmark::DoNotOptimize(blocks.data());
  }
}
BENCHMARK(BM_SortBlocks)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
