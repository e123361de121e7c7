// Glyph display lists in a real OpenGL context (SDL's offscreen driver):
// what they draw is read back.
#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include "platform/os/osfont.h"
#include "testsupport/glcontext.h"

namespace {

// Gives each test a 64 x 64 view and a font, and turns what a list draws into a mask that can be
// counted and compared.
class OsFontGL : public GLContextTest {
 protected:
  void SetUp() override {
    GLContextTest::SetUp();
    // A failed assertion in the base only leaves the base's SetUp, so it is tested here before GL
    // is used.
    if (HasFatalFailure()) return;
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel with y upwards, so raster position (8, 20) is column 8, row 20.
    glOrtho(0, 64, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    font = osFontCreate("Arial", 24, 0);
    ASSERT_NE(font, nullptr) << osFontError();
  }
  void TearDown() override {
    // Runs even after a failed SetUp, when font may still be null, and goes before the base's
    // TearDown.
    osFontDelete(font);
    GLContextTest::TearDown();
  }

  // The pixels the list draws at (8, 20), white on black, as a mask.
  std::vector<bool> Draw(GLuint list) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glRasterPos2i(8, 20);
    glCallList(list);
    std::vector<GLubyte> rgba(64 * 64 * 4);
    // Rows come bottom first, so index y * 64 + x counts y upwards as the projection does.
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<bool> mask(64 * 64);
    for (size_t i = 0; i < mask.size(); i++)
      mask[i] = rgba[i * 4] > 128;
    return mask;
  }
  static int Count(const std::vector<bool>& mask) {
    int n = 0;
    for (bool b : mask)
      n += b;
    return n;
  }

  OsFont* font = nullptr;
};

TEST_F(OsFontGL, ListsDrawTheGlyphOnTheBaselineAndMoveByTheAdvance) {
  const GLuint base = glGenLists(256);
  ASSERT_NE(base, 0u);
  ASSERT_TRUE(osFontMakeLists(font, 0, 256, base, true)) << osFontError();
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  const std::vector<bool> w = Draw(base + 'W');
  EXPECT_GT(Count(w), 20);
  // 'W' has no descender: nothing below the baseline row 20; its top stays
  // under the ascent.
  OsFontMetrics m;
  osFontGetMetrics(font, &m);
  int lowest = 64, highest = -1;
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++)
      if (w[y * 64 + x]) {
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
      }
  EXPECT_EQ(lowest, 20);
  EXPECT_LT(highest, 20 + m.ascent);
  EXPECT_EQ(Count(Draw(base + ' ')), 0);

  // a + b + c is the full advance of the glyph; calling the list must move the raster position by
  // exactly that and leave y alone.
  OsFontABC abc;
  ASSERT_TRUE(osFontGetABC(font, 'W', &abc));
  glRasterPos2i(8, 20);
  glCallList(base + 'W');
  GLfloat position[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
  EXPECT_NEAR(position[0], 8 + abc.a + abc.b + abc.c, 1e-3);
  EXPECT_FLOAT_EQ(position[1], 20.0f);
  glDeleteLists(base, 256);
}

TEST_F(OsFontGL, Byte128DrawsTheEuroSign) {
  const GLuint eightBit = glGenLists(256);
  const GLuint euro = glGenLists(1);
  const GLuint c1 = glGenLists(1);
  ASSERT_TRUE(osFontMakeLists(font, 0, 256, eightBit, true));
  ASSERT_TRUE(osFontMakeLists(font, 0x20AC, 1, euro, false));
  // Codes 0x80 and 0x20AC are also built with the last argument false, so the comparisons below
  // show that this flag is what turns byte 128 into the euro sign.
  ASSERT_TRUE(osFontMakeLists(font, 0x80, 1, c1, false));  // a control code: the missing glyph
  const std::vector<bool> byte128 = Draw(eightBit + 0x80);
  // Checked first, since two blank masks would also compare equal.
  EXPECT_GT(Count(byte128), 20);
  EXPECT_EQ(byte128, Draw(euro));
  EXPECT_NE(byte128, Draw(c1));
  glDeleteLists(eightBit, 256);
  glDeleteLists(euro, 1);
  glDeleteLists(c1, 1);
}

}  // namespace
