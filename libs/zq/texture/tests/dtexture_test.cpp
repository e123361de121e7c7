// Reference counts, state and the load functions that need no OpenGL context.
#include "zq/texture/dtexture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "naxo/app/qbitmap.h"
#include "texturetesthelpers.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexturepool.h"
#include "zq/texture/zqtextureload.h"

namespace {

// Keeps the process-wide library state from leaking between tests. The defaults are copied before
// and written back after each test, so tests may change flags freely; the search path is emptied,
// not restored. No OpenGL context is opened, so the tests stay with what works on the object alone
// or reports the lack of a context.
class DTextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    global = zqGetDGlobal();
    savedDefaults = global->textureDefaults;
  }
  // Tests of one process share the global.
  void TearDown() override {
    global->textureDefaults = savedDefaults;
    global->searchPath.Clear();
  }
  DGlobal* global = nullptr;
  DTextureDefaults savedDefaults{};
};

// A plain texture starts with no reference: whoever keeps it has to call Attach() first. Name 0
// means that nothing has been made in GL yet.
TEST_F(DTextureTest, StartsWithTheLibraryState) {
  DTexture t;
  EXPECT_STREQ(t.GetClassName(), "DTexture");
  EXPECT_STREQ(t.GetTypeName(), "texture2D");
  EXPECT_EQ(t.GetRefCount(), 0);
  EXPECT_EQ(t.GetContext(), nullptr);
  EXPECT_EQ(t.GetGLName(), 0u);
  EXPECT_EQ(t.GetFlags(), DTexture::MIPMAP);
  EXPECT_EQ(t.GetTarget(), GL_TEXTURE_2D);
  EXPECT_EQ(t.GetInternalFormat(), GL_RGBA);
  EXPECT_EQ(t.GetMinFilter(), GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(t.GetMagFilter(), GL_LINEAR);
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(t.GetWrap(i), GL_REPEAT);
  EXPECT_EQ(t.GetMinLod(), 0.0f);
  EXPECT_EQ(t.GetMaxLod(), 1000.0f);
  EXPECT_EQ(t.GetLodBias(), 0.0f);
}

TEST_F(DTextureTest, DetachCountsDownAndLeavesThePoolAtZero) {
  DTexture t;
  // Adding to the pool takes no reference: the two Attach() calls below are matched by exactly two
  // Detach() calls before the count is 0.
  global->texturePool->Add("road.tga", &t);
  t.Attach();
  t.Attach();
  Messages messages;
  // Detach() returns true only on the step to 0. The count runs 2, 1 (false), 0 (true, and out of
  // the pool), then -1 (false, with a message). It does not delete, which is why a texture on the
  // stack can be used here.
  EXPECT_FALSE(t.Detach());
  EXPECT_EQ(global->texturePool->Find("road.tga"), &t);
  EXPECT_TRUE(t.Detach());
  EXPECT_EQ(global->texturePool->Find("road.tga"), nullptr);
  EXPECT_EQ(messages.Total(), 0);
  EXPECT_FALSE(t.Detach());
  EXPECT_EQ(messages.Count("DTexture:Detach(); refCount<0 (refCount=-1); too many Detach() calls"),
            1);
  t.Attach();  // back to 0 for a quiet destructor
}

TEST_F(DTextureTest, DetachMacroDeletesOnlyWithTheLastReference) {
  auto* shared = new DTexture();
  shared->Attach();
  shared->Attach();
  // The macro sets the variable it is given to null, so a second pointer is passed and `shared`
  // can still be asked for its count. After the second use `shared` dangles and must not be read.
  DTexture* holder = shared;
  ZQ_DETACH_TEXTURE(holder);
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(shared->GetRefCount(), 1);
  holder = shared;
  ZQ_DETACH_TEXTURE(holder);  // deleted: the sanitizer build would see a leak otherwise
  EXPECT_EQ(holder, nullptr);
  ZQ_DETACH_TEXTURE(holder);  // null stays null
}

TEST_F(DTextureTest, DeletingAHeldTextureIsReported) {
  Messages messages;
  auto* t = new DTexture();
  t->SetName("wheel.tga");
  t->Attach();
  t->Attach();
  // The message carries the count found by the destructor, 2 from the two Attach() calls, and the
  // name set above.
  delete t;
  EXPECT_EQ(messages.Count("DTexture dtor (wheel.tga); reference count was still 2! Use "
                           "ZQ_DETACH_TEXTURE (Detach()), not delete!"),
            1);
}

TEST_F(DTextureTest, SizeIsSetOnce) {
  Messages messages;
  DTexture t;
  t.SetName("sky");
  t.SetSize(64, 32);
  // The second call is reported and changes nothing; the first size stays.
  t.SetSize(128, 128);
  EXPECT_EQ(t.GetWidth(), 64);
  EXPECT_EQ(t.GetHeight(), 32);
  EXPECT_EQ(messages.Count("DTexture::SetSize() called twice for the same object (sky)"), 1);
}

TEST_F(DTextureTest, MipmapSwitchAndFormats) {
  DTexture t;
  t.EnableMipmap(false);
  EXPECT_FALSE(t.IsMipmapped());
  // With mipmaps off the minifying filter must not be a mipmap filter, since GL treats a texture
  // with such a filter and missing levels as incomplete. The magnifying filter never uses mipmaps
  // and stays.
  EXPECT_EQ(t.GetMinFilter(), GL_NEAREST);
  EXPECT_EQ(t.GetMagFilter(), GL_LINEAR);
  t.EnableMipmap(true);
  EXPECT_TRUE(t.IsMipmapped());

  // Compression is only taken when the library allows it.
  t.EnableCompression();
  EXPECT_EQ(t.GetFlags() & DTexture::COMPRESSED, 0);
  global->textureDefaults.libFlags |= DGlobal::LIB_COMPRESSION;
  t.EnableCompression();
  EXPECT_EQ(t.GetInternalFormat(), GL_COMPRESSED_RGBA);
  // RGB and RGBA have a compressed twin and are swapped in both directions; luminance has none
  // here and passes through unchanged. GL_COMPRESSED_RGB, for example, is kept while compression
  // is on and becomes GL_RGB when it is turned off.
  const int cases[][3] = {// format, stored compressed, stored plain
                          {GL_RGB, GL_COMPRESSED_RGB, GL_RGB},
                          {GL_RGBA, GL_COMPRESSED_RGBA, GL_RGBA},
                          {GL_COMPRESSED_RGB, GL_COMPRESSED_RGB, GL_RGB},
                          {GL_LUMINANCE, GL_LUMINANCE, GL_LUMINANCE}};
  for (const auto& c : cases) {
    // Each round ends with compression off, so it has to be turned on again before the next format
    // is set.
    t.EnableCompression();
    t.SetInternalFormat(c[0]);
    EXPECT_EQ(t.GetInternalFormat(), c[1]) << c[0];
    t.DisableCompression();
    EXPECT_EQ(t.GetInternalFormat(), c[2]) << c[0];
  }
  t.SetHasAlpha(true);
  EXPECT_TRUE(t.HasAlpha());
  // The last round left compression off, so its bit must be gone from the flags as well.
  EXPECT_EQ(t.GetFlags(), DTexture::HAS_ALPHA | DTexture::MIPMAP);
}

TEST_F(DTextureTest, OperationsWithoutAContextReportIt) {
  Messages messages;
  DTexture t;
  t.Select();
  EXPECT_EQ(messages.Count("DTexture:Select(); no OpenGL context yet"), 1);
  // Unchanged wraps and LODs do not even select the texture.
  t.SetWrap(GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_REPEAT);
  t.SetLod(0.0f, 1000.0f, 0.0f);
  EXPECT_EQ(messages.Total(), 1);
  // Two of the four wraps differ from GL_REPEAT, yet the call selects the texture once and adds
  // one message. The values are stored even though GL could not be reached.
  t.SetWrap(GL_CLAMP, GL_CLAMP, GL_REPEAT, GL_REPEAT);
  EXPECT_EQ(messages.Total(), 2);
  EXPECT_EQ(t.GetWrap(0), GL_CLAMP);
  EXPECT_EQ(t.GetWrap(3), GL_REPEAT);
}

// Reads four bytes of one pixel in the order red, green, blue, alpha. The bitmap must be 32 bits
// deep, and row 0 is the bottom row.
std::array<int, 4> Pixel(const QBitMap* b, int x, int row) {
  const std::uint8_t* p = b->GetPixelAddress(x, row);
  return {p[0], p[1], p[2], p[3]};
}

TEST_F(DTextureTest, StubImages) {
  // The caller owns the bitmap that comes back, hence the unique_ptr here and around the load
  // calls below.
  std::unique_ptr<QBitMap> stub(DMakeStubImage(0));
  ASSERT_EQ(stub->GetWidth(), 2);
  ASSERT_EQ(stub->GetHeight(), 2);
  EXPECT_EQ(stub->GetDepth(), 32);
  // The stub is a checkerboard: red where x and row are equal, blue where they differ.
  const std::array<int, 4> red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  EXPECT_EQ(Pixel(stub.get(), 0, 0), red);
  EXPECT_EQ(Pixel(stub.get(), 1, 1), red);
  EXPECT_EQ(Pixel(stub.get(), 0, 1), blue);
  EXPECT_EQ(Pixel(stub.get(), 1, 0), blue);

  Messages messages;
  std::unique_ptr<QBitMap> other(DMakeStubImage(7));
  EXPECT_EQ(messages.Count("DMakeStubImage(7) unknown; using type 0 instead"), 1);
  EXPECT_EQ(Pixel(other.get(), 0, 0), red);
  EXPECT_EQ(other->GetWidth(), 2);
}

TEST_F(DTextureTest, TexturesOffGiveTheColourCycle) {
  // With loading off the file is not used, although it exists: each call gives one pixel of the
  // next colour and still counts as loaded.
  global->textureDefaults.libFlags &= ~DGlobal::LIB_LOAD_TEXTURES;
  // Eight colours and then the first again, which shows that the cycle wraps around. The cycle has
  // to stand at red when the loop starts.
  const std::array<int, 4> cycle[] = {
      {255, 0, 0, 255},     {0, 255, 0, 255},     {255, 255, 0, 255},
      {0, 0, 255, 255},     {255, 0, 255, 255},   {0, 255, 255, 255},
      {255, 255, 255, 255}, {128, 128, 128, 255}, {255, 0, 0, 255}};
  for (const auto& colour : cycle) {
    bool loaded = false;
    std::unique_ptr<QBitMap> b(zqLoadTextureMap(Fixture("quad_300x200.tga").c_str(), &loaded));
    EXPECT_TRUE(loaded);
    ASSERT_EQ(b->GetWidth(), 1);
    ASSERT_EQ(b->GetHeight(), 1);
    EXPECT_EQ(Pixel(b.get(), 0, 0), colour);
  }
}

TEST_F(DTextureTest, MissingImagesBecomeTheRedBlueStub) {
  Messages messages;
  // Starts as true, so that false afterwards can only have been written by the call. The caller
  // gets a bitmap even on failure and need not handle null.
  bool loaded = true;
  std::unique_ptr<QBitMap> b(zqLoadTextureMap("nowhere/missing.tga", &loaded));
  EXPECT_FALSE(loaded);
  ASSERT_EQ(b->GetWidth(), 2);
  EXPECT_EQ(Pixel(b.get(), 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(messages.Count(
                "zqLoadTextureMap(); can't load 'nowhere/missing.tga'; creating red/blue stub"),
            1);
  // A file that exists but is no picture is a failure too.
  loaded = true;
  std::unique_ptr<QBitMap> c(zqLoadTextureMap(Fixture("dxt5_to_dxt3.py").c_str(), &loaded));
  EXPECT_FALSE(loaded);
  EXPECT_EQ(c->GetWidth(), 2);
}

TEST_F(DTextureTest, ImagesAreFoundOnTheSearchPath) {
  // A directory that does not exist comes first: the search has to go on to the next entry.
  global->searchPath.Add("no_such_dir");
  global->searchPath.Add(TOVIK_TEST_DATA);
  bool loaded = false;
  std::unique_ptr<QBitMap> b(zqLoadTextureMap("quad_300x200.tga", &loaded));
  EXPECT_TRUE(loaded);
  // Within the limits and at reduction 1 the picture comes back as it is.
  ASSERT_EQ(b->GetWidth(), 300);
  ASSERT_EQ(b->GetHeight(), 200);
  EXPECT_EQ(Pixel(b.get(), 0, 0), (std::array<int, 4>{0, 0, 255, 255}));  // bottom row first
  EXPECT_EQ(Pixel(b.get(), 299, 0), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_EQ(Pixel(b.get(), 0, 199), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(b.get(), 299, 199), (std::array<int, 4>{0, 255, 0, 255}));
}

}  // namespace
