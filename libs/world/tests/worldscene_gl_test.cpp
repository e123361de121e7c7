// The scene drawn for real: boxes culled against the camera of the camera
// manager's frameport, collected as render blocks, cut by the detail factor
// and painted into the window, read back pixel by pixel.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "naxo/app/qapp.h"
#include "testsupport/appwindow.h"
#include "testsupport/warningcapture.h"
#include "world/worldcullinfo.h"
#include "world/worldgraphicsnode.h"
#include "world/worldrenderblock.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "world/worldtransformationnode.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/dcameramanager.h"

namespace {

constexpr int kSize = 64;

// A box that paints itself as a flat red square over its x-y extent.
struct BoxNode : WorldGraphicsNode {
  BoxNode(WorldScene* s, const char* n, float halfSize, const DVector3& centre)
      : WorldGraphicsNode(s, n, "box") {
    SetFlags(GetFlags() | BOUNDING_BOX | PAINTS_ITSELF);
    const DVector3 h(halfSize, halfSize, halfSize);
    GetBox().Set(centre - h, centre + h);
  }
  const char* GetClassName() const override { return "box"; }
  int Enter(WorldCullInfo* info) override {
    enters++;
    if (WorldRenderBlock* b = ReserveRenderBlock()) {
      if (info->depth > 0) {
        placed = info->current;
        b->modelMatrix = &placed;
      }
    }
    return 0;
  }
  int Leave(WorldCullInfo*) override {
    leaves++;
    return 0;
  }
  int Paint(WorldRenderer*) override {
    const DBox& b = GetBox();
    const float z = (b.min.z + b.max.z) * 0.5f;
    glColor3f(1, 0, 0);
    glBegin(GL_QUADS);
    glVertex3f(b.min.x, b.min.y, z);
    glVertex3f(b.max.x, b.min.y, z);
    glVertex3f(b.max.x, b.max.y, z);
    glVertex3f(b.min.x, b.max.y, z);
    glEnd();
    paints++;
    return 0;
  }
  DMatrix4 placed;
  int enters = 0, leaves = 0, paints = 0;
};

class WorldSceneGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "scenetest", kSize, kSize), nullptr);
    scene = std::make_unique<WorldScene>();
    // The camera at z = 10 looks at the origin, through the one frameport.
    camera.from = DVector3(0, 0, 10);
    camera.target = DVector3(0, 0, 0);
    camera.fov = 60;
    rail.AddCamera(&camera);
    DCameraManager* manager = scene->GetCameraManager();
    DDirector* director = manager->AddDirector();
    director->AddRail(&rail);
    director->SetCamera(&rail, 0);
    manager->AddFrameport(QRect(0, 0, kSize, kSize))->SetDirector(director);
  }
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    nodes.clear();
    scene.reset();
    delete app;
  }

  BoxNode* AddBox(float halfSize, const DVector3& centre, WorldNode* parent = nullptr) {
    nodes.push_back(std::make_unique<BoxNode>(scene.get(), nullptr, halfSize, centre));
    scene->AddNode(nodes.back().get(), parent);
    return nodes.back().get();
  }
  // Fixes the detail factor at f: one fast frame meets the maximum, one
  // slow frame the minimum.
  void SetDetail(float f) {
    WorldDetailController& d = scene->GetDetailController();
    d.SetMinDetail(f);
    d.SetMaxDetail(f);
    d.Step(f < 1 ? 1 : 1000);
    ASSERT_FLOAT_EQ(scene->GetDetailFactor(), f);
  }
  void Frame() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene->RenderCameraManager();
    glFinish();
  }
  std::vector<unsigned char> Pixel(int x, int y) {
    std::vector<unsigned char> rgba(4);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }

  QApp* app = nullptr;
  std::unique_ptr<WorldScene> scene;
  DCamera camera;
  DRail rail;
  std::vector<std::unique_ptr<BoxNode>> nodes;
};

TEST_F(WorldSceneGL, ABoxInViewIsCollectedAndDrawnThroughTheFrameport) {
  BoxNode* box = AddBox(1, DVector3(0, 0, 0));
  Frame();
  EXPECT_EQ(scene->GetRenderBlockCount(), 1);
  EXPECT_EQ(scene->GetRenderBlock(0)->node, box);
  EXPECT_EQ(box->paints, 1);
  EXPECT_FLOAT_EQ(box->GetDistance(), 10);
  EXPECT_EQ(Pixel(kSize / 2, kSize / 2), (std::vector<unsigned char>{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(2, 2), (std::vector<unsigned char>{0, 0, 0, 255}));
  EXPECT_EQ(scene->GetRenderer()->GetStatistics()->views, 1);
  // The scene camera took the frameport's size.
  EXPECT_EQ(scene->GetCamera()->viewportWidth, kSize);
  EXPECT_FLOAT_EQ(scene->GetCamera()->aspect, 1.0f);
}

TEST_F(WorldSceneGL, ABoxBehindTheCameraReservesNoBlock) {
  BoxNode* box = AddBox(1, DVector3(0, 0, 20));
  Frame();
  EXPECT_EQ(scene->GetRenderBlockCount(), 0);
  EXPECT_EQ(box->enters, 0);
  EXPECT_EQ(box->leaves, 1);  // told that it failed the test
  EXPECT_EQ(Pixel(kSize / 2, kSize / 2), (std::vector<unsigned char>{0, 0, 0, 255}));
}

TEST_F(WorldSceneGL, TransformationNodesMoveBoxesIntoAndOutOfView) {
  WorldTransformationNode car(scene.get(), "car");
  scene->AddNode(&car, nullptr);
  BoxNode* box = AddBox(1, DVector3(0, 0, 0), &car);
  car.matrix.m[14] = 20;  // behind the camera
  Frame();
  EXPECT_EQ(scene->GetRenderBlockCount(), 0);
  car.matrix.m[12] = 0.5f;  // in view, a little to the right
  car.matrix.m[14] = 0;
  Frame();
  ASSERT_EQ(scene->GetRenderBlockCount(), 1);
  EXPECT_EQ(scene->GetRenderBlock(0)->modelMatrix, &box->placed);
  EXPECT_FLOAT_EQ(box->placed.m[12], 0.5f);
  // Drawn where the matrix put it: the box's left edge sits right of centre.
  EXPECT_EQ(Pixel(kSize / 2 - 1, kSize / 2)[0], 255);
  EXPECT_EQ(Pixel(kSize / 2 - 6, kSize / 2)[0], 0);
  nodes.clear();
}

TEST_F(WorldSceneGL, DetailHalfKeepsTheFiveLargestOfTen) {
  for (int i = 1; i <= 10; i++)
    AddBox(0.05f * static_cast<float>(i), DVector3(static_cast<float>(i - 5) * 0.3f, 0, 0));
  SetDetail(0.5f);
  Frame();
  ASSERT_EQ(scene->GetRenderBlockCount(), 5);
  for (int i = 0; i < 5; i++) {
    auto* kept = static_cast<BoxNode*>(scene->GetRenderBlock(i)->node);
    EXPECT_GE(kept->GetBox().GetRadius(), nodes[5]->GetBox().GetRadius() * 0.999f);
  }
  int painted = 0;
  for (auto& n : nodes)
    painted += n->paints;
  EXPECT_EQ(painted, 5);
}

TEST_F(WorldSceneGL, DetailTwoReachesHalfAgainAsFar) {
  BoxNode* far = AddBox(100, DVector3(0, 0, -12000));
  Frame();
  EXPECT_EQ(scene->GetRenderBlockCount(), 0);
  SetDetail(2.0f);
  Frame();
  EXPECT_EQ(scene->GetRenderBlockCount(), 1);
  EXPECT_EQ(far->enters, 1);
  // Only this view reached further; the stored far plane stays.
  EXPECT_FLOAT_EQ(scene->GetCamera()->zFar, 10000);
}

TEST_F(WorldSceneGL, ThreeThousandAndOneBoxesInViewGiveThreeThousandBlocks) {
  for (int i = 0; i < WorldScene::kMaxRenderBlocks + 1; i++)
    AddBox(0.01f, DVector3(0, 0, 0));
  WarningCapture messages;
  Frame();
  EXPECT_EQ(scene->GetRenderBlockCount(), WorldScene::kMaxRenderBlocks);
  EXPECT_EQ(messages.Count("out of render blocks (max=3000)"), 1);
  // The refused box is not painted in place of another.
  int painted = 0;
  for (auto& n : nodes)
    painted += n->paints;
  EXPECT_EQ(painted, WorldScene::kMaxRenderBlocks);
}

TEST_F(WorldSceneGL, ApplyFogSetsTheGLFog) {
  WorldFog& fog = scene->GetFog();
  fog.mode = GL_LINEAR;
  fog.density = 0.25f;
  fog.start = 5;
  fog.end = 50;
  fog.colour[1] = 0.5f;
  scene->ApplyFog();
  GLint mode = 0;
  glGetIntegerv(GL_FOG_MODE, &mode);
  EXPECT_EQ(mode, GL_LINEAR);
  GLfloat value[4] = {};
  glGetFloatv(GL_FOG_DENSITY, value);
  EXPECT_FLOAT_EQ(value[0], 0.25f);
  glGetFloatv(GL_FOG_END, value);
  EXPECT_FLOAT_EQ(value[0], 50);
  glGetFloatv(GL_FOG_COLOR, value);
  EXPECT_FLOAT_EQ(value[1], 0.5f);
}

}  // namespace
