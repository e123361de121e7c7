// Headless tools (a collision-cache builder, a track checker, the editor's
// batch operations) load models with no OpenGL context at all. The textures
// the materials name are made with their sizes and one holder each, and no
// GL call is made: this program never makes a context.
#include <gtest/gtest.h>

#include <memory>

#include "dofbytes.h"
#include "naxo/core/qsystem.h"
#include "testsupport/tempdir.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexturepool.h"

namespace {

TEST(HeadlessModel, TexturedModelsLoadWithoutAGLContext) {
  ASSERT_FALSE(zqIsGLCurrent());
  TempDir dir;
  QMakeDir("images");
  WriteBmp("images/wood.bmp", 300, 200, false);
  DofBytes b;
  b.Id("DOF1").I32(0).Begin("MATS").I32(2);
  b.Material("wood", {"wood.bmp"}).Material("gone", {"missing.tga"}).End();
  b.Begin("GEOB").I32(1).TriangleGeob().End().Id("EDOF");

  DGlobal* global = zqGetDGlobal();
  const int savedFlags = global->textureDefaults.libFlags;
  // With loading on, the picture and the red/blue stub of a missing file;
  // with it off, the one-colour stubs (which once crashed in the upload too).
  const struct {
    bool load;
    int width[2], height[2], imageWidth[2];
  } cases[] = {{true, {512, 2}, {256, 2}, {300, 2}}, {false, {1, 1}, {1, 1}, {1, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.load ? "pictures" : "stubs");
    if (c.load)
      global->textureDefaults.libFlags |= DGlobal::LIB_LOAD_TEXTURES;
    else
      global->textureDefaults.libFlags &= ~DGlobal::LIB_LOAD_TEXTURES;
    Messages messages;
    {
      DGeode model("m.dof");
      std::unique_ptr<QFile> file(b.Open("m.dof"));
      ASSERT_TRUE(model.ImportDOF(file.get())) << messages.All();
      ASSERT_EQ(model.GetMaterialCount(), 2);
      EXPECT_EQ(model.GetGeobCount(), 1);
      for (int i = 0; i < 2; i++) {
        const auto* t = dynamic_cast<const DBitMapTexture*>(model.GetMaterial(i)->GetTexture(0));
        ASSERT_NE(t, nullptr) << i;
        EXPECT_EQ(t->GetGLName(), 0u) << i;
        EXPECT_EQ(t->GetContext(), nullptr) << i;
        EXPECT_EQ(t->GetRefCount(), 1) << i;
        EXPECT_EQ(t->GetWidth(), c.width[i]) << i;
        EXPECT_EQ(t->GetHeight(), c.height[i]) << i;
        EXPECT_EQ(t->GetImageWidth(), c.imageWidth[i]) << i;
      }
    }
    // Released without a context too, and out of the pool.
    EXPECT_EQ(global->texturePool->GetCount(), 0);
    EXPECT_EQ(messages.Count("no OpenGL context"), 0) << messages.All();
    EXPECT_EQ(messages.Count("already created"), 0) << messages.All();
  }
  global->textureDefaults.libFlags = savedFlags;
}

}  // namespace
