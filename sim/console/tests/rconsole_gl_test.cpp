// The console drawn on a real GL context: its box, its lines and the input cursor.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "naxo/app/qevent.h"
#include "sim/console/rconsole.h"
#include "sim/race/tv.h"
#include "testsupport/glcontext.h"
#include "testsupport/readback.h"
#include "zq/texture/dtexfont.h"

namespace {

class RConsoleGLTest : public GLContextTest {
 protected:
  void SetUp() override {
    GLContextTest::SetUp();
    // Virtual units are pixels; the 64-pixel window is the screen's bottom.
    tvSetScreenSize(800, 600);
  }
  void TearDown() override {
    tvResetScreenScale();
    GLContextTest::TearDown();
  }
  // The brightest red of a pixel row (counted from the top).
  static int Brightest(int row) {
    int best = 0;
    for (int x = 0; x < 64; x++)
      best = std::max(best, tsBackPixel(x, row, 64)[0]);
    return best;
  }
};

TEST_F(RConsoleGLTest, BoxTextAndCursorAreDrawn) {
  DTexFont font;
  ASSERT_TRUE(font.Load((std::string(TOVIK_SOURCE_DIR) + "/data/fonts/din14").c_str()));
  // Two lines: a box 40 pixels high whose top edge is 60 pixels above the bottom.
  RConsole c(QRect(0, 60, 480, 100), 2, 0, "", 0, 0, "", RConsole::ENABLED | RConsole::PAINT);
  c.SetFont(&font);
  c.Printf("WWWW\n");
  glViewport(0, 0, 64, 64);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  c.Paint();
  // Above the box: the clear colour; inside it, away from the text: the grey at its alpha.
  const int top = 64 - 60;
  EXPECT_EQ(tsBackPixel(30, 1, 64)[0], 0);
  EXPECT_EQ(tsBackPixel(30, top + 45, 64)[0], 0) << "below the box";
  const int fill = tsBackPixel(62, top + 3, 64)[0];
  EXPECT_NEAR(fill, 50 * 180 / 255, 3) << [] {
    std::string column;
    for (int row = 0; row < 64; row++)
      column += std::to_string(tsBackPixel(62, row, 64)[0]) + " ";
    return column;
  }();
  // The text is brighter than the box.
  int text = 0;
  for (int row = top; row < top + 40; row++)
    text = std::max(text, Brightest(row));
  EXPECT_GT(text, 150);

  // The input line gets its cursor outline in white.
  c.StartInput(0);
  glClear(GL_COLOR_BUFFER_BIT);
  c.Paint();
  int cursor = 0;
  for (int row = top; row < top + 40; row++)
    cursor = std::max(cursor, Brightest(row));
  EXPECT_GT(cursor, 200);
}

}  // namespace
