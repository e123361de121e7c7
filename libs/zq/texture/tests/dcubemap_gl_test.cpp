// Cube maps against Mesa's OpenGL: faces loaded from pictures written by
// ImageMagick (data/make_cube_fixtures.sh) and the generated normalisation
// map, every face read back from GL.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "testsupport/appwindow.h"
#include "testsupport/tempdir.h"
#include "texturetesthelpers.h"
#include "zq/texture/dcubemap.h"

namespace {

using Rgb = std::array<int, 3>;

class CubeMapGL : public ::testing::Test {
 protected:
  void SetUp() override {
    QGLContext* context = tsOpenShellContext(&app, "cubemaptest", 64, 64);
    ASSERT_NE(context, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    delete app;
  }

  // Texel (x, y) of level 0 of one face of the bound cube map.
  static Rgb Texel(int face, int x, int y, int* size = nullptr) {
    GLint w = 0, h = 0;
    const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &h);
    if (size) *size = w;
    if (w <= 0 || h <= 0 || x >= w || y >= h) return {-1, -1, -1};
    std::vector<std::uint8_t> pixels(static_cast<size_t>(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(target, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    const std::uint8_t* p = pixels.data() + 3 * (static_cast<size_t>(y) * w + x);
    return {p[0], p[1], p[2]};
  }

  QApp* app = nullptr;
};

const std::string kSky = Fixture("cube/sky");

// Face order of the files: lt, rt, up, dn, fw, bw.
constexpr Rgb kFaceColour[6] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};

TEST(CubeMapNames, FaceSuffixes) {
  Messages messages;
  const char* want[] = {"lt", "rt", "up", "dn", "fw", "bw"};
  for (int face = 0; face < 6; face++)
    EXPECT_STREQ(DCubeMap::GetPostFix(face), want[face]);
  EXPECT_EQ(messages.Total(), 0);
  EXPECT_STREQ(DCubeMap::GetPostFix(6), "xx");
  EXPECT_STREQ(DCubeMap::GetPostFix(-1), "xx");
  EXPECT_EQ(messages.Count("DCubeMap:GetPostFix(6) out of range 0..5"), 1);
  EXPECT_EQ(messages.Count("DCubeMap:GetPostFix(-1) out of range 0..5"), 1);
}

TEST_F(CubeMapGL, SixFilesGoToTheirFaces) {
  Messages messages;
  DCubeMap cube;
  EXPECT_EQ(cube.GetRefCount(), 1);  // the maker's reference
  ASSERT_NE(cube.GetGLName(), 0u);
  EXPECT_EQ(cube.GetTarget(), GL_TEXTURE_CUBE_MAP);
  EXPECT_STREQ(cube.GetTypeName(), "cubemap");
  ASSERT_TRUE(cube.Load(kSky.c_str()));
  EXPECT_EQ(messages.Total(), 0) << messages.All();
  EXPECT_EQ(cube.GetWidth(), 8);
  EXPECT_EQ(cube.GetHeight(), 8);
  cube.Select();
  for (int face = 0; face < 6; face++) {
    int size = 0;
    EXPECT_EQ(Texel(face, 3, 5, &size), kFaceColour[face]) << "face " << face;
    EXPECT_EQ(size, 8);
  }
  GLint minFilter = 0, magFilter = 0, levels = 0;
  glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, &minFilter);
  glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, &magFilter);
  EXPECT_EQ(minFilter, GL_LINEAR);
  EXPECT_EQ(magFilter, GL_LINEAR);
  // Every face has its mipmaps down to 1 x 1.
  glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 3, GL_TEXTURE_WIDTH, &levels);
  EXPECT_EQ(levels, 1);
}

TEST_F(CubeMapGL, LoadStopsAtTheFirstMissingFace) {
  TempDir dir;
  // Every face but dn exists.
  for (const char* suffix : {"lt", "rt", "up", "fw", "bw"})
    std::filesystem::copy_file(kSky + "_" + suffix + ".tga", std::string("env_") + suffix + ".tga");
  Messages messages;
  DCubeMap cube;
  EXPECT_FALSE(cube.Load("env"));
  EXPECT_EQ(messages.Count("DCubeMap:LoadImage(env_dn.tga) failed to load image"), 1)
      << messages.All();
  EXPECT_EQ(messages.Count("DCubeMap"), 1) << messages.All();
  cube.Select();
  EXPECT_EQ(Texel(2, 0, 0), kFaceColour[2]);  // faces before the gap stay loaded
  int size = -1;
  Texel(4, 0, 0, &size);
  EXPECT_EQ(size, 0);  // fw exists but was never tried
}

TEST_F(CubeMapGL, DamagedOrNonSquarePictureIsAFailedLoad) {
  TempDir dir;
  WriteBytes("bad_lt.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0x7f, 0xff, 0x7f, 24, 0});
  Messages messages;
  DCubeMap cube;
  EXPECT_FALSE(cube.Load("bad"));
  EXPECT_EQ(messages.Count("DCubeMap:LoadImage(bad_lt.tga) failed to load image"), 1)
      << messages.All();
  EXPECT_FALSE(cube.LoadImage((kSky + "_lt.tga").c_str(), 6));
  // A face that is not square is refused before GL sees it.
  messages.Clear();
  EXPECT_FALSE(cube.Load(Fixture("cube/wide").c_str()));
  EXPECT_EQ(messages.Count("face is 8x4, cube-map faces must be square"), 1) << messages.All();
}

TEST_F(CubeMapGL, NormalizationMapPointsEachTexelAlongItsDirection) {
  DCubeMap cube;
  cube.CreateNormalizationMap();
  EXPECT_STREQ(cube.GetName(), "normalizeMap");
  EXPECT_EQ(cube.GetWidth(), 32);
  cube.Select();
  auto encode = [](float x, float y, float z) {
    const float len = std::sqrt(x * x + y * y + z * z);
    auto b = [](float c) { return static_cast<int>(255.0f * (0.5f * c + 0.5f)); };
    return Rgb{b(x / len), b(y / len), b(z / len)};
  };
  // Texel (15, 15) of +X stands for (16, 0.5, 0.5).
  EXPECT_EQ(Texel(0, 15, 15), encode(16, 0.5f, 0.5f));
  // Near the middle each face points along its own axis, in GL face order.
  const float axis[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int face = 0; face < 6; face++) {
    const Rgb got = Texel(face, 16, 16);
    const Rgb want = encode(axis[face][0], axis[face][1], axis[face][2]);
    for (int c = 0; c < 3; c++)
      EXPECT_NEAR(got[c], want[c], 8) << "face " << face << " channel " << c;
  }
  // The corner texel of +X leans towards -Y and -Z, the cube-map convention.
  const Rgb corner = Texel(0, 31, 31);
  EXPECT_LT(corner[1], 128);
  EXPECT_LT(corner[2], 128);
}

}  // namespace
