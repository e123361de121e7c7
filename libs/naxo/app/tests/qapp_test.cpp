/*
 * Checks that Create ends the process when no display can be opened and that mode and scaler start
 * from known values.
 */
#include "naxo/app/qapp.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "naxo/app/qappmode.h"
#include "naxo/app/qvirtualscreen.h"

namespace {

// Without a display the program must not carry on as if it had one.
TEST(QAppStartUp, NoDisplayEndsTheProcessWithAFailureCode) {
  // The variable changes only in the child that EXPECT_EXIT runs; if Create returned, exit(0)
  // would miss the expected code 1.
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        QApp app("startup", "Start-up test");
        app.Create();
        exit(0);
      },
      ::testing::ExitedWithCode(1), "Can't open X11 display \\(Start-up test\\)");
}

TEST(QAppStartUp, ModeAndScalerStartWithTheirDefaults) {
  const QAppMode mode;
  EXPECT_EQ(mode.flags, 0);
  EXPECT_EQ(mode.width, 640);
  EXPECT_EQ(mode.height, 480);
  EXPECT_EQ(mode.bits, 32);
  EXPECT_EQ(mode.stencilBits, 8);
  EXPECT_EQ(mode.alphaBits, 8);
  EXPECT_EQ(mode.depthBits, 24);
  EXPECT_EQ(mode.frequency, 60);
  EXPECT_FLOAT_EQ(mode.gamma, 1.0f);

  QVirtualScreen screen(800, 600);
  EXPECT_FLOAT_EQ(screen.ScaleX(100), 100);
  // 1024 / 800 and 768 / 600 are both 1.28, so 100 becomes 128.
  screen.SetReal(1024, 768, 1);
  EXPECT_FLOAT_EQ(screen.xScale, 1.28f);
  EXPECT_FLOAT_EQ(screen.yScale, 1.28f);
  EXPECT_FLOAT_EQ(screen.ScaleY(100), 128);
}

}  // namespace
