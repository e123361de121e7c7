/*
 * Checks how multi-line text is split, placed and limited, without a window. TextML() takes its
 * metrics from a font whose hooks return fixed sizes, and hands each line to the virtual Text(),
 * which a canvas subclass records instead of drawing. The expected positions can therefore be
 * worked out by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "naxo/app/qcanvas.h"
#include "naxo/app/qfont.h"
#include "testsupport/warningcapture.h"

namespace {

struct Drawn {
  std::string text;
  int x, y;
};

// Records what reaches the virtual text slot, which multi-line text draws
// through.
class RecordingCanvas : public QCanvas {
 public:
  RecordingCanvas() : QCanvas(static_cast<QDrawable*>(nullptr)) {}
  void Text(const char* text, int x, int y, int len) override {
    // A negative len means the whole zero-terminated string; otherwise only len bytes belong to
    // the line. The copy keeps the record valid after the caller's buffer changes.
    drawn.push_back(
        {len < 0 ? std::string(text) : std::string(text, static_cast<size_t>(len)), x, y});
  }
  std::vector<Drawn> drawn;
};

// A texture font of line height 10 whose characters are 6 wide.
class FixedFont : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = QGetTexFontHooks();
    QTexFontHooks h;
    // Only the address serves, as a non-null font handle; none of these hooks looks behind it.
    // Being static, it can be used in a lambda without a capture.
    static int token;
    h.load = [](const char*) { return reinterpret_cast<DTexFont*>(&token); };
    h.destroy = [](DTexFont*) {};
    h.height = [](const DTexFont*) { return 10.0f; };
    h.width = [](const DTexFont*, const char* t, int n) {
      int k = 0;
      while ((n < 0 || k < n) && t[k])
        k++;
      return 6.0f * static_cast<float>(k);
    };
    h.widthW = [](const DTexFont*, const char16_t*, int) { return 6.0f; };
    h.isWide = [](const DTexFont*) { return false; };
    QSetTexFontHooks(h);
    font = new QFont("fixed");
    ASSERT_TRUE(font->Create());
    canvas.SetFont(font);
  }
  void TearDown() override {
    // The font goes first, while the no-op destroy hook is still installed; the saved hooks must
    // not be handed the fake handle.
    delete font;
    QSetTexFontHooks(saved);
  }

  QTexFontHooks saved;
  QFont* font = nullptr;
  RecordingCanvas canvas;
};

TEST_F(FixedFont, TextMLCentresLinesAndTheBlock) {
  const QRect box(0, 0, 100, 50);
  canvas.TextML("ab\ncdef", &box, 3);
  ASSERT_EQ(canvas.drawn.size(), 2u);
  EXPECT_EQ(canvas.drawn[0].text, "ab");
  EXPECT_EQ(canvas.drawn[0].x, 44);  // (100 - 12) / 2
  EXPECT_EQ(canvas.drawn[0].y, 15);  // (50 - 2 x 10) / 2
  EXPECT_EQ(canvas.drawn[1].text, "cdef");
  // "cdef" is 4 x 6 = 24 wide, so (100 - 24) / 2; its y is one line height below the first.
  EXPECT_EQ(canvas.drawn[1].x, 38);
  EXPECT_EQ(canvas.drawn[1].y, 25);
  canvas.drawn.clear();
  const QRect at(7, 9, 100, 50);
  canvas.TextML("x", &at, 0);
  ASSERT_EQ(canvas.drawn.size(), 1u);
  EXPECT_EQ(canvas.drawn[0].x, 7);
  EXPECT_EQ(canvas.drawn[0].y, 9);
}

TEST_F(FixedFont, TextMLLimits) {
  WarningCapture w;
  const QRect box(0, 0, 100, 50);
  // 1023 bytes fit the work buffer, 1024 do not.
  canvas.TextML(std::string(1023, 'a').c_str(), &box, 0);
  ASSERT_EQ(canvas.drawn.size(), 1u);
  EXPECT_EQ(canvas.drawn[0].text.size(), 1023u);
  EXPECT_EQ(w.Total(), 0);
  canvas.drawn.clear();
  canvas.TextML(std::string(1024, 'a').c_str(), &box, 0);
  // Text that is too long is dropped whole, not cut.
  EXPECT_TRUE(canvas.drawn.empty());
  EXPECT_EQ(w.Count("QCanvas::TextML(); text>temp buffer"), 1);

  // 31 lines: 29 are drawn, the last one in the 29th place.
  w.Clear();
  std::string text;
  for (int i = 0; i < 31; i++)
    text += (i ? "\n" : "") + std::string("line") + std::to_string(i);
  canvas.TextML(text.c_str(), &box, 0);
  ASSERT_EQ(canvas.drawn.size(), 29u);
  EXPECT_EQ(canvas.drawn[27].text, "line27");
  EXPECT_EQ(canvas.drawn[28].text, "line30");
  EXPECT_EQ(canvas.drawn[28].y, 280);
  EXPECT_EQ(w.Count("QCanvas::TextML() max #lines reached (10)"), 2);
}

TEST(QCanvas, TextWithoutAFontReportsOncePerCall) {
  WarningCapture w;
  QCanvas canvas(static_cast<QDrawable*>(nullptr));
  canvas.Text("abc", 0, 0);
  canvas.Text(u"abc", 0, 0);
  // The narrow and the wide call leave a single warning between them.
  EXPECT_EQ(w.Count("QCanvas:Text(); no font selected"), 1);
  EXPECT_EQ(w.Total(), 1);
}

}  // namespace
