#include "world/worldscene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "naxo/core/qinfo.h"
#include "testsupport/tempdir.h"
#include "world/worldcallbacknode.h"
#include "world/worldnode.h"
#include "world/worldrenderer.h"
#include "zq/camera/dcamera.h"
#include "zq/shader/dfps.h"
#include "zq/texture/dglobal.h"

namespace {

TEST(WorldScene, NodesLinkFindAndUnlink) {
  WorldScene scene;
  auto a = std::make_unique<WorldNode>(&scene, "a");
  auto b = std::make_unique<WorldNode>(&scene, "b");
  auto c = std::make_unique<WorldNode>(&scene, "c");
  scene.AddNode(a.get(), nullptr);
  scene.AddNode(b.get(), nullptr);
  scene.AddNode(c.get(), a.get());
  EXPECT_EQ(scene.GetRoot(), b.get());  // the newest top-level node comes first
  EXPECT_EQ(scene.FindNode("c"), c.get());
  EXPECT_EQ(c->GetParent(), a.get());
  EXPECT_EQ(scene.FindNode("missing"), nullptr);
  c.reset();  // a deleted node leaves the tree
  EXPECT_EQ(scene.FindNode("c"), nullptr);
  EXPECT_EQ(a->GetFirstChild(), nullptr);
  b.reset();
  EXPECT_EQ(scene.GetRoot(), a.get());
}

TEST(WorldScene, NodeOutlivingTheSceneIsSafe) {
  auto n = std::make_unique<WorldNode>(nullptr, "late");
  {
    auto scene = std::make_unique<WorldScene>();
    auto owned = std::make_unique<WorldNode>(scene.get(), "x");
    scene->AddNode(owned.get(), nullptr);
    scene.reset();
    EXPECT_EQ(owned->GetParent(), nullptr);
  }
  EXPECT_STREQ(n->GetName().cstr(), "late");
}

TEST(WorldScene, AtMostTenVariables) {
  WorldScene scene;
  for (int i = 0; i < WorldScene::kMaxVars; i++)
    EXPECT_EQ(scene.AddVar(("v" + std::to_string(i)).c_str(), 0), i);
  EXPECT_EQ(scene.AddVar("heat", 0), -1);
  EXPECT_EQ(scene.GetVarCount(), WorldScene::kMaxVars);
}

TEST(WorldScene, DesiredFrameRateZeroMeansOne) {
  WorldScene scene;
  scene.SetDesiredFPS(0);
  EXPECT_FLOAT_EQ(scene.GetDesiredFPS(), 1.0f);
  scene.SetDesiredFPS(60);
  EXPECT_FLOAT_EQ(scene.GetDesiredFPS(), 60.0f);
}

int painted = 0;
void Paint(void* data) {
  painted += *static_cast<int*>(data);
}

TEST(WorldScene, CallbackNodeCallsItsCallback) {
  WorldScene scene;
  int step = 2;
  WorldCallbackNode node(&scene, "dials3D", &Paint, &step);
  node.Paint();
  node.Paint();
  EXPECT_EQ(painted, 4);
  WorldCallbackNode none(&scene, "none", nullptr);
  none.Paint();
}

TEST(WorldScene, InitWiresTheRendererAndTheGlobal) {
  auto scene = std::make_unique<WorldScene>();
  WorldRenderer* renderer = scene->GetRenderer();
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->GetPipe(), scene->GetPipe());
  EXPECT_NE(renderer->GetPipe(), nullptr);
  EXPECT_NE(renderer->GetStatistics(), nullptr);
  EXPECT_EQ(renderer->GetScene(), scene.get());
  EXPECT_NE(scene->GetFrustum(), nullptr);
  ASSERT_NE(scene->GetWorld(), nullptr);
  EXPECT_EQ(zqGetDGlobal()->GetWorld(), scene->GetWorld());
  EXPECT_FLOAT_EQ(scene->GetCamera()->zNear, 0.2f);
  EXPECT_FLOAT_EQ(scene->GetCamera()->zFar, 10000.0f);
  EXPECT_EQ(scene->GetFPSCounter()->GetMethod(), DFPS::METHOD_AVERAGE);
  EXPECT_EQ(scene->GetFlags(), WorldScene::LOD);
  EXPECT_FLOAT_EQ(scene->GetExposure().gain, 0.05f);
  EXPECT_FLOAT_EQ(scene->GetAtmosphere().cloudHeight, 20000.0f);
  // The race manager registers the renderer; a scene that goes leaves no
  // pointer to itself behind.
  zqGetDGlobal()->SetRenderer(renderer);
  scene.reset();
  EXPECT_EQ(zqGetDGlobal()->GetWorld(), nullptr);
  EXPECT_EQ(zqGetDGlobal()->GetRenderer(), nullptr);
}

TEST(WorldScene, SettingsReachTheSceneAndTheRenderer) {
  TempDir dir;
  QInfo info("tovik.ini");
  info.SetString("renderer.auto_exposure.enable", "1");
  info.SetString("renderer.auto_exposure.gain", "0.2");
  info.SetString("renderer.auto_exposure.steps", "4");
  info.SetString("renderer.bloom.enable", "1");
  WorldScene scene;
  scene.LoadSettings(&info, "renderer");
  EXPECT_EQ(scene.GetFlags(), WorldScene::LOD | WorldScene::AUTO_EXPOSURE);
  EXPECT_FLOAT_EQ(scene.GetExposure().gain, 0.2f);
  EXPECT_EQ(scene.GetAutoExposure().steps, 4);
  EXPECT_FLOAT_EQ(scene.GetAutoExposure().max, 9999.0f);
  EXPECT_TRUE(scene.GetRenderer()->GetFlags() & WorldRenderer::BLOOM);
  EXPECT_TRUE(scene.GetRenderer()->GetFlags() & WorldRenderer::GPU_PROGRAMS);
}

}  // namespace
