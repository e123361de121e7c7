// A car folder that holds only its archive: the model and its texture are
// members of an archive written by our writer, the texture a picture made by
// ImageMagick. Loaded through the model manager and painted, the pixels are
// the picture's.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dofbytes.h"
#include "glfixture.h"
#include "naxo/core/qarchive.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qsystem.h"
#include "zq/model/dgeode.h"
#include "zq/model/dgeodemanager.h"
#include "zq/model/dmaterial.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexture.h"
#include "zq/texture/dtexturepool.h"

namespace {

// 2 x 2 pixels, top row first as ImageMagick takes them.
bool MakePicture(const char* path, const char* topLeft, const char* topRight,
                 const char* bottomLeft, const char* bottomRight) {
  const std::string command = std::string("/usr/bin/convert \\( xc:") + topLeft +
                              " xc:" + topRight + " +append \\) \\( xc:" + bottomLeft +
                              " xc:" + bottomRight + " +append \\) -append -orient TopLeft -depth 8 " + path +
                              " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// One material naming the texture (as written in the file) and one square
// filling the 0..1 view with texture coordinates 0..1.
void WriteModel(const char* path, const char* textureName) {
  DofBytes b;
  b.Id("DOF1").I32(0).Begin("MATS").I32(1).Material("paint", {textureName}).End();
  b.Begin("GEOB").I32(1).Begin("GOB1");
  b.Id("GHDR").I32(12).I32(0).I32(0).I32(0);
  b.Id("INDI").I32(4 + 12).I32(6);
  for (std::uint16_t i : {0, 1, 2, 0, 2, 3})
    b.U16(i);
  b.Id("VERT").I32(4 + 48).I32(4);
  for (float f : {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0})
    b.F32(f);
  b.Id("TVER").I32(4 + 32).I32(4);
  for (float f : {0, 0, 1, 0, 1, 1, 0, 1})
    b.F32(f);
  b.Id("BRST").I32(4 + 16).I32(1).I32(0).I32(18).I32(0).I32(3);
  b.Id("GEND").End().End().Id("EDOF");
  ASSERT_TRUE(TempDir::WriteFile(path, std::string(b.bytes.begin(), b.bytes.end())));
}

// Writes an archive of the loose files and removes them from the folder.
void Pack(const char* archivePath, const std::vector<std::pair<std::string, std::string>>& files) {
  QArchive archive(archivePath, QArchive::CREATE);
  ASSERT_TRUE(archive.IsOpen());
  for (const auto& [source, member] : files) {
    ASSERT_TRUE(archive.AddFile(source.c_str(), member.c_str()));
    QRemoveFile(source.c_str());
  }
}

class DGeodeArchiveGL : public GLFixture {
 protected:
  void SetUp() override {
    GLFixture::SetUp();
    if (std::system("/usr/bin/convert -version >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "ImageMagick is needed for the texture fixture";
  }
  // The model painted alone into a cleared view, texels unfiltered.
  std::vector<std::uint8_t> Paint(DGeode* model) {
    if (DTexture* t = model->GetMaterial(0)->GetTexture(0)) {
      t->Select();
      t->SetMinFilter(GL_NEAREST);
      t->SetMagFilter(GL_NEAREST);
    }
    Clear();
    model->PaintContent();
    return Pixels();
  }
};

}  // namespace

TEST_F(DGeodeArchiveGL, TexturesMissingOnDiskComeFromTheFolderArchive) {
  Messages messages;
  ASSERT_TRUE(MakePicture("paint.tga", "red", "lime", "blue", "yellow"));
  WriteModel("car.dof", "Paint.TGA");
  Pack("data.ar", {{"car.dof", "car.dof"}, {"paint.tga", "Paint.TGA"}});
  ASSERT_FALSE(QFileExists("car.dof"));
  ASSERT_FALSE(QFileExists("paint.tga"));

  QArchive archive("data.ar", QArchive::READ);
  ASSERT_TRUE(archive.IsOpen());
  DGeodeManager manager;
  manager.SetArchive(&archive, "cars/x");
  const int ref = manager.Attach("car.dof");
  manager.SetArchive(nullptr, nullptr);
  ASSERT_GT(ref, 0) << messages.All();
  DGeode* model = manager.GetGeode(ref);
  EXPECT_EQ(model->GetArchive(), nullptr);  // only held while loading
  ASSERT_EQ(model->GetMaterial(0)->GetTextureCount(), 1);
  EXPECT_EQ(messages.Count("failed to load image"), 0) << messages.All();
  EXPECT_EQ(messages.Count("zqLoadTextureMap"), 0) << messages.All();

  const std::vector<std::uint8_t> pixels = Paint(model);
  // Row 0 of the picture is its bottom row; texture coordinate (0, 0) is
  // the bottom left of the view.
  EXPECT_EQ(Pixel(pixels, 4, 4), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_EQ(Pixel(pixels, 27, 4), (std::vector<int>{255, 255, 0, 255}));
  EXPECT_EQ(Pixel(pixels, 4, 27), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(pixels, 27, 27), (std::vector<int>{0, 255, 0, 255}));
  // Pooled under the folder's name for it.
  EXPECT_EQ(zqGetDGlobal()->texturePool->Find("cars/x/paint.tga"),
            model->GetMaterial(0)->GetTexture(0));
  EXPECT_EQ(zqGetDGlobal()->texturePool->Find("paint.tga"), nullptr);

  // Another folder whose archive holds a member of the same name gets its
  // own picture, not the pooled one of the first folder.
  ASSERT_TRUE(MakePicture("paint.tga", "white", "white", "white", "white"));
  WriteModel("car2.dof", "paint.tga");
  Pack("other.ar", {{"car2.dof", "car2.dof"}, {"paint.tga", "paint.tga"}});
  QArchive other("other.ar", QArchive::READ);
  manager.SetArchive(&other, "cars/y");
  const int ref2 = manager.Attach("car2.dof");
  manager.SetArchive(nullptr, nullptr);
  ASSERT_GT(ref2, 0);
  DGeode* model2 = manager.GetGeode(ref2);
  EXPECT_NE(model2->GetMaterial(0)->GetTexture(0), model->GetMaterial(0)->GetTexture(0));
  EXPECT_EQ(Pixel(Paint(model2), 4, 4), (std::vector<int>{255, 255, 255, 255}));
  manager.Release(ref2);
  manager.Release(ref);
}

TEST_F(DGeodeArchiveGL, DiskComesFirstAndAMissingMemberIsAStub) {
  Messages messages;
  ASSERT_TRUE(MakePicture("paint.tga", "red", "red", "red", "red"));
  WriteModel("car.dof", "paint.tga");
  WriteModel("bare.dof", "absent.tga");
  Pack("data.ar", {{"car.dof", "car.dof"}, {"paint.tga", "paint.tga"}, {"bare.dof", "bare.dof"}});
  // A loose file beside the archive wins over the member.
  ASSERT_TRUE(MakePicture("paint.tga", "blue", "blue", "blue", "blue"));

  QArchive archive("data.ar", QArchive::READ);
  DGeodeManager manager;
  manager.SetArchive(&archive, "cars/x");
  const int ref = manager.Attach("car.dof");
  const int bare = manager.Attach("bare.dof");
  manager.SetArchive(nullptr, nullptr);
  ASSERT_GT(ref, 0);
  ASSERT_GT(bare, 0);
  EXPECT_EQ(Pixel(Paint(manager.GetGeode(ref)), 16, 16), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_NE(zqGetDGlobal()->texturePool->Find("paint.tga"), nullptr);

  // Neither on disk nor in the archive: the red/blue stub and the warnings.
  EXPECT_EQ(
      messages.Count("Material 'paint' of geode 'bare.dof' failed to load image 'absent.tga'"), 1)
      << messages.All();
  EXPECT_EQ(messages.Count("zqLoadTextureMap(); can't load 'absent.tga'"), 1);
  const std::vector<std::uint8_t> stub = Paint(manager.GetGeode(bare));
  EXPECT_EQ(Pixel(stub, 4, 4), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(stub, 27, 4), (std::vector<int>{0, 0, 255, 255}));
  manager.Release(bare);
  manager.Release(ref);
}
