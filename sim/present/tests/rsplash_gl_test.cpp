// The splash and the image screen on a real window (SDL offscreen): the splash's fade, its
// picture over the frame and its end; the image screen at once and fading in from black.
// Pictures are written by ImageMagick; the shipped splash is read the right way up.
#include "sim/present/rsplash.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <thread>

#include "naxo/app/qapp.h"
#include "naxo/app/qimage.h"
#include "sim/race/tv.h"
#include "testsupport/appwindow.h"
#include "testsupport/command.h"
#include "testsupport/readback.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

constexpr int kSize = 64;

TEST(SplashAlpha, FullThenALinearFadeThenOver) {
  struct Case {
    int t, show, fade, alpha;
  } cases[] = {
      {0, 2000, 1000, 255},    {2000, 2000, 1000, 255}, {2500, 2000, 1000, 128},
      {2999, 2000, 1000, 1},   {3000, 2000, 1000, 0},   {3001, 2000, 1000, -1},
      {1500, 1500, 0, 255},    {1501, 1500, 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tvSplashAlpha(c.t, c.show, c.fade), c.alpha) << c.t << " " << c.show << " " << c.fade;
}

// The shipped splash is a car on a white panel: the panel above, the red body below it and the
// black wheels under the body. Read upside down, the body and wheels would be panel.
TEST(ShippedSplash, TheCarStandsInTheLowerHalf) {
  QImage image(TOVIK_SOURCE_DIR "/data/images/splash.tga");
  ASSERT_TRUE(image.IsRead());
  ASSERT_EQ(image.GetWidth(), 128);
  ASSERT_EQ(image.GetHeight(), 128);
  // Rows count from the bottom in the loaded picture; y here counts from the top.
  auto rgba = [&](int x, int y) {
    const std::uint8_t* p = image.GetPixelAddress(x, image.GetHeight() - 1 - y);
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(rgba(64, 30), (std::array<int, 4>{0xff, 0xff, 0xff, 0xd0}));  // panel
  EXPECT_EQ(rgba(64, 80), (std::array<int, 4>{0xd0, 0x40, 0x20, 0xff}));  // body
  EXPECT_EQ(rgba(36, 100), (std::array<int, 4>{0, 0, 0, 0xff}));          // front wheel
}

class Screens : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "splashtest", kSize, kSize), nullptr);
    tvSetScreenSize(kSize, kSize);
    tsRunCommand("convert -size 32x32 xc:'#00ff00' -depth 8 TGA:green.tga");
    tsRunCommand("convert -size 80x60 xc:'#ff0000' -quality 95 red.jpg");
  }
  void TearDown() override {
    tvSplashFree();
    tvResetScreenScale();
    delete app;
  }
  std::array<int, 3> Pixel(int x, int y) const { return tsBackRgb(x, y, kSize); }

  TempDir dir;
  QApp* app = nullptr;
};

TEST_F(Screens, TheSplashCoversTheMiddleUntilItsTimeIsOver) {
  ASSERT_TRUE(tvSplash("green.tga"));
  EXPECT_TRUE(tvSplashActive());
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  tvSplashPaint();
  // 128 x 128 of 800 x 600, centred: about 10 x 14 pixels in the middle.
  EXPECT_EQ(Pixel(kSize / 2, kSize / 2), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(Pixel(2, 2), (std::array<int, 3>{0, 0, 0}));
  // Shown for 0 ms with no fade: a frame a few milliseconds on frees it.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  tvSplashPaint();
  EXPECT_FALSE(tvSplashActive());
}

TEST_F(Screens, AMissingSplashImageShowsNothing) {
  WarningCapture capture(WarningCapture::MUTE_DEBUG);
  EXPECT_FALSE(tvSplash("missing.tga"));
  EXPECT_EQ(capture.Count("Can't load splash image (missing.tga)"), 1);
  EXPECT_FALSE(tvSplash(""));
  EXPECT_FALSE(tvSplashActive());
}

TEST_F(Screens, TheImageScreenFillsTheWindowAtOnceOrFadingIn) {
  EXPECT_FALSE(tvShowImage("missing.jpg", false, 0));
  ASSERT_TRUE(tvShowImage("red.jpg", false, 0));
  for (const auto& p : {Pixel(1, 1), Pixel(kSize / 2, kSize / 2), Pixel(kSize - 2, kSize - 2)}) {
    EXPECT_GT(p[0], 240);
    EXPECT_LT(p[1], 16);
  }
  // Fading in runs frame by frame and ends once the picture is whole.
  EXPECT_TRUE(tvShowImage("red.jpg", true, 50));
}

}  // namespace
