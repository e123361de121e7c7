#include "world/worldscene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "world/worldcallbacknode.h"
#include "world/worldnode.h"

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

}  // namespace
