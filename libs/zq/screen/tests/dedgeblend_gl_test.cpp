// Edge blending: the blend curve, the strips measured across their width for
// both sides, the test pattern's bands, and the settings.
#include "zq/screen/dedgeblend.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/core/qinfo.h"
#include "testsupport/appwindow.h"
#include "testsupport/tempdir.h"
#include "zq/texture/dtexture.h"

namespace {

// Gives each test a 64 x 64 window with a current GL context. Any GL error a test leaves behind
// makes it fail in TearDown; the check stands before the delete because glGetError needs the
// context.
class EdgeBlendGL : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(tsOpenShellContext(&app, "edgetest", 64, 64), nullptr); }
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    delete app;
  }
  // Alpha of the texture's texels along row y.
  static std::vector<int> Row(DTexture* t, int y) {
    const int w = t->GetWidth(), h = t->GetHeight();
    // glGetTexImage writes the whole of level 0, so the buffer holds w x h texels of 4 bytes even
    // though one row is wanted. Rows of 4-byte texels need no padding under GL's default pack
    // alignment, which lets the index below use y * w + x.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    t->Select();
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    std::vector<int> out;
    for (int x = 0; x < w; x++)
      out.push_back(px[(static_cast<size_t>(y) * w + x) * 4 + 3]);
    return out;
  }
  QApp* app = nullptr;
};

TEST(EdgeBlendCurve, IsDarkAtTheEdgeAndFallsAcrossTheBand) {
  // The expected values fit 1 - ((2t)^p / 2)^(1/gamma) in the first half of the band: t 0.25 with
  // p 2 gives 1 - 0.25 / 2 = 0.875, and t 0.5 with p 1 and gamma 2 gives 1 - sqrt(0.5).
  const struct {
    float t, p, gamma, want;
  } cases[] = {{0, 2, 1, 1}, {0.5f, 2, 1, 0.5f}, {1, 2, 1, 0}, {0.25f, 2, 1, 0.875f},
               {0.5f, 1, 2, 1 - std::sqrt(0.5f)}};
  for (const auto& c : cases)
    EXPECT_NEAR(zqEdgeBlendCurve(c.t, c.p, c.gamma), c.want, 1e-5f) << c.t << " " << c.p;
}

TEST_F(EdgeBlendGL, StripsFadeFromTheOuterEdgeOnBothSides) {
  TempDir dir;
  TempDir::WriteFile("e.ini", "e\n{\nenable=1\nsides=3\np=2\ngamma=1\n}\n");
  QInfo ini("e.ini");
  DEdgeBlend blend;
  blend.LoadSettings(&ini, "e");
  ASSERT_NE(blend.GetTexture(0), nullptr);
  ASSERT_NE(blend.GetTexture(1), nullptr);
  EXPECT_EQ(blend.GetTexture(4), nullptr);
  const std::vector<int> left = Row(blend.GetTexture(0), 100), right = Row(blend.GetTexture(1), 100);
  ASSERT_EQ(left.size(), 256u);
  for (int x : {0, 64, 128, 192, 255}) {
    // The texel's position is x / 256, so the last texel stands at 0.996 and not at 1. The cast
    // truncates: x 128 gives 255 x 0.5 = 127.5, stored as 127.
    EXPECT_EQ(left[static_cast<size_t>(x)],
              static_cast<int>(255 * zqEdgeBlendCurve(x / 256.0f, 2, 1)))
        << x;
    EXPECT_EQ(right[static_cast<size_t>(255 - x)], left[static_cast<size_t>(x)]) << x;
  }
  EXPECT_EQ(left[0], 255);
  EXPECT_TRUE(std::is_sorted(left.rbegin(), left.rend()));  // darkest at the outer edge
  // The test pattern: odd bands opaque in the edge band, the middle at its alpha.
  blend.testAlpha = 100;
  blend.EnableTestPattern();
  ASSERT_NE(blend.GetTexture(4), nullptr);
  // Rows are read back from the bottom while the bands are counted from the top, hence 511 - y: y
  // 40 is row 471.
  const std::vector<int> band1 = Row(blend.GetTexture(4), 511 - 40);  // y 40 from the top: band 1
  EXPECT_EQ(band1[10], 255);
  EXPECT_EQ(band1[500], 100);
  EXPECT_EQ(band1[512], 255);  // a grid column
  const std::vector<int> band0 = Row(blend.GetTexture(4), 511 - 10);
  EXPECT_EQ(band0[10], 0);
}

TEST_F(EdgeBlendGL, SettingsDefaultsAndSaving) {
  TempDir dir;
  TempDir::WriteFile("e.ini", "e\n{\nsides=1\n}\n");
  QInfo ini("e.ini");
  DEdgeBlend blend;
  blend.LoadSettings(&ini, "e");
  EXPECT_FALSE(blend.IsEnabled());
  EXPECT_EQ(blend.GetTexture(0), nullptr);  // disabled: nothing built
  EXPECT_FLOAT_EQ(blend.gamma, 1.8f);
  EXPECT_FLOAT_EQ(blend.width, 64.0f);
  EXPECT_EQ(blend.testAlpha, 128);
  blend.p = 3.5f;
  blend.SaveSettings(&ini, "e");
  // The fallback of 0 differs from both expected values, so a key that was not written would show.
  // Gamma was absent from the file, which proves that saving also writes settings still at their
  // default.
  EXPECT_FLOAT_EQ(ini.GetFloat("e.p", 0), 3.5f);
  EXPECT_FLOAT_EQ(ini.GetFloat("e.gamma", 0), 1.8f);
}

}  // namespace
