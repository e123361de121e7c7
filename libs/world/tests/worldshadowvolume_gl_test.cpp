// The renderer's stencil shadows under a real GL context: the shadow volumes
// of the scene's world darken the ground they cover in the editor's build,
// each mode drawing its own way, and the simulator's build draws none.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "testsupport/appwindow.h"
#include "testsupport/flatshader.h"
#include "testsupport/geobquad.h"
#include "testsupport/readback.h"
#include "testsupport/warningcapture.h"
#include "world/worldgeodenode.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/camera/dcamera.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/shader/dshader.h"
#include "zq/shader/dshadowvolume.h"
#include "zq/shader/dworld.h"
#include "zq/texture/dbitmaptexture.h"

namespace {

constexpr int kSize = 64;

class StencilShadowGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "stenciltest", kSize, kSize), nullptr);
    // A plate 1 m above the middle of the ground, lit from straight above.
    tsAddQuadGeob(&plate, {-0.5f, 1, 0.5f, 0.5f, 1, 0.5f, 0.5f, 1, -0.5f, -0.5f, 1, -0.5f},
                  {0, 1, 0});
    volume.Create(&plate, DVector3(0, -1, 0), 10);
  }
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    delete app;
  }
  // The ground's brightness under the plate and beside it after one view.
  void Render(ZQBuild build, int mode, int* under, int* beside) {
    WorldScene scene(build);
    scene.GetFog().density = 0;
    DShader shader;
    tsFlatShader(&shader, 200);
    DGeode ground("ground.dof");
    auto* material = new DMaterial();
    material->SetShader(&shader);
    ground.AddMaterial(material);
    tsAddQuadGeob(&ground, {-5, 0, 5, 5, 0, 5, 5, 0, -5, -5, 0, -5}, {0, 1, 0});
    {
      WorldGeodeNode node(&scene, "ground");
      node.UseGeode(&ground, "ground.dof");
      scene.AddNode(&node, nullptr);
      scene.GetWorld()->AddShadowVolume(&volume);
      scene.GetRenderer()->SetStencilShadowMode(mode);
      DCamera* cam = scene.GetCamera();
      cam->from = DVector3(0, 6, 4);
      cam->target = DVector3(0, 0, 0);
      cam->aspect = 1;
      cam->viewportWidth = cam->viewportHeight = kSize;
      glClearColor(0, 0, 0, 1);
      glClearStencil(0);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      scene.Render();
      glFinish();
      *under = Red(*cam, 0, 0);
      *beside = Red(*cam, 2.5f, 0);
      scene.GetWorld()->ClearShadowVolumes();
    }
    material->SetShader(nullptr);
  }
  static int Red(const DCamera& cam, float x, float z) {
    return tsRgbAtPoint(cam.modelview.m, cam.projection.m, kSize, kSize, x, 0, z)[0];
  }

  QApp* app = nullptr;
  DGeode plate{"plate.dof"};
  DShadowVolume volume;
};

TEST_F(StencilShadowGL, VolumesDarkenTheGroundTheyCoverInTheEditorsBuild) {
  GLint stencilBits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
  if (stencilBits == 0) GTEST_SKIP() << "no stencil buffer";
  struct Case {
    ZQBuild build;
    int mode;
    int under;  // the ground is 200 where nothing covers it
  } const cases[] = {
      {ZQBuild::Editor, 0, 200},
      {ZQBuild::Editor, 1, 100},
      {ZQBuild::Editor, 2, 100},
      {ZQBuild::Simulator, 1, 200},
  };
  for (const Case& c : cases) {
    int under = 0, beside = 0;
    Render(c.build, c.mode, &under, &beside);
    EXPECT_NEAR(under, c.under, 2) << "mode " << c.mode << " build " << int(c.build);
    EXPECT_NEAR(beside, 200, 2) << "mode " << c.mode << " build " << int(c.build);
  }
  // The debug views draw the volumes themselves over the ground.
  int under = 0, beside = 0;
  Render(ZQBuild::Editor, 3, &under, &beside);
  EXPECT_NE(under, 200);
  EXPECT_NEAR(beside, 200, 2);
}

TEST_F(StencilShadowGL, ModesOutsideTheTableAreRefused) {
  WorldScene scene(ZQBuild::Editor);
  WorldRenderer* r = scene.GetRenderer();
  WarningCapture warnings;
  r->SetStencilShadowMode(4);
  r->SetStencilShadowMode(5);
  r->SetStencilShadowMode(-1);
  EXPECT_EQ(r->GetStencilShadowMode(), 4);
  EXPECT_EQ(warnings.Count("WorldRenderer:SetStencilShadowMode(5) out of range 0..4"), 1);
  EXPECT_EQ(warnings.Count("WorldRenderer:SetStencilShadowMode(-1) out of range 0..4"), 1);
}

}  // namespace
