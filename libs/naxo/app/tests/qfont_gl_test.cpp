// System fonts made in the shell's real OpenGL context: their metrics, their
// widths and the glyph lists each list type builds, drawn through the canvas
// and read back.
#include "naxo/app/qfont.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "naxo/app/qcanvas.h"
#include "platform/os/osfont.h"
#include "testsupport/appwindow.h"
#include "testsupport/warningcapture.h"

namespace {

// Window, pixel buffer and masks share this size, so an index of row * kWidth + col fits them all.
constexpr int kWidth = 160, kHeight = 64;

class QFontGL : public ::testing::Test {
 protected:
  void SetUp() override {
    // If no context can be opened, this fatal failure keeps the test body from running with a null
    // canvas. TearDown() still runs.
    ASSERT_NE(tsOpenShellContext(&app, "fonttest", kWidth, kHeight), nullptr);
    canvas = app->GetShell()->GetCanvas();
    // Read back from the back buffer, which is dependable offscreen.
    canvas->SetDoubleBuffer(1);
  }
  void TearDown() override { delete app; }

  // Red pixels (top-down rows) after drawing text at (x, y) on black.
  template <typename Text>
  std::vector<bool> Draw(QFont* font, const Text* text, int x = 10, int y = 10) {
    canvas->Select();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    canvas->Set2D();
    canvas->SetFont(font);
    canvas->SetColor(255, 0, 0, 255);
    canvas->Text(text, x, y);
    // Drawing has to be finished before the pixels are read back.
    glFinish();
    std::vector<GLubyte> rgba(kWidth * kHeight * 4);
    glReadBuffer(GL_BACK);
    // A row takes 160 * 4 = 640 bytes, a multiple of OpenGL's default row alignment of 4, so the
    // rows follow each other without padding.
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<bool> red(kWidth * kHeight);
    for (int row = 0; row < kHeight; row++)
      for (int col = 0; col < kWidth; col++) {
        // OpenGL delivers the bottom row first, so mask row 0 comes from buffer row 63.
        const GLubyte* p = &rgba[((kHeight - 1 - row) * kWidth + col) * 4];
        // Faint edge pixels with a red value of 128 or less are left out of the mask.
        red[row * kWidth + col] = p[0] > 128 && p[1] < 64;
      }
    return red;
  }
  static int Count(const std::vector<bool>& mask) {
    int n = 0;
    for (bool b : mask)
      n += b;
    return n;
  }

  // Stays null when opening fails, in which case the delete in TearDown() does nothing.
  QApp* app = nullptr;
  QCanvas* canvas = nullptr;
};

TEST_F(QFontGL, SystemFontsHaveTheRequestedCell) {
  // Among the weight indexes tried, only 2 leads to a bold font file, so a higher index does not
  // mean a heavier face.
  struct Case {
    const char* family;
    int size, weightIndex;
    bool bold;
  } cases[] = {{"ms sans serif", 10, 0, false}, {"courier", 8, 1, false}, {"Arial", 24, 2, true},
               {"Arial", 24, 3, false},         {"Arial", 24, 4, false},  {"Arial", 12, 9, false}};
  for (const Case& c : cases) {
    QFont font(c.family, c.size, 0, c.weightIndex);
    ASSERT_TRUE(font.Create()) << c.family;
    EXPECT_NE(font.GetListBase(), 0);
    // The requested size is the height of the whole cell, ascent and descent together, not that of
    // the capitals.
    EXPECT_EQ(font.GetHeight(), float(c.size));
    EXPECT_EQ(font.GetAscent() + font.GetDescent(), font.GetHeight());
    EXPECT_GT(font.GetAscent(), font.GetDescent());
    ASSERT_NE(font.GetSystemFont(), nullptr);
    const std::string file = osFontGetFile(font.GetSystemFont());
    EXPECT_EQ(file.find("Bold") != std::string::npos, c.bold) << c.family << " " << file;
    EXPECT_FALSE(font.IsTexFont());
  }
}

TEST_F(QFontGL, WidthsFollowTheABCRule) {
  struct Case {
    float a, b, c, width;
  } cases[] = {{-1, 7, 2, 9}, {0, 7, 0, 7}, {2, 7, 1, 9}, {-1, 7, -1, 7}};
  for (const Case& c : cases)
    EXPECT_EQ(QFont::WidthFromABC(c.a, c.b, c.c), c.width) << c.a << " " << c.b << " " << c.c;

  QFont font("ms sans serif", 10);
  ASSERT_TRUE(font.Create());
  EXPECT_LT(font.GetTextWidth("iii"), font.GetTextWidth("WWW"));
  EXPECT_GT(font.GetTextWidth("iii"), 0.0f);
  for (unsigned short code : {u'W', u'j', u' ', u'\u20AC'}) {
    OsFontABC abc;
    // The expected width is worked out from the system font's own measurements, independently of
    // what the font object has stored.
    ASSERT_TRUE(osFontGetABC(font.GetSystemFont(), code, &abc));
    EXPECT_FLOAT_EQ(font.GetCharWidth(code), QFont::WidthFromABC(abc.a, abc.b, abc.c)) << code;
  }
  // The 8-bit form reads Windows-1252: byte 128 measures as the Euro sign.
  EXPECT_FLOAT_EQ(font.GetCharWidth('\x80'),
                  font.GetCharWidth(static_cast<unsigned short>(0x20AC)));
  // A length of -1 measures the whole string, while the 2 further down stops after two characters.
  EXPECT_FLOAT_EQ(font.GetTextWidth("W\x80W", -1),
                  2 * font.GetCharWidth('W') + font.GetCharWidth('\x80'));
  EXPECT_FLOAT_EQ(font.GetTextWidth("WWW", 2), 2 * font.GetCharWidth('W'));
  EXPECT_FLOAT_EQ(font.GetTextWidth(u"WWW", 2), 2 * font.GetCharWidth('W'));
  EXPECT_EQ(font.GetTextWidth("WWW", 0), 0.0f);
  EXPECT_EQ(font.GetTextWidth(""), 0.0f);
  // The cast selects the 16-bit overload, since a bare null pointer would fit several.
  EXPECT_EQ(font.GetTextWidth(static_cast<const char16_t*>(nullptr)), 0.0f);
}

TEST_F(QFontGL, TextIsDrawnInsideItsCell) {
  QFont font("Arial", 24);
  ASSERT_TRUE(font.Create());
  const std::vector<bool> red = Draw(&font, "WWW", 10, 10);
  // Without a minimum amount of ink, the loop below would also pass on an empty picture.
  EXPECT_GT(Count(red), 60);
  const float width = font.GetTextWidth("WWW");
  for (int row = 0; row < kHeight; row++)
    for (int col = 0; col < kWidth; col++)
      if (red[row * kWidth + col]) {
        EXPECT_GE(col, 10);
        // One extra pixel is allowed on the right for the fractional part of the width and for
        // smoothed edges.
        EXPECT_LE(col, 10 + static_cast<int>(width) + 1);
        // Capitals stand on the baseline, within the ascent.
        EXPECT_GE(row, 10);
        EXPECT_LT(row, 10 + static_cast<int>(font.GetAscent()));
      }
  // The canvas origin moves the text.
  canvas->SetOrigin(20, 5);
  const std::vector<bool> moved = Draw(&font, "WWW", 10, 10);
  // The origin stays set on the canvas, so it goes back to zero before anything else is drawn.
  canvas->SetOrigin(0, 0);
  // Equal counts show that no part of the shifted text was cut off at the window's edge.
  EXPECT_EQ(Count(moved), Count(red));
  // A pixel at (col, row) must turn up at (col + 20, row + 5). The loops end 20 columns and 5 rows
  // early so that the shifted index stays inside the mask.
  for (int row = 0; row + 5 < kHeight; row++)
    for (int col = 0; col + 20 < kWidth; col++)
      EXPECT_EQ(red[row * kWidth + col], moved[(row + 5) * kWidth + col + 20]);
}

TEST_F(QFontGL, ListTypesBuildTheirCodeRanges) {
  QFont standard("Arial", 24);
  QFont currency("Arial", 24);
  // Each setter has to come before Create(), which builds the lists for the type set by then.
  currency.SetCurrency(true);
  QFont complete("Arial", 24);
  complete.SetComplete(true);
  QFont arabic("Arial", 24);
  arabic.SetArabic(true);
  for (QFont* f : {&standard, &currency, &complete, &arabic})
    ASSERT_TRUE(f->Create()) << f->GetListType();

  // This picture is the reference for the comparisons that follow: byte 0x80 of the standard font,
  // U+20AC of the complete one and code 1 of the currency font must all give the same pixels.
  const std::vector<bool> euro = Draw(&standard, "\x80");
  EXPECT_GT(Count(euro), 20);
  EXPECT_EQ(Draw(&complete, u"\u20AC"), euro);
  // The currency font holds U+20AB and U+20AC at lists 0 and 1.
  EXPECT_EQ(Draw(&currency, u"\u0001"), euro);
  // The 8-bit text must reach the same list as the 16-bit one.
  EXPECT_EQ(Draw(&currency, "\x01"), euro);
  // Codes past the currency font's two lists draw nothing.
  EXPECT_EQ(Count(Draw(&currency, "AB")), 0);
  EXPECT_EQ(Draw(&complete, u"W"), Draw(&standard, "W"));
  // The Arabic table's last block ends at offset 1934, inside its lists.
  EXPECT_TRUE(glIsList(static_cast<GLuint>(arabic.GetListBase()) + 1934));
  // OpenGL keeps an error until it is asked for, so this single check also covers the calls made
  // earlier in the test.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(QFontGL, AFontThatCannotBeMadeReportsFailure) {
  WarningCapture w;
  // At this size no font can be made. The object must then look as if Create() had never been
  // called: no lists, no system font and zero metrics.
  QFont huge("Arial", 5000);
  EXPECT_FALSE(huge.Create());
  EXPECT_EQ(w.Count("QFUC_GenDefaultList; can't create font Arial/5000"), 1) << w.All();
  EXPECT_EQ(huge.GetListBase(), 0);
  EXPECT_EQ(huge.GetSystemFont(), nullptr);
  EXPECT_EQ(huge.GetHeight(), 0.0f);
  EXPECT_EQ(huge.GetTextWidth("WWW"), 0.0f);
  // Drawing with the failed font is still permitted and leaves the canvas black.
  EXPECT_EQ(Count(Draw(&huge, "WWW")), 0);

  // Clearing the capture keeps the earlier warnings out of the next count.
  w.Clear();
  QFont complete("Arial", 5000);
  complete.SetComplete(true);
  EXPECT_FALSE(complete.Create());
  // The message names the generator for the list type, so it differs from the one above although
  // the cause is the same.
  EXPECT_EQ(w.Count("QFUC_GenCompleteList; can't create font Arial/5000"), 1) << w.All();

  w.Clear();
  QFont unknown("Arial", 12);
  // The three setters choose types 1 to 3 and switch back to 0, so 7 can be reached only through
  // this call. Create() must refuse it without leaving any lists behind.
  unknown.SetListType(7);
  EXPECT_FALSE(unknown.Create());
  EXPECT_EQ(w.Count("QFont:Create(): unknown fontType (7)"), 1) << w.All();
  EXPECT_EQ(unknown.GetListBase(), 0);
}

}  // namespace
