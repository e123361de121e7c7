// zqLoadTextureMap reading pictures that are not on disk from an archive
// written by our writer: names as the content spells them, the global limits
// applied as for files, and missing or damaged members as stubs.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "naxo/app/qbitmap.h"
#include "naxo/core/qarchive.h"
#include "testsupport/tempdir.h"
#include "texturetesthelpers.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/zqtextureload.h"

namespace {

std::array<int, 4> Pixel(const QBitMap* b, int x, int y) {
  const std::uint8_t* p = b->GetPixelAddress(x, y);
  return {p[0], p[1], p[2], p[3]};
}

class TextureArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      WriteBytes("junk.bin", std::vector<std::uint8_t>(300, 7));
      QArchive writer("data.ar", QArchive::CREATE);
      ASSERT_TRUE(writer.AddFile(Fixture("quad_300x200.tga").c_str(), "Quad.TGA"));
      ASSERT_TRUE(writer.AddFile(Fixture("green_5000x100.jpg").c_str(), "skins/green.jpg"));
      ASSERT_TRUE(writer.AddFile("junk.bin", "bad.tga"));
    }
    archive = std::make_unique<QArchive>("data.ar", QArchive::READ);
    ASSERT_TRUE(archive->IsOpen());
    saved = zqGetDGlobal()->textureDefaults;
  }
  void TearDown() override { zqGetDGlobal()->textureDefaults = saved; }

  TempDir dir;
  std::unique_ptr<QArchive> archive;
  DTextureDefaults saved{};
};

}  // namespace

TEST_F(TextureArchiveTest, MembersAreReadWhenTheFileIsMissing) {
  Messages messages;
  bool loaded = false;
  // The name as a data file gives it: another case than the member's.
  std::unique_ptr<QBitMap> quad(zqLoadTextureMap("quad.tga", &loaded, archive.get()));
  EXPECT_TRUE(loaded);
  ASSERT_EQ(quad->GetWidth(), 300);
  ASSERT_EQ(quad->GetHeight(), 200);
  EXPECT_EQ(Pixel(quad.get(), 0, 0), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(Pixel(quad.get(), 299, 199), (std::array<int, 4>{0, 255, 0, 255}));

  // The limits hold for members too: 5000 x 100 becomes 4096 x 128.
  std::unique_ptr<QBitMap> green(zqLoadTextureMap("skins\\green.jpg", &loaded, archive.get()));
  EXPECT_TRUE(loaded);
  EXPECT_EQ(green->GetWidth(), 4096);
  EXPECT_EQ(green->GetHeight(), 128);
  const std::array<int, 4> g = Pixel(green.get(), 2000, 60);
  EXPECT_LT(g[0], 30);
  EXPECT_GT(g[1], 200);
  zqGetDGlobal()->textureDefaults.reduction = 2;
  std::unique_ptr<QBitMap> half(zqLoadTextureMap("quad.tga", &loaded, archive.get()));
  EXPECT_EQ(half->GetWidth(), 256);
  EXPECT_EQ(half->GetHeight(), 128);
  EXPECT_EQ(messages.Total(), 0) << messages.All();
}

TEST_F(TextureArchiveTest, MissingAndDamagedMembersAreStubs) {
  Messages messages;
  struct Case {
    const char* name;
    bool withArchive;
  };
  for (const Case& k : {Case{"absent.tga", true}, Case{"bad.tga", true}, Case{"quad.tga", false}}) {
    SCOPED_TRACE(k.name);
    bool loaded = true;
    std::unique_ptr<QBitMap> b(
        zqLoadTextureMap(k.name, &loaded, k.withArchive ? archive.get() : nullptr));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(b->GetWidth(), 2);
    EXPECT_EQ(Pixel(b.get(), 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(messages.Count(std::string("zqLoadTextureMap(); can't load '") + k.name + "'"), 1)
        << messages.All();
  }
  // A closed archive is no source.
  archive->Close();
  bool loaded = true;
  std::unique_ptr<QBitMap> b(zqLoadTextureMap("quad.tga", &loaded, archive.get()));
  EXPECT_FALSE(loaded);
}
