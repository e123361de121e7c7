// The scene tells the graphics library whether shader files may name GPU
// programs, from its renderer's setting: off for a renderer without it (as
// built), on once the settings switch the renderer's programs on.
#include <gtest/gtest.h>

#include "naxo/core/qinfo.h"
#include "testsupport/dglobalstate.h"
#include "testsupport/tempdir.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/texture/dglobal.h"

namespace {

TEST(WorldScenePrograms, TheGlobalFlagFollowsTheRenderer) {
  TempDir dir;
  DGlobalState state;
  DGlobal* global = zqGetDGlobal();
  global->EnableGPUPrograms(true);
  WorldScene scene;
  EXPECT_EQ(scene.GetRenderer()->GetFlags() & WorldRenderer::GPU_PROGRAMS, 0);
  EXPECT_FALSE(global->AreGPUProgramsEnabled());
  QInfo ini("tovik.ini");
  scene.LoadSettings(&ini, "renderer");
  EXPECT_NE(scene.GetRenderer()->GetFlags() & WorldRenderer::GPU_PROGRAMS, 0);
  EXPECT_TRUE(global->AreGPUProgramsEnabled());
}

}  // namespace
