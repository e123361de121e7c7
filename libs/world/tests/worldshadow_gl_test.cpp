// Shadow maps under a real GL context: the settings' clamps (split count,
// map size, distances), the render schedule of the splits, the debug tiles'
// places, and the depth texels the pass writes into a split's map.
#include "world/worldshadowmapper.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/core/qinfo.h"
#include "testsupport/appwindow.h"
#include "testsupport/geobquad.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "world/worldgeodenode.h"
#include "world/worldscene.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/texture/dfbotexture.h"

namespace {

class ShadowGL : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(tsOpenShellContext(&app, "shadowtest", 64, 64), nullptr); }
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    node.reset();
    model.reset();
    scene.reset();
    delete app;
  }
  WorldShadowMapper* Mapper(const std::string& keys) {
    TempDir::WriteFile("sm.ini", "renderer\n{\nshadowmapping\n{\n" + keys + "\n}\n}\n");
    QInfo ini("sm.ini");
    scene = std::make_unique<WorldScene>(ZQBuild::Simulator);
    scene->LoadSettings(&ini, "renderer");
    return scene->GetShadowMapper();
  }

  QApp* app = nullptr;
  std::unique_ptr<WorldScene> scene;
  std::unique_ptr<DGeode> model;
  std::unique_ptr<WorldGeodeNode> node;
};

TEST_F(ShadowGL, SettingsAreClampedToWhatTheMapsCanHold) {
  TempDir dir;
  const struct {
    const char* splits;
    int want;
  } cases[] = {{"0", 1}, {"5", 1}, {"-2", 1}, {"3", 3}, {"4", 4}};
  for (const auto& c : cases)
    EXPECT_EQ(Mapper(std::string("splits=") + c.splits)->GetSplitCount(), c.want) << c.splits;
  WorldShadowMapper* m = Mapper("splits=2");
  m->SetSplitCount(9);  // the console's count, checked
  EXPECT_EQ(m->GetSplitCount(), 4);
  m->SetSplitCount(0);
  EXPECT_EQ(m->GetSplitCount(), 1);

  GLint limit = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  WarningCapture warnings;
  m = Mapper("mapsize=1000000\nsplitdist0=12.7\ndbgsize=128");
  EXPECT_EQ(m->GetMapSize(), limit);
  EXPECT_EQ(warnings.Count("renderer.shadowmapping.mapsize is 1000000"), 1);
  EXPECT_EQ(m->GetSplitDistance(0), 12.0f);
  EXPECT_EQ(m->GetSplitDistance(1), 20.0f);
  const int tiles[4] = {5, 138, 271, 404};
  for (int k = 0; k < 4; k++)
    EXPECT_EQ(m->DebugTileX(k), tiles[k]) << k;
  // The simulator's build does not read ".enable": the mapper starts off.
  EXPECT_FALSE(Mapper("enable=1")->IsEnabled());
}

TEST_F(ShadowGL, SplitsAreDrawnOnTheirSchedule) {
  TempDir dir;
  WorldShadowMapper* m = Mapper(
      "splits=3\nsplitrenderjump0=0\nsplitrenderoffset2=1\nmapsize=64");
  m->Enable();
  m->GenerateBufferObjects();
  // Split 0 every pass; split 1 every second pass; split 2 every second,
  // out of phase with split 1; all on the first pass.
  const bool want[4][3] = {{true, true, true}, {true, false, true}, {true, true, false},
                           {true, false, true}};
  for (int pass = 0; pass < 4; pass++) {
    for (int k = 0; k < 3; k++)
      EXPECT_EQ(m->IsSplitDue(k), want[pass][k]) << pass << " " << k;
    m->RenderPass();
  }
  EXPECT_EQ(m->GetFrameCounter(), 4u);
  EXPECT_FALSE(m->IsSplitDue(3));  // beyond the split count
}

TEST_F(ShadowGL, ThePassWritesDepthWhereTheSceneIs) {
  TempDir dir;
  WorldShadowMapper* m = Mapper("splits=1\nmapsize=64\nsplitdist0=40");
  m->Enable();
  m->GenerateBufferObjects();
  ASSERT_NE(m->GetDepthTexture(), 0u);
  // A ground quad of 200 m under the viewer; the sun straight above.
  model = std::make_unique<DGeode>("ground.dof");
  model->AddMaterial(new DMaterial());
  tsAddQuadGeob(model.get(), {-100, 0, 100, 100, 0, 100, 100, 0, -100, -100, 0, -100}, {0, 1, 0});
  node = std::make_unique<WorldGeodeNode>(scene.get(), "ground");
  node->UseGeode(model.get(), "ground.dof");
  scene->AddNode(node.get(), nullptr);
  DCamera* cam = scene->GetCamera();
  cam->from = DVector3(0, 2, 0);
  cam->target = DVector3(0, 2, -10);
  m->SetEyePosition(cam->from);
  m->RenderPass();
  std::vector<float> depth(64 * 64, 1.0f);
  glBindTexture(GL_TEXTURE_2D, m->GetDepthTexture());
  glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  const float nearest = *std::min_element(depth.begin(), depth.end());
  EXPECT_LT(nearest, 0.999f);  // the ground was drawn into the map
  EXPECT_GT(nearest, 0.0f);
  EXPECT_EQ(depth[32 * 64 + 32], depth[32 * 64 + 33]);  // flat ground seen from straight above
}

}  // namespace
