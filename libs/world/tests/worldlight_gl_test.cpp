// Projected lights drawn and read back: a light adds its pattern to the
// pixels inside its frustum (the editor's build with its GPU programs, the
// simulator's with fixed-function texturing), and
// the render lights of a view: none without a texture or with the setting
// off, and the pool's limit.
#include "world/worldlightnode.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "testsupport/appwindow.h"
#include "testsupport/geobquad.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "world/worldgeodenode.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/camera/dcamera.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/zqbuild.h"

namespace {

constexpr int kSize = 64;

// A grey 2 x 2 picture.
void WriteGreyTGA(const char* path) {
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(header), 18);
  for (int i = 0; i < 4; i++) {
    const uint8_t grey[4] = {100, 100, 100, 255};
    f.write(reinterpret_cast<const char*>(grey), 4);
  }
}

class LightGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "lighttest", kSize, kSize), nullptr);
    oldBuild = zqGetBuild();
  }
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    lights.clear();
    quad.reset();
    model.reset();
    scene.reset();
    delete pattern;
    zqSetBuild(oldBuild);
    delete app;
  }
  void MakeScene(ZQBuild build) {
    zqSetBuild(build);
    scene = std::make_unique<WorldScene>(build);
    scene->GetFog().density = 0;
    WorldRenderer* r = scene->GetRenderer();
    r->SetFlags(r->GetFlags() | WorldRenderer::PROJECTED_LIGHTS);
    DCamera* cam = scene->GetCamera();
    cam->from = DVector3(0, 0, 5);
    cam->target = DVector3(0, 0, 0);
    cam->fov = 60;
    cam->aspect = 1;
    cam->zNear = 0.1f;
    cam->viewportWidth = cam->viewportHeight = kSize;
    // A grey quad from -2 to 2 at z 0.
    WriteGreyTGA("grey.tga");
    model = std::make_unique<DGeode>("quad.dof");
    auto* m = new DMaterial();
    model->AddMaterial(m);
    m->LoadImage("grey.tga", nullptr, model.get());
    tsAddQuadGeob(model.get(), {-2, -2, 0, 2, -2, 0, 2, 2, 0, -2, 2, 0}, {0, 0, 1});
    quad = std::make_unique<WorldGeodeNode>(scene.get(), "quad");
    quad->UseGeode(model.get(), "quad.dof");
    scene->AddNode(quad.get(), nullptr);
    QBitMap white(32, 4, 4);
    for (int i = 0; i < 64; i++)
      white.GetBuffer()[i] = 255;
    pattern = new DBitMapTexture(&white);
  }
  WorldLightNode* AddLight(bool textured) {
    lights.push_back(std::make_unique<WorldLightNode>(scene.get(), "light",
                                                      TOVIK_SOURCE_DIR "/data/renderer/shaders"));
    WorldLightNode* l = lights.back().get();
    l->lightMatrix.m[14] = 3;  // at z 3, looking down -z onto the quad
    l->aspect = 1;
    if (textured) l->SetProjectedTexture(pattern);
    scene->AddNode(l, nullptr);
    return l;
  }
  int Red(int x, int y) {
    uint8_t p[4];
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return p[0];
  }
  void Frame() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene->Render();
    glFinish();
  }

  QApp* app = nullptr;
  ZQBuild oldBuild = ZQBuild::Simulator;
  std::unique_ptr<WorldScene> scene;
  std::unique_ptr<DGeode> model;
  std::unique_ptr<WorldGeodeNode> quad;
  std::vector<std::unique_ptr<WorldLightNode>> lights;
  DBitMapTexture* pattern = nullptr;
};

TEST_F(LightGL, PixelsInsideTheLightAreBrighterInTheEditorsBuild) {
  TempDir dir;
  MakeScene(ZQBuild::Editor);
  Frame();
  const int centre = Red(kSize / 2, kSize / 2), edge = Red(kSize / 2 + 20, kSize / 2);
  EXPECT_NEAR(centre, 100, 3);
  WorldLightNode* light = AddLight(true);
  ASSERT_TRUE(light->HasPrograms());
  Frame();
  EXPECT_EQ(scene->GetRenderLightCount(), 1);
  EXPECT_GT(Red(kSize / 2, kSize / 2), centre + 100);  // lit: the pattern is added
  EXPECT_NEAR(Red(kSize / 2 + 20, kSize / 2), edge, 3);  // outside the light's cone
}

// Without programs the white pattern adds the grey texture once more, inside the cone only;
// a light looking away from the quad adds nothing, though its projection repeats behind it.
TEST_F(LightGL, TheSimulatorsBuildLightsWithoutPrograms) {
  TempDir dir;
  MakeScene(ZQBuild::Simulator);
  Frame();
  const int centre = Red(kSize / 2, kSize / 2), edge = Red(kSize / 2 + 20, kSize / 2);
  WorldLightNode* light = AddLight(true);
  ASSERT_FALSE(light->HasPrograms());
  Frame();
  EXPECT_NEAR(Red(kSize / 2, kSize / 2), 2 * centre, 6);
  EXPECT_NEAR(Red(kSize / 2 + 20, kSize / 2), edge, 3);
  light->lightMatrix.m[0] = light->lightMatrix.m[10] = -1;  // turned round: looks along +z
  Frame();
  EXPECT_EQ(scene->GetRenderLightCount(), 1);
  EXPECT_NEAR(Red(kSize / 2, kSize / 2), centre, 3);
  // The pass leaves no projection behind on the upper unit.
  light->Hide();
  Frame();
  EXPECT_NEAR(Red(kSize / 2, kSize / 2), centre, 3);
  EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
}

TEST_F(LightGL, RenderLightsNeedATextureAndTheSettingAndAreLimited) {
  TempDir dir;
  MakeScene(ZQBuild::Simulator);
  WorldLightNode* bare = AddLight(false);
  Frame();
  EXPECT_EQ(scene->GetRenderLightCount(), 0);  // no texture: no render light
  bare->SetProjectedTexture(pattern);
  WorldRenderer* r = scene->GetRenderer();
  r->SetFlags(r->GetFlags() & ~WorldRenderer::PROJECTED_LIGHTS);
  Frame();
  EXPECT_EQ(scene->GetRenderLightCount(), 0);  // setting off
  r->SetFlags(r->GetFlags() | WorldRenderer::PROJECTED_LIGHTS);
  Frame();
  EXPECT_EQ(scene->GetRenderLightCount(), 1);
  for (int i = 1; i < WorldScene::kMaxRenderLights + 1; i++)
    AddLight(true);
  WarningCapture warnings;
  Frame();
  EXPECT_EQ(scene->GetRenderLightCount(), WorldScene::kMaxRenderLights);
  EXPECT_EQ(warnings.Count("out of render lights (max=500)"), 1);
}

}  // namespace
