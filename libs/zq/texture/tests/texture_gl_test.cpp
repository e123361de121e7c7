// Textures, texture loading and drawing against Mesa's OpenGL: every result is
// read back from GL.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qimage.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "testsupport/appwindow.h"
#include "testsupport/dglobalstate.h"
#include "testsupport/tempdir.h"
#include "texturetesthelpers.h"
#include "zq/math/dvector3.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/ddds.h"
#include "zq/texture/ddrawabletexture.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexturemanager.h"
#include "zq/texture/dtexturepool.h"
#include "zq/texture/zqdraw.h"
#include "zq/texture/zqtextureload.h"

namespace {

using Rgba = std::array<int, 4>;

// Runs each test in a real window of 320 x 240 with a current OpenGL context. SetUp saves the
// library's global state and empties GL's error queue; TearDown demands that the test left no GL
// error, restores the state and deletes the application. The static helpers read the texture that
// is bound at that moment, so a test selects its texture before it asks for parameters.
class TextureGL : public ::testing::Test {
 protected:
  void SetUp() override {
    context = tsOpenShellContext(&app, "texturetest", 320, 240);
    ASSERT_NE(context, nullptr);
    global = zqGetDGlobal();
    // Tests change the limits and flags; when they share a process the
    // next one starts from the same values.
    globalState = std::make_unique<DGlobalState>();
    // GL hands out one recorded error per call, so this loops until none is left. Otherwise an
    // error from opening the window would be blamed on the test in TearDown.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    // Asked first, while the context still exists.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The saved values go back before the application is deleted, because the global can be
    // registered for that application's cleanup.
    globalState.reset();
    delete app;
  }

  // Level `level` of the bound 2D texture as RGBA bytes, with its size.
  static std::vector<std::uint8_t> ReadLevel(DTexture* t, int level, int* w, int* h) {
    // The texture stays bound afterwards; callers rely on this when they call Param() next.
    t->Select();
    GLint gw = 0, gh = 0;
    // A level that does not exist reports 0 x 0, and the result is then an empty vector. Tests use
    // this to show that a level is absent.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &gw);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &gh);
    *w = gw;
    *h = gh;
    std::vector<std::uint8_t> pixels(static_cast<size_t>(gw) * gh * 4);
    // Rows are packed without padding, which the index in Texel() and the memcmp calls depend on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!pixels.empty())
      glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
  // Row 0 is the bottom row. With w = 512 the texel (511, 255) starts at 4 * (255 * 512 + 511) =
  // 524284, the last four of the 524288 bytes of a 512 x 256 level.
  static Rgba Texel(const std::vector<std::uint8_t>& p, int w, int x, int y) {
    const std::uint8_t* q = p.data() + 4 * (static_cast<size_t>(y) * w + x);
    return {q[0], q[1], q[2], q[3]};
  }
  static GLint Param(GLenum name) {
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
    return v;
  }

  QApp* app = nullptr;
  QGLContext* context = nullptr;
  DGlobal* global = nullptr;
  std::unique_ptr<DGlobalState> globalState;
};

// Compares channel by channel, but prints the whole texel on a failure, so that swapped channels
// can be told from a wrong colour.
void ExpectNear(const Rgba& got, const Rgba& want, int tolerance, const char* what) {
  for (int i = 0; i < 4; i++)
    EXPECT_NEAR(got[i], want[i], tolerance) << what << " channel " << i << ": " << got[0] << ","
                                            << got[1] << "," << got[2] << "," << got[3];
}

constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

TEST_F(TextureGL, NonPowerOfTwoPictureFillsTheWholeTexture) {
  QImage image(Fixture("quad_300x200.tga").c_str());
  ASSERT_TRUE(image.IsRead());
  DBitMapTexture t(&image);
  EXPECT_STREQ(t.GetName(), Fixture("quad_300x200.tga").c_str());
  // Each side goes up to the next power of two, 300 to 512 and 200 to 256, while the image size
  // keeps the original numbers.
  EXPECT_EQ(t.GetWidth(), 512);
  EXPECT_EQ(t.GetHeight(), 256);
  EXPECT_EQ(t.GetImageWidth(), 300);
  EXPECT_EQ(t.GetImageHeight(), 200);
  // This constructor creates the GL texture and takes the first reference itself, unlike a plain
  // DTexture, which starts at 0.
  EXPECT_EQ(t.GetRefCount(), 1);
  EXPECT_NE(t.GetGLName(), 0u);
  EXPECT_EQ(t.GetContext(), context);
  int w = 0, h = 0;
  std::vector<std::uint8_t> level0 = ReadLevel(&t, 0, &w, &h);
  ASSERT_EQ(w, 512);
  ASSERT_EQ(h, 256);
  // The picture starts at texel (0, 0) and reaches the far corner: texture
  // coordinates 0..1 span the picture, not a padded border.
  ExpectNear(Texel(level0, w, 0, 0), kBlue, 2, "bottom left");
  ExpectNear(Texel(level0, w, 511, 0), kWhite, 2, "bottom right");
  ExpectNear(Texel(level0, w, 0, 255), kRed, 2, "top left");
  ExpectNear(Texel(level0, w, 511, 255), kGreen, 2, "top right");
  // The picture's middle is at texel 256. Texel 240 comes from about 240 * 300 / 512 = 141, left
  // of picture column 150, and 272 from about 159, right of it. Padding in place of scaling would
  // move this border.
  ExpectNear(Texel(level0, w, 240, 60), kBlue, 2, "left of the middle");
  ExpectNear(Texel(level0, w, 272, 60), kWhite, 2, "right of the middle");
  // Mipmapped by default, with the default filters.
  ReadLevel(&t, 1, &w, &h);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 128);
  EXPECT_EQ(Param(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(Param(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(Param(GL_TEXTURE_WRAP_S), GL_REPEAT);
  // The texture lives on the stack, so its reference is given back with Detach();
  // ZQ_DETACH_TEXTURE would delete it.
  t.Detach();
}

TEST_F(TextureGL, PowerOfTwoPictureIsUploadedAsItIs) {
  QBitMap bitmap(32, 256, 256);
  for (int row = 0; row < 256; row++) {
    for (int x = 0; x < 256; x++) {
      std::uint8_t* p = bitmap.GetPixelAddress(x, row);
      // Column and row are stored in the pixel itself, so no two pixels are equal and a flip,
      // shift or rescale shows up in the comparison.
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(row);
      p[2] = static_cast<std::uint8_t>(x ^ row);
      p[3] = 255;
    }
  }
  DBitMapTexture t;
  // Has to come before SetBitMap(), which creates the texture; the end of this test shows that a
  // later switch is refused.
  t.EnableMipmap(false);
  t.SetBitMap(&bitmap);
  EXPECT_EQ(t.GetWidth(), 256);
  EXPECT_EQ(t.GetHeight(), 256);
  int w = 0, h = 0;
  std::vector<std::uint8_t> level0 = ReadLevel(&t, 0, &w, &h);
  ASSERT_EQ(level0.size(), 256u * 256u * 4u);
  // Both sides hold 256 * 4 bytes a row with the bottom row first, so the whole level can be
  // compared in one go.
  EXPECT_EQ(0, std::memcmp(level0.data(), bitmap.GetBuffer(), level0.size()));
  EXPECT_EQ(Param(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
  ReadLevel(&t, 1, &w, &h);
  EXPECT_EQ(w, 0);  // a single level
  Messages messages;
  t.EnableMipmap(true);
  EXPECT_EQ(messages.Count("DTexture:EnableMipmap() called after creation"), 1);
  EXPECT_FALSE(t.IsMipmapped());
  t.Detach();
}

TEST_F(TextureGL, StateSettersReachGLOnlyWhenSomethingChanges) {
  DTexture t;
  t.SetSize(4, 4);
  t.CreateTexture();
  // Unbinds behind the texture's back as a probe: a setter that touched GL would select the
  // texture and bind it again. The binding still being 0 shows that unchanged values cost no GL
  // call.
  glBindTexture(GL_TEXTURE_2D, 0);
  t.SetWrap(GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_REPEAT);
  t.SetLod(0.0f, 1000.0f, 0.0f);
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);

  t.SetWrap(GL_CLAMP_TO_EDGE, GL_CLAMP, GL_REPEAT, GL_CLAMP);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  // One changed wrap is enough to select the texture, so its name is bound again.
  EXPECT_EQ(static_cast<unsigned>(bound), t.GetGLName());
  EXPECT_EQ(Param(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(Param(GL_TEXTURE_WRAP_T), GL_CLAMP);
  EXPECT_EQ(Param(GL_TEXTURE_WRAP_R), GL_REPEAT);
  t.SetLod(1.0f, 4.0f, 0.5f);
  GLfloat lod[3] = {};
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, &lod[0]);
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, &lod[1]);
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, &lod[2]);
  EXPECT_EQ(lod[0], 1.0f);
  EXPECT_EQ(lod[1], 4.0f);
  EXPECT_EQ(lod[2], 0.5f);
  t.SetMinFilter(GL_NEAREST_MIPMAP_NEAREST);
  t.SetMagFilter(GL_NEAREST);
  EXPECT_EQ(Param(GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
  EXPECT_EQ(Param(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
  t.SetLevels(1, 3);
  EXPECT_EQ(Param(GL_TEXTURE_BASE_LEVEL), 1);
  EXPECT_EQ(Param(GL_TEXTURE_MAX_LEVEL), 3);
  t.SetTexEnv(GL_MODULATE);
  GLint env = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
  EXPECT_EQ(env, GL_MODULATE);
  t.Detach();
}

TEST_F(TextureGL, CompressionAndAnisotropyFollowTheGlobal) {
  ASSERT_TRUE(context->HasExtension(QGLEXT_TEXTURE_COMPRESSION));
  // Created before the flag is set, for contrast: a texture made while the library does not allow
  // compression has the plain format.
  DTexture plain;
  EXPECT_EQ(plain.GetInternalFormat(), GL_RGBA);
  // The flag and the anisotropy are set before the constructor runs, since it also creates the GL
  // texture.
  global->textureDefaults.libFlags |= DGlobal::LIB_COMPRESSION;
  global->textureDefaults.maxAnisotropy = 4.0f;
  QImage image(Fixture("quad_300x200.tga").c_str());
  DBitMapTexture t(&image);
  EXPECT_NE(t.GetFlags() & DTexture::COMPRESSED, 0);
  EXPECT_EQ(t.GetInternalFormat(), GL_COMPRESSED_RGBA);
  t.Select();
  GLint compressed = 0;
  // GL chooses the actual format for the generic GL_COMPRESSED_RGBA, so only the fact of
  // compression is checked.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
  EXPECT_EQ(compressed, GL_TRUE);
  // Compression is required by the assertion above, but anisotropic filtering is optional and
  // checked only where the driver offers it.
  if (context->HasExtension(QGLEXT_ANISOTROPIC)) {
    GLfloat anisotropy = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    EXPECT_EQ(anisotropy, 4.0f);
  }
  t.Detach();
}

TEST_F(TextureGL, SecondCreationReplacesTheGLNameWithoutLeakingIt) {
  Messages messages;
  auto* t = new DTexture();
  t->SetName("twice");
  t->SetSize(8, 8);
  t->CreateTexture();
  const unsigned first = t->GetGLName();
  ASSERT_TRUE(glIsTexture(first));
  t->CreateTexture();
  EXPECT_EQ(messages.Count("DTexture::CreateTexture(); texture was already created (twice)"), 1);
  EXPECT_NE(t->GetGLName(), 0u);
  // GL may hand out a freed name again, so the first name may be alive if the texture now uses it.
  // Only a first name that is alive and different is a leak.
  EXPECT_FALSE(glIsTexture(first) && first != t->GetGLName());
  EXPECT_EQ(t->GetRefCount(), 1);  // still one holder, who deletes it
  // Kept in a variable because the macro deletes the texture and sets the pointer to null.
  const unsigned second = t->GetGLName();
  ZQ_DETACH_TEXTURE(t);
  EXPECT_FALSE(glIsTexture(second));
}

// The warning follows the holders, not the GL name; a name adopted from its
// maker is never deleted by the texture that borrowed it.
TEST_F(TextureGL, CreationWarnsByReferencesAndKeepsAdoptedNames) {
  GLuint foreign = 0;
  glGenTextures(1, &foreign);
  // glGenTextures only reserves a name; glIsTexture() says false until the name has been bound
  // once.
  glBindTexture(GL_TEXTURE_2D, foreign);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Both textures already have a GL name when CreateTexture() runs; only the count differs. At 0
  // there is no warning and the count goes to 1; at 1 there is one warning and the count stays 1.
  const struct {
    const char* name;
    bool attachFirst;
    int warnings;
  } cases[] = {{"adopted", false, 0}, {"attached", true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Messages messages;
    auto* t = new DTexture();
    t->SetName(c.name);
    t->SetSize(8, 8);
    t->SetTextureId(foreign);
    if (c.attachFirst) t->Attach();
    t->CreateTexture();
    EXPECT_EQ(messages.Count("texture was already created (" + std::string(c.name) + ")"),
              c.warnings);
    EXPECT_EQ(t->GetRefCount(), 1);
    EXPECT_TRUE(glIsTexture(foreign));
    // Creation makes a name of its own instead of filling the adopted one.
    EXPECT_NE(t->GetGLName(), foreign);
    EXPECT_TRUE(glIsTexture(t->GetGLName()));
    ZQ_DETACH_TEXTURE(t);
    EXPECT_TRUE(glIsTexture(foreign));
  }
  // The test made this name, so the test deletes it.
  glDeleteTextures(1, &foreign);
}

TEST_F(TextureGL, ManagerSharesOneTexturePerFile) {
  const std::string path = Fixture("quad_300x200.tga");
  const int ref = zqAttachTexture(path.c_str());
  ASSERT_GT(ref, 0);
  EXPECT_EQ(zqAttachTexture(path.c_str()), ref);
  // The manager counts its users separately: two attachments give 2 here, while the texture's own
  // count below stays at 1.
  EXPECT_EQ(global->textureManager->GetGeode(ref), 2);
  DTexture* t = zqGetTexture(ref);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->GetName(), path.c_str());
  EXPECT_STREQ(t->GetClassName(), "DBitMapTexture");
  EXPECT_EQ(t->GetWidth(), 512);
  EXPECT_EQ(t->GetRefCount(), 1);
  // Read now, because the second Release() deletes the texture and `t` may not be used after it.
  const unsigned name = t->GetGLName();
  global->textureManager->Release(ref);
  EXPECT_TRUE(glIsTexture(name));
  global->textureManager->Release(ref);
  EXPECT_FALSE(glIsTexture(name));

  Messages messages;
  const int missing = zqAttachTexture("missing.tga");
  // A missing file still yields a valid reference, which has to be released like any other.
  ASSERT_GT(missing, 0);
  EXPECT_EQ(messages.Count("DTextureManager:MakeObject(missing.tga) couldn't find image"), 1);
  DTexture* stub = zqGetTexture(missing);
  ASSERT_NE(stub, nullptr);
  EXPECT_EQ(stub->GetWidth(), 2);  // never a texture without pixels
  EXPECT_EQ(zqGetTexture(0), nullptr);
  EXPECT_EQ(messages.Count("DTextureManager:GetTexture(ref 0) out of range"), 1);
  EXPECT_EQ(zqGetTexture(999), nullptr);

  // A lambda without captures is needed for a plain function pointer, so the text it collects must
  // be static. Clearing it keeps a repeated run of the test from seeing old text.
  static std::string listing;
  listing.clear();
  QDbgHandler previous = qdbg_set_handler([](const char* text) { listing += text; });
  global->textureManager->DbgPrint("check");
  // The picture was released above, so this is the last texture: the first listing counts 1 as not
  // released and the second counts none.
  global->textureManager->Release(missing);
  global->textureManager->DbgPrint("after");
  // Put back before the checks, so nothing more is added to the listing.
  qdbg_set_handler(previous);
  EXPECT_NE(listing.find("DTextureManager (check)\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find(": 'missing.tga' (refCount 1)\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("DTextureManager:DbgPrint(); 1 textures NOT RELEASED\n"),
            std::string::npos);
  EXPECT_NE(listing.find("DTextureManager:DbgPrint(); all textures released\n"), std::string::npos);
}

TEST_F(TextureGL, PooledTexturesLeaveThePoolWithTheirLastReference) {
  auto* t = new DBitMapTexture(Fixture("quad_300x200.tga").c_str());
  EXPECT_EQ(t->GetRefCount(), 1);
  ASSERT_TRUE(global->texturePool->Add("layer.tga", t));
  // A second layer finds the pooled texture and takes a reference.
  DTexture* again = global->texturePool->Find("layer.tga");
  ASSERT_EQ(again, t);
  // Find() takes no reference, so the second user attaches by itself: the count goes 1, 2, then 1
  // after the first detach, and 0 after the last, which removes the pool entry.
  again->Attach();
  ZQ_DETACH_TEXTURE(again);
  EXPECT_EQ(global->texturePool->Find("layer.tga"), t);
  // The macro clears only `last`; `t` still holds the old address and must not be used any more.
  DTexture* last = t;
  ZQ_DETACH_TEXTURE(last);
  EXPECT_EQ(global->texturePool->Find("layer.tga"), nullptr);
  EXPECT_EQ(global->texturePool->GetCount(), 0);
}

TEST_F(TextureGL, FileConstructorFallsBackToTheStub) {
  Messages messages;
  DBitMapTexture t("no/such/picture.tga");
  EXPECT_STREQ(t.GetName(), "no/such/picture.tga");
  EXPECT_EQ(t.GetWidth(), 2);
  EXPECT_EQ(t.GetHeight(), 2);
  int w = 0, h = 0;
  std::vector<std::uint8_t> p = ReadLevel(&t, 0, &w, &h);
  // The tolerance is 0 because 2 x 2 already consists of powers of two and is uploaded unscaled.
  ExpectNear(Texel(p, w, 0, 0), kRed, 0, "stub (0,0)");
  ExpectNear(Texel(p, w, 1, 0), kBlue, 0, "stub (1,0)");
  t.Detach();
}

TEST_F(TextureGL, LoadingKeepsToTheGlobalLimits) {
  // A picture that needs no change keeps its size, even 1000 x 600. Once it is reduced or exceeds
  // a limit, both sides go up to a power of two and are held to the limits: 1000 x 600 at
  // reduction 2 is 500 x 300 and becomes 512 x 512; with a width limit of 256 it becomes 256 x
  // 1024. The aspect ratio is not kept.
  const struct {
    const char* file;
    int reduction, maxWidth, maxHeight;
    int width, height;
    Rgba colour;
  } cases[] = {
      {"red_1000x600.tga", 1, 4096, 4096, 1000, 600, kRed},
      {"red_1000x600.tga", 2, 4096, 4096, 512, 512, kRed},
      {"green_5000x100.jpg", 1, 4096, 4096, 4096, 128, kGreen},
      {"red_1000x600.tga", 1, 256, 4096, 256, 1024, kRed},
      {"red_1000x600.tga", 0, 4096, 4096, 1000, 600, kRed},  // 0 counts as 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    global->textureDefaults.reduction = c.reduction;
    global->textureDefaults.maxWidth = c.maxWidth;
    global->textureDefaults.maxHeight = c.maxHeight;
    bool loaded = false;
    std::unique_ptr<QBitMap> b(zqLoadTextureMap(Fixture(c.file).c_str(), &loaded));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(b->GetWidth(), c.width);
    EXPECT_EQ(b->GetHeight(), c.height);
    // The last pixel shows that the picture fills the new size to its edge. The small tolerance
    // leaves room for the lossy JPEG.
    const std::uint8_t* p = b->GetPixelAddress(b->GetWidth() - 1, b->GetHeight() - 1);
    ExpectNear({p[0], p[1], p[2], p[3]}, c.colour, 3, "far corner");
  }
  global->textureDefaults.reduction = 1;
  global->textureDefaults.maxWidth = global->textureDefaults.maxHeight = 4096;
  std::unique_ptr<QBitMap> b(zqLoadTextureMap(Fixture("red_1000x600.tga").c_str()));
  DBitMapTexture t(b.get());
  // The loaded bitmap is still 1000 x 600; the texture rounds both sides up itself, here to 1024.
  EXPECT_EQ(t.GetWidth(), 1024);
  EXPECT_EQ(t.GetHeight(), 1024);
  t.Detach();
}

// The DDS fixtures: top half red, bottom half blue (half transparent where
// the format has alpha), with levels down to 1 x 1.
TEST_F(TextureGL, DDSFilesLoadWithTheirLevelsTheRightWayUp) {
  // The tolerance follows the alpha coding. Four bits store alpha in steps of 17, so 128 becomes 8
  // * 17 = 136, which is off by 8.
  const struct {
    const char* file;
    int glFormat;  // 0: uncompressed
    int bottomAlpha;
    int tolerance;
  } cases[] = {
      {"halves_dxt1.dds", GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 255, 0},
      {"halves_dxt3.dds", GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 128, 8},  // 4-bit alpha
      {"halves_dxt5.dds", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 128, 1},
      {"halves_rgba.dds", 0, 128, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Messages messages;
    DDDS dds;
    ASSERT_TRUE(dds.Load(Fixture(c.file).c_str()));
    DTexture* t = dds.CreateTexture();
    EXPECT_EQ(messages.Total(), 0) << messages.All();
    EXPECT_EQ(t->GetRefCount(), 1);
    EXPECT_EQ(t->GetWidth(), 32);
    t->Select();
    // 32, 16, 8, 4, 2, 1 are the levels 0 to 5.
    EXPECT_EQ(Param(GL_TEXTURE_MAX_LEVEL), 5);
    // DDS files store the top row first, while GL's row 0 is the bottom. Blue at texel (0, 0)
    // therefore shows that the rows were turned over, inside the compressed blocks too.
    const Rgba bottom{0, 0, 255, c.bottomAlpha};
    // The encoder's own down-scaling blends the rows next to the middle, and
    // its blocks for the smallest levels are lossy; the outer rows of the
    // levels down to 8 x 8 are exact.
    for (int level = 0; level <= 2; level++) {
      SCOPED_TRACE(level);
      int w = 0, h = 0;
      std::vector<std::uint8_t> p = ReadLevel(t, level, &w, &h);
      ASSERT_EQ(w, 32 >> level);
      ASSERT_EQ(h, 32 >> level);
      ExpectNear(Texel(p, w, 0, 0), bottom, c.tolerance, "bottom left");
      ExpectNear(Texel(p, w, w - 1, 0), bottom, c.tolerance, "bottom right");
      ExpectNear(Texel(p, w, 0, h - 1), kRed, c.tolerance, "top left");
      ExpectNear(Texel(p, w, w - 1, h - 1), kRed, c.tolerance, "top right");
    }
    // Goes through all six levels, but checks only size and format, plus the bytes of the
    // uncompressed file, since the colours of the smallest compressed levels are not exact.
    for (int level = 0; level <= 5; level++) {
      SCOPED_TRACE(level);
      int w = 0, h = 0;
      std::vector<std::uint8_t> p = ReadLevel(t, level, &w, &h);
      EXPECT_EQ(w, 32 >> level);
      GLint compressed = -1, format = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED, &compressed);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_INTERNAL_FORMAT, &format);
      // Compared as truth values: a row with format 0 expects an uncompressed level.
      EXPECT_EQ(compressed != 0, c.glFormat != 0);
      if (c.glFormat) {
        EXPECT_EQ(format, c.glFormat);
      } else {
        // Uncompressed levels are the file's rows, bottom row first.
        const std::uint8_t* file = dds.GetLevel(level);
        ASSERT_NE(file, nullptr);
        // The pixels come from `dds`, which still holds its levels after CreateTexture().
        EXPECT_EQ(0, std::memcmp(p.data(), file, p.size()));
      }
    }
    ZQ_DETACH_TEXTURE(t);
  }
}

TEST_F(TextureGL, DDSWithoutMipmapCountUploadsItsOneLevel) {
  TempDir dir;
  std::vector<std::uint8_t> b = ReadBytes(Fixture("halves_dxt1.dds"));
  // Byte 28 is the header's mipmap count: 4 bytes of magic and then offset 24. A count of 0 has to
  // be taken as one level.
  PutWord(b, 28, 0);
  // Leaves the 128 bytes of magic and header and the first level alone: 32 x 32 pixels are 8 x 8
  // blocks of 8 bytes, 512 in all. A loader that expected more levels would run out of data.
  b.resize(128 + 512);
  WriteBytes("flat.dds", b);
  Messages messages;
  DDDS dds;
  ASSERT_TRUE(dds.Load("flat.dds"));
  DTexture* t = dds.CreateTexture();
  EXPECT_EQ(messages.Total(), 0) << messages.All();
  t->Select();
  // The highest level must be limited to 0, as GL would otherwise count the texture as incomplete
  // with a mipmap filter.
  EXPECT_EQ(Param(GL_TEXTURE_MAX_LEVEL), 0);
  int w = 0, h = 0;
  std::vector<std::uint8_t> p = ReadLevel(t, 0, &w, &h);
  ASSERT_EQ(w, 32);
  ExpectNear(Texel(p, w, 0, 0), kBlue, 0, "bottom left");
  ExpectNear(Texel(p, w, 0, 31), kRed, 0, "top left");
  ZQ_DETACH_TEXTURE(t);
}

TEST_F(TextureGL, DDSLevelsBeyondSixteenAreReportedMissing) {
  TempDir dir;
  WriteDeepDxt1("deep.dds");
  DDDS dds;
  ASSERT_TRUE(dds.Load("deep.dds"));
  Messages messages;
  DTexture* t = dds.CreateTexture();
  // The levels 0 to 15 bring no message, and each of 16 to 19 brings exactly one; the total of 4
  // shows that nothing else was reported.
  for (int level = 16; level < 20; level++) {
    EXPECT_EQ(messages.Count("DDDS:CreateTexture(); missing pixels for mipmap level " +
                             std::to_string(level)),
              1);
  }
  EXPECT_EQ(messages.Total(), 4) << messages.All();
  int w = 0, h = 0;
  std::vector<std::uint8_t> p = ReadLevel(t, 0, &w, &h);
  // The texture remains usable in spite of the missing levels.
  ASSERT_EQ(w, 1);
  ExpectNear(Texel(p, w, 0, 0), kRed, 8, "the one texel");
  ZQ_DETACH_TEXTURE(t);
}

TEST_F(TextureGL, DrawableTextureCopiesTheFrameBuffer) {
  QBitMap source(32, 60, 30);
  DDrawableTexture t(&source);
  EXPECT_STREQ(t.GetTypeName(), "drawableTexture");
  // 60 x 30 goes up to 64 x 32, so the source covers only part of the texture.
  EXPECT_EQ(t.GetWidth(), 64);
  EXPECT_EQ(t.GetHeight(), 32);
  EXPECT_EQ(t.GetRefCount(), 1);
  // Clearing the back buffer to green gives the copy a colour that can be recognised in the
  // texture.
  glDrawBuffer(GL_BACK);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  Messages messages;
  t.CopyFromBuffer(false);
  EXPECT_EQ(messages.Total(), 0) << messages.All();
  int w = 0, h = 0;
  std::vector<std::uint8_t> p = ReadLevel(&t, 0, &w, &h);
  ExpectNear(Texel(p, w, 0, 0), kGreen, 0, "copied origin");
  // (59, 29) is the last texel within the 60 x 30 source size; the texels beyond it are not
  // checked.
  ExpectNear(Texel(p, w, 59, 29), kGreen, 0, "copied far corner");
  GLint packRowLength = -1;
  glGetIntegerv(GL_PACK_ROW_LENGTH, &packRowLength);
  // A row length left behind would change the stride of later reads, such as the one in
  // ReadLevel().
  EXPECT_EQ(packRowLength, 0);
  t.Detach();
}

TEST_F(TextureGL, PaintTextureMapsTheTextureOntoTheRectangle) {
  std::unique_ptr<QBitMap> stub(DMakeStubImage(0));
  DBitMapTexture t(stub.get());
  // Without blending between texels each of the four covers an even square of 32 x 32 pixels, so
  // the colours can be compared exactly.
  t.SetMagFilter(GL_NEAREST);
  context->Setup2D();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // White leaves the texel colours unchanged if the texture environment multiplies them with the
  // current colour.
  glColor4f(1, 1, 1, 1);
  zqPaintTexture(&t, 100, 50, 64, 64, 0);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  // Only the colour of the back buffer is compared; alpha is filled in as 255, because a window
  // need not store any.
  auto pixel = [](int x, int y) {
    std::uint8_t p[4];
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return Rgba{p[0], p[1], p[2], 255};
  };
  // The rectangle covers x 100..163 and y 50..113. The samples lie 16 and 48 pixels in, the
  // centres of its quarters: 100 + 16 = 116 and 100 + 48 = 148, likewise 66 and 98.
  ExpectNear(pixel(116, 66), kRed, 0, "texel (0,0) at the rectangle's lower left");
  ExpectNear(pixel(148, 66), kBlue, 0, "lower right");
  ExpectNear(pixel(116, 98), kBlue, 0, "upper left");
  ExpectNear(pixel(148, 98), kRed, 0, "upper right");
  ExpectNear(pixel(90, 40), kBlack, 0, "outside");
  // Without a texture the call turns texturing off, and the last argument, now 1, turns blending
  // on.
  zqPaintTexture(nullptr, 0, 0, 10, 10, 1);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  glDisable(GL_BLEND);
  t.Detach();
}

// Collects what the drawing functions send, through GL's feedback mode.
std::vector<GLfloat> Feedback(void (*draw)()) {
  std::vector<GLfloat> buffer(8192);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(0, 0, 2, 2);  // window x = object x + 1, and so on
  glDepthRange(0, 1);
  // Culled faces would never reach the buffer and would be missing from the counts.
  glDisable(GL_CULL_FACE);
  // GL needs the buffer before it switches to feedback mode. GL_3D gives three floats a vertex and
  // no colour, which Parse() relies on for its steps.
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  // Switching back returns the number of floats written, or a negative number if the buffer was
  // too small. That case becomes an empty result, so the counts fail rather than pass on partial
  // data.
  const GLint n = glRenderMode(GL_RENDER);
  buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return buffer;
}

struct Tokens {
  int points = 0, lines = 0, polygons = 0;
  std::vector<std::array<float, 3>> vertices;  // object coordinates
};
// Walks the buffer token by token; each kind has its own length, and a wrong step would read
// coordinates as tokens.
Tokens Parse(const std::vector<GLfloat>& f) {
  Tokens t;
  auto vertex = [&](size_t i) {
    // Undoes the viewport and the depth range. Object point (0.25, 0.5, 0) arrives as (1.25, 1.5,
    // 0.5): subtracting 1 restores x and y, and 0.5 * 2 - 1 = 0 restores z.
    t.vertices.push_back({f[i] - 1.0f, f[i + 1] - 1.0f, f[i + 2] * 2.0f - 1.0f});
  };
  for (size_t i = 0; i < f.size();) {
    const int token = static_cast<int>(f[i]);
    if (token == GL_POINT_TOKEN) {
      t.points++;
      vertex(i + 1);
      i += 4;
    } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      t.lines++;
      vertex(i + 1);
      vertex(i + 4);
      // One token and two vertices of three floats: 1 + 6 = 7.
      i += 7;
    } else if (token == GL_POLYGON_TOKEN) {
      // A polygon brings its vertex count along: token, count and 3 floats a vertex, so a quad
      // takes 2 + 12 = 14 floats.
      const int n = static_cast<int>(f[i + 1]);
      t.polygons++;
      for (int k = 0; k < n; k++)
        vertex(i + 2 + 3 * k);
      i += 2 + 3 * static_cast<size_t>(n);
    } else {
      i++;
    }
  }
  return t;
}

TEST_F(TextureGL, PrimitivesSendTheirVertices) {
  // Three segments are too few for a sphere, so a single point at the centre is drawn; radius 0
  // below ends the same way.
  Tokens single = Parse(Feedback([] { zqPaintSphere(0.25f, 0.5f, 0.0f, 0.5f, 3); }));
  EXPECT_EQ(single.points, 1);
  EXPECT_EQ(single.polygons, 0);
  ASSERT_EQ(single.vertices.size(), 1u);
  EXPECT_NEAR(single.vertices[0][0], 0.25f, 1e-5);
  EXPECT_NEAR(single.vertices[0][1], 0.5f, 1e-5);
  EXPECT_EQ(Parse(Feedback([] { zqPaintSphere(0, 0, 0, 0.0f, 16); })).points, 1);

  // A sphere of radius 0.5: every vertex on it, bands from pole to pole.
  Tokens sphere = Parse(Feedback([] { zqPaintSphere(0, 0, 0, -0.5f, -8); }));
  EXPECT_EQ(sphere.points, 0);
  EXPECT_GT(sphere.polygons, 0);
  float minY = 1, maxY = -1;
  for (const auto& v : sphere.vertices) {
    EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 0.25f, 1e-4);
    minY = std::min(minY, v[1]);
    maxY = std::max(maxY, v[1]);
  }
  // The poles lie on the y axis; reaching both ends shows that no band is missing at the top or
  // bottom.
  EXPECT_NEAR(minY, -0.5f, 1e-5);
  EXPECT_NEAR(maxY, 0.5f, 1e-5);

  Tokens ellipsoid = Parse(
      Feedback([] { zqPaintEllipsoid(DVector3(0.1f, 0, 0), DVector3(0.8f, 0.4f, 0.2f), 12); }));
  EXPECT_GT(ellipsoid.polygons, 0);
  for (const auto& v : ellipsoid.vertices) {
    // The second vector holds half axes: dividing by them has to bring each vertex onto the unit
    // sphere. The largest x is 0.1 + 0.8 = 0.9, still inside the clipping volume.
    const float x = (v[0] - 0.1f) / 0.8f, y = v[1] / 0.4f, z = v[2] / 0.2f;
    EXPECT_NEAR(x * x + y * y + z * z, 1.0f, 1e-3);
  }

  Tokens corners = Parse(
      Feedback([] { zqPaintBoxCorners(DVector3(0.1f, 0.2f, 0.0f), DVector3(0.3f, 0.2f, 0.5f)); }));
  EXPECT_EQ(corners.points, 8);
  for (const auto& v : corners.vertices) {
    // Sizes are measured from the centre to the side, so the corners are at x = 0.1 - 0.3 and 0.1
    // + 0.3.
    EXPECT_NEAR(std::abs(v[0] - 0.1f), 0.3f, 1e-5);
    EXPECT_NEAR(std::abs(v[1] - 0.2f), 0.2f, 1e-5);
    EXPECT_NEAR(std::abs(v[2]), 0.5f, 1e-5);
  }

  Tokens outline =
      Parse(Feedback([] { zqPaintBoxOutline(DVector3(0, 0, 0), DVector3(0.5f, 0.25f, 0.5f)); }));
  // Each of the 12 edges belongs to two faces and is therefore sent twice.
  EXPECT_EQ(outline.lines, 24);  // six closed loops of four edges

  Tokens box = Parse(Feedback([] { zqPaintBox(DVector3(0, 0, 0), DVector3(0.5f, 0.25f, 0.5f)); }));
  // At least one polygon a face; more are accepted, so a face may be split.
  EXPECT_GE(box.polygons, 6);
  for (const auto& v : box.vertices) {
    // A vertex lies on the surface if at least one coordinate equals the half size of its axis.
    const bool onFace = std::abs(std::abs(v[0]) - 0.5f) < 1e-5 ||
                        std::abs(std::abs(v[1]) - 0.25f) < 1e-5 ||
                        std::abs(std::abs(v[2]) - 0.5f) < 1e-5;
    EXPECT_TRUE(onFace);
  }
}

TEST_F(TextureGL, FadeOutEndsOnBlack) {
  context->Setup2D();
  glDrawBuffer(GL_BACK);
  // Starts from white, so black afterwards has to come from the fade.
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  zqFadeOut(10);  // one step: a single opaque black rectangle
  context->Select(nullptr, nullptr, 0);
  // Starts with a value other than 0, so a read that fails cannot pass for black.
  std::uint8_t p[4] = {1, 1, 1, 1};
  // The front buffer is what the window shows; (160, 120) is the centre of 320 x 240. The read
  // buffer goes back to GL_BACK afterwards.
  glReadBuffer(GL_FRONT);
  glReadPixels(160, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  glReadBuffer(GL_BACK);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 0);
  glDisable(GL_BLEND);
}

TEST_F(TextureGL, GlobalIsDestroyedByTheApplicationsCleanup) {
  // zqGetDGlobal registered itself in SetUp, unless an earlier test of the
  // same process made the global under another application: then one is
  // made now, under this one.
  if (app->GetCleanupCount() == 0) {
    zqDestroyDGlobal();
    global = zqGetDGlobal();
  }
  ASSERT_EQ(app->GetCleanupCount(), 1);
  // Marks this global with values a new one does not have, so the two can be told apart below.
  global->skin = 3;
  global->searchPath.Add("textures");
  // Cancelling the exit lets Exit() return to the test. The cleanups have run all the same, as the
  // count of 0 shows.
  app->SetExitProc([] { QCurrentApp()->CancelExit(); });
  app->Exit(0);
  EXPECT_EQ(app->GetCleanupCount(), 0);
  // The old global is gone and `global` dangles, so only `fresh` is used from here. Asking for the
  // global made a new one, which registered itself for cleanup again.
  DGlobal* fresh = zqGetDGlobal();
  EXPECT_EQ(fresh->skin, 0);
  EXPECT_EQ(fresh->searchPath.GetCount(), 0);
  EXPECT_EQ(app->GetCleanupCount(), 1);
}

}  // namespace
