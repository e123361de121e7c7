// The splash and the image screen on a real window (SDL offscreen): the splash's fade, its
// picture over the frame and its end; the image screen at once and fading in from black.
// Pictures are written by ImageMagick.
#include "sim/present/rsplash.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

#include "naxo/app/qapp.h"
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
