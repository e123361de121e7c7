// The scene's cull walk over a tree of boxes, as one view sees it: frustum
// tests, render-block reservation from the fixed pool and the two sorts.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "naxo/core/qdebug.h"
#include "world/worldcullinfo.h"
#include "world/worldgraphicsnode.h"
#include "world/worldgroupnode.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "world/worldtransformationnode.h"
#include "zq/camera/dfrustum.h"

namespace {

struct Box : WorldGraphicsNode {
  Box(WorldScene* s, const DVector3& c, float h) : WorldGraphicsNode(s, nullptr, "box") {
    SetFlags(GetFlags() | BOUNDING_BOX);
    GetBox().Set(c - DVector3(h, h, h), c + DVector3(h, h, h));
  }
  const char* GetClassName() const override { return "box"; }
  int Enter(WorldCullInfo*) override {
    ReserveRenderBlock();
    return 0;
  }
};

// A 60 degree view from (0, 2, 0) down -z, over nodes groups of boxes in a
// grid, half of them under transformation nodes; about half are in view.
void BM_CullAndSort(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  WorldScene scene;
  std::vector<std::unique_ptr<WorldNode>> nodes;
  for (int i = 0; i < count; i++) {
    const float x = static_cast<float>(i % 50) * 4.0f - 100.0f;
    const float z = -static_cast<float>(i / 50) * 4.0f + 50.0f;
    WorldNode* parent = nullptr;
    if (i % 2) {
      auto t = std::make_unique<WorldTransformationNode>(&scene, nullptr);
      t->matrix.m[12] = x;
      t->matrix.m[14] = z;
      scene.AddNode(t.get(), nullptr);
      parent = t.get();
      nodes.push_back(std::move(t));
      nodes.push_back(std::make_unique<Box>(&scene, DVector3(0, 0, 0), 1.0f));
    } else {
      nodes.push_back(std::make_unique<Box>(&scene, DVector3(x, 0, z), 1.0f));
    }
    scene.AddNode(nodes.back().get(), parent);
  }
  DMatrix4 projection, view;
  projection.MakePerspective(60, 1.333f, 0.2f, 10000);
  view.m[13] = -2;
  DMatrix4 clip;
  clip.SetProduct(projection, view);
  scene.GetFrustum()->SetFromMatrix(clip);
  WorldRenderer* renderer = scene.GetRenderer();
  // A full pool warns once per refused block; the text is not what is timed.
  QDbgHandler warn = qwarn_set_handler([](const char*) {});
  for (auto _ : state) {
    scene.ResetRenderBlocks();
    WorldCullInfo info;
    info.eye = DVector3(0, 2, 0);
    scene.Traverse(scene.GetRoot(), &info);
    renderer->SortBySize(scene.GetRenderBlock(0), scene.GetRenderBlockCount());
    renderer->Sort(scene.GetRenderBlock(0), scene.GetRenderBlockCount());
    benchmark::DoNotOptimize(scene.GetRenderBlockCount());
  }
  qwarn_set_handler(warn);
  state.counters["blocks"] = scene.GetRenderBlockCount();
  // Leaves first: the boxes, then their transformation nodes.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
    it->reset();
}
BENCHMARK(BM_CullAndSort)->Arg(1000)->Arg(5000);

}  // namespace
