#include "naxo/app/qcanvas.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "naxo/app/qblitqueue.h"
#include "naxo/app/qshell.h"
#include "testsupport/appwindow.h"
#include "testsupport/warningcapture.h"

namespace {

constexpr int kW = 64;
constexpr int kH = 48;

using Rgba = std::array<int, 4>;

// A shell of 64 x 48 whose canvas draws into the back buffer, read back here.
class CanvasGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "canvastest", kW, kH), nullptr);
    canvas = app->GetShell()->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    canvas->Select();
    Background(0, 0, 0, 0);
  }
  void TearDown() override { delete app; }

  void Background(int r, int g, int b, int a) {
    canvas->Select();
    glDisable(GL_BLEND);
    glClearColor(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                 static_cast<float>(b) / 255.0f, static_cast<float>(a) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The whole back buffer, rows from the top.
  std::vector<unsigned char> Frame() {
    glFinish();
    std::vector<unsigned char> pixels(static_cast<size_t>(kW * kH * 4));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<unsigned char> topDown(pixels.size());
    for (int y = 0; y < kH; y++)
      memcpy(&topDown[static_cast<size_t>(y * kW * 4)],
             &pixels[static_cast<size_t>((kH - 1 - y) * kW * 4)], static_cast<size_t>(kW * 4));
    return topDown;
  }
  Rgba Pixel(int x, int y) {
    const std::vector<unsigned char> f = Frame();
    const unsigned char* p = &f[static_cast<size_t>((y * kW + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
  }
  // The frame as text, one character per pixel: '.' for black, '#' else.
  std::string Lit() {
    const std::vector<unsigned char> f = Frame();
    std::string s;
    for (int y = 0; y < kH; y++) {
      for (int x = 0; x < kW; x++) {
        const unsigned char* p = &f[static_cast<size_t>((y * kW + x) * 4)];
        s += (p[0] | p[1] | p[2]) ? '#' : '.';
      }
      s += '\n';
    }
    return s;
  }
  // The map a set of rectangles would light.
  static std::string Expected(const std::vector<QRect>& rects) {
    std::string s;
    for (int y = 0; y < kH; y++) {
      for (int x = 0; x < kW; x++) {
        bool in = false;
        for (const QRect& r : rects)
          in = in || r.Contains(x, y);
        s += in ? '#' : '.';
      }
      s += '\n';
    }
    return s;
  }

  QApp* app = nullptr;
  QCanvas* canvas = nullptr;
};

TEST_F(CanvasGL, RectfillOfOnePixelHitsExactlyThatPixel) {
  canvas->SetColor(QCanvas::PX_WHITE);
  canvas->Rectfill(5, 7, 1, 1);
  EXPECT_EQ(Lit(), Expected({QRect(5, 7, 1, 1)}));
  // The origin moves it; a larger fill covers exactly its rectangle.
  Background(0, 0, 0, 0);
  canvas->SetOrigin(10, 3);
  canvas->Rectfill(2, 4, 7, 5);
  EXPECT_EQ(Lit(), Expected({QRect(12, 7, 7, 5)}));
}

TEST_F(CanvasGL, FillsAreClippedToTheClipRectangleAndTheBottomEdge) {
  struct Case {
    QRect fill;
    bool clipped;
    QRect lit;  // empty: nothing drawn
  } cases[] = {
      {{12, 12, 10, 10}, true, {12, 12, 8, 8}},  // right and bottom cut at 20
      {{4, 6, 10, 10}, true, {10, 10, 4, 6}},    // left and top cut at 10
      {{2, 2, 8, 30}, true, {}},                 // ends on the clip's left edge: width 0
      {{21, 12, 4, 4}, true, {}},                // wholly right of the clip
      {{30, 40, 5, 20}, false, {30, 40, 5, 8}},  // past the drawable's bottom edge
      {{3, -5, 4, 8}, false, {3, 0, 4, 3}},      // above the top: GL clips it
  };
  for (const Case& c : cases) {
    Background(0, 0, 0, 0);
    canvas->SetClipRect(10, 10, 10, 10);
    if (c.clipped)
      canvas->SetFlags(QCanvas::CLIP);
    else
      canvas->ClearFlags(QCanvas::CLIP);
    canvas->SetColor(QCanvas::PX_WHITE);
    canvas->Rectfill(&c.fill);
    std::vector<QRect> lit;
    if (!c.lit.IsEmpty()) lit.push_back(c.lit);
    EXPECT_EQ(Lit(), Expected(lit)) << c.fill.x << "," << c.fill.y;
  }
}

TEST_F(CanvasGL, OutlineAndInlineLeaveTheirCornersUntouched) {
  // D 70, M 164, H 252 (raised) or 124 (sunken), '.' the blue background.
  const char* outline =
      ".DDDDDD."
      "DMMMMMMD"
      "DMHHHHMD"
      "DMHHHHMD"
      "DMHH..MD"
      "DM....MD"
      "DMMMMMMD"
      ".DDDDDD.";
  const char* inlined =
      "DDDDDDD."
      "DMMMMMMD"
      "DMHHHHMD"
      "DMHHHHMD"
      "DMHH..MD"
      "DM....MD"
      "DMMMMMMD"
      "DDDDDDD.";
  struct Case {
    bool raised;
    const char* map;
    int highlight;
  } cases[] = {{true, outline, 252}, {false, inlined, 124}};
  for (const Case& c : cases) {
    Background(0, 0, 255, 255);
    if (c.raised)
      canvas->Outline(20, 10, 8, 8);
    else
      canvas->Inline(20, 10, 8, 8);
    for (int y = 0; y < 8; y++) {
      for (int x = 0; x < 8; x++) {
        const char want = c.map[y * 8 + x];
        const Rgba p = Pixel(20 + x, 10 + y);
        const Rgba expect = want == 'D'   ? Rgba{70, 70, 70, 255}
                            : want == 'M' ? Rgba{164, 164, 164, 255}
                            : want == 'H' ? Rgba{c.highlight, c.highlight, c.highlight, 255}
                                          : Rgba{0, 0, 255, 255};
        EXPECT_EQ(p, expect) << (c.raised ? "outline" : "inline") << " at " << x << "," << y;
      }
    }
    // The last colour stays current.
    EXPECT_EQ(canvas->GetColor().GetRGBA() >> 8, static_cast<unsigned>(c.highlight) * 0x10101u);
  }
}

TEST_F(CanvasGL, LinesLandOnTheRowsAndColumnsTheyName) {
  canvas->SetColor(QCanvas::PX_WHITE);
  canvas->Line(2, 3, 9, 3);
  canvas->Line(30, 10, 30, 20);
  const std::string lit = Lit();
  for (int y = 0; y < kH; y++) {
    for (int x = 0; x < kW; x++) {
      const bool on = lit[static_cast<size_t>(y * (kW + 1) + x)] == '#';
      const bool horizontal = y == 3 && x >= 2 && x <= 9;
      const bool vertical = x == 30 && y >= 10 && y <= 20;
      if (!horizontal && !vertical) {
        EXPECT_FALSE(on) << x << "," << y;
      }
    }
  }
  for (int x = 2; x < 9; x++)
    EXPECT_EQ(lit[static_cast<size_t>(3 * (kW + 1) + x)], '#') << x;
  for (int y = 10; y < 20; y++)
    EXPECT_EQ(lit[static_cast<size_t>(y * (kW + 1) + 30)], '#') << y;
}

TEST_F(CanvasGL, BlendModesOverAKnownBackground) {
  // Source (200, 100, 50, 128) over (100, 150, 200, 0); blend colour
  // (64, 128, 192) for mode 2.
  const double a = 128.0 / 255.0;
  struct Case {
    int mode;
    double r, g, b;
  } cases[] = {
      {0, 200, 100, 50},
      {1, 200 * a + 100 * (1 - a), 100 * a + 150 * (1 - a), 50 * a + 200 * (1 - a)},
      {2, 200 * (64 / 255.0) + 100 * (1 - 64 / 255.0),
       100 * (128 / 255.0) + 150 * (1 - 128 / 255.0), 50 * (192 / 255.0) + 200 * (1 - 192 / 255.0)},
      {3, 200 + 100 * (1 - a), 100 + 150 * (1 - a), 50 + 200 * (1 - a)},
      // Saturate: min(source alpha, 1 - destination alpha) = source alpha here.
      {4, 200 * a + 100, 100 * a + 150, 50 * a + 200},
  };
  const QColor constant(64, 128, 192, 255);
  for (const Case& c : cases) {
    Background(100, 150, 200, 0);
    canvas->SetBlendMode(c.mode, &constant);
    canvas->SetColor(200, 100, 50, 128);
    canvas->Rectfill(4, 4, 6, 6);
    const Rgba p = Pixel(6, 6);
    EXPECT_NEAR(p[0], std::min(255.0, c.r), 2) << "mode " << c.mode;
    EXPECT_NEAR(p[1], std::min(255.0, c.g), 2) << "mode " << c.mode;
    EXPECT_NEAR(p[2], std::min(255.0, c.b), 2) << "mode " << c.mode;
  }
}

TEST_F(CanvasGL, ColourPresetsAndTheUnknownOne) {
  WarningCapture w;
  canvas->SetColor(QCanvas::PX_FACE);
  EXPECT_EQ(canvas->GetColor().GetRGBA(), 0xD4D0C8FFu);
  canvas->SetColor(6);
  EXPECT_EQ(w.Count("QCanvas::SetColor(6) unknown PX_xxx"), 1);
  EXPECT_EQ(canvas->GetColor().GetRGBA(), 0x00FF00FFu);
}

// A 32-bit bitmap whose pixel (x, y) from the top is (x, y, 7, 255).
QBitMap* Gradient(int w, int h) {
  auto* bm = new QBitMap(32, w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      bm->SetColorAt(x, y, QColor(x, y, 7, 255));
  return bm;
}

TEST_F(CanvasGL, DrawPixelsCopiesTheRegionTopDown) {
  std::unique_ptr<QBitMap> bm(Gradient(16, 12));
  canvas->DrawPixels(bm.get(), 10, 5, 4, 3, 2, 6);
  EXPECT_EQ(Pixel(10, 5), (Rgba{2, 6, 7, 255}));
  EXPECT_EQ(Pixel(13, 7), (Rgba{5, 8, 7, 255}));
  EXPECT_EQ(Pixel(14, 5), (Rgba{0, 0, 0, 0}));
  // -1 sizes and offsets: the whole bitmap from its corner.
  Background(0, 0, 0, 0);
  canvas->DrawPixels(bm.get(), 0, 0);
  EXPECT_EQ(Pixel(15, 11), (Rgba{15, 11, 7, 255}));
  EXPECT_EQ(Pixel(16, 11), (Rgba{0, 0, 0, 0}));
  // A destination left of and above the drawable keeps the pixels' places.
  Background(0, 0, 0, 0);
  canvas->DrawPixels(bm.get(), -3, -2, 8, 8, 0, 0);
  EXPECT_EQ(Pixel(0, 0), (Rgba{3, 2, 7, 255}));
  EXPECT_EQ(Pixel(4, 5), (Rgba{7, 7, 7, 255}));
}

// Transfers that reach past a bitmap or the frame buffer: only the shared
// part moves (run under AddressSanitizer, any read or write past either
// buffer fails the test).
TEST_F(CanvasGL, TransfersAreClippedToBothBitmapsAndTheFrameBuffer) {
  std::unique_ptr<QBitMap> bm(Gradient(8, 8));
  struct Draw {
    int dx, dy, w, h, sx, sy;
    QRect lit;
  } draws[] = {
      {0, 0, 20, 20, 0, 0, {0, 0, 8, 8}},    // larger than the bitmap
      {5, 5, 8, 8, 6, 6, {5, 5, 2, 2}},      // source past its corner
      {60, 44, 8, 8, 0, 0, {60, 44, 4, 4}},  // past the frame buffer's corner
      {0, 0, 4, 4, -3, 0, {3, 0, 1, 4}},     // a negative source column: column 0 lands at 3
      {0, 0, 4, 4, 9, 0, {}},                // wholly outside the bitmap
  };
  for (const Draw& d : draws) {
    Background(0, 0, 0, 0);
    canvas->DrawPixels(bm.get(), d.dx, d.dy, d.w, d.h, d.sx, d.sy);
    std::vector<QRect> lit;
    if (!d.lit.IsEmpty()) lit.push_back(d.lit);
    EXPECT_EQ(Lit(), Expected(lit)) << d.dx << "," << d.dy << " from " << d.sx << "," << d.sy;
  }
  canvas->DrawPixels(bm.get(), 5, 5, 8, 8, 6, 6);
  EXPECT_EQ(Pixel(6, 6), (Rgba{7, 7, 7, 255}));

  // Reading back: the frame buffer region and the bitmap place are both cut.
  Background(0, 0, 0, 0);
  canvas->SetColor(255, 0, 0, 255);
  canvas->Rectfill(0, 0, kW, kH);
  QBitMap small(32, 6, 6);
  canvas->ReadPixels(&small, 60, 44, 10, 10, 3, 3);  // 4 x 4 left, 3 x 3 fit
  small.SetColorAt(5, 5, QColor(0, 0, 0, 0));
  canvas->ReadPixels(&small, -5, -5, 6, 6, 0, 0);  // frame (0, 0) to bitmap (5, 5) only
  QColor c;
  for (int y = 0; y < 6; y++) {
    for (int x = 0; x < 6; x++) {
      small.GetColorAt(x, y, &c);
      EXPECT_EQ(c.GetRGBA(), x >= 3 && y >= 3 ? 0xFF0000FFu : 0u) << x << "," << y;
    }
  }

  // Copies inside the frame buffer.
  Background(0, 0, 0, 0);
  canvas->SetColor(QCanvas::PX_WHITE);
  canvas->Rectfill(0, 0, 4, 4);
  canvas->CopyPixels(0, 0, 4, 4, 62, 46);    // only 2 x 2 fit
  canvas->CopyPixels(-2, -2, 4, 4, 20, 20);  // the source's own 2 x 2 corner
  EXPECT_EQ(Lit(), Expected({QRect(0, 0, 4, 4), QRect(62, 46, 2, 2), QRect(22, 22, 2, 2)}));

  // Into another bitmap: cut at its edges.
  QBitMap target(32, 5, 5);
  canvas->UseOtherDrawable(&target);
  canvas->DrawPixels(bm.get(), 3, 3, 8, 8, 0, 0);
  canvas->UseGL();
  target.GetColorAt(4, 4, &c);
  EXPECT_EQ(c.GetRGBA(), QColor(1, 1, 7, 255).GetRGBA());
  target.GetColorAt(2, 2, &c);
  EXPECT_EQ(c.GetRGBA(), 0u);
}

TEST_F(CanvasGL, ReadPixelsAtAnOffsetFollowsTheOrigin) {
  canvas->SetColor(10, 20, 30, 255);
  canvas->Rectfill(12, 8, 3, 2);
  QBitMap bm(32, 10, 10);
  canvas->SetOrigin(2, 1);
  // Frame buffer (12, 8) .. (14, 9) lands at bitmap (5, 4) .. (7, 5).
  canvas->ReadPixels(&bm, 10, 7, 3, 2, 3, 3);
  QColor c;
  for (int y = 0; y < 10; y++) {
    for (int x = 0; x < 10; x++) {
      bm.GetColorAt(x, y, &c);
      const bool inside = x >= 5 && x < 8 && y >= 4 && y < 6;
      EXPECT_EQ(c.GetRGBA(), inside ? 0x0A141EFFu : 0u) << x << "," << y;
    }
  }
}

TEST_F(CanvasGL, SetAlphaWritesOnlyTheRegionOfACanvasSizedBitmap) {
  QBitMap bm(32, kW, kH);
  canvas->SetAlpha(128, 2, 3, 4, 5, &bm);
  canvas->SetAlpha(9, kW - 2, kH - 2, 10, 10, &bm);  // cut at the corner
  QColor c;
  for (int y = 0; y < kH; y++) {
    for (int x = 0; x < kW; x++) {
      bm.GetColorAt(x, y, &c);
      const bool region = x >= 2 && x < 6 && y >= 3 && y < 8;
      const bool corner = x >= kW - 2 && y >= kH - 2;
      ASSERT_EQ(c.GetRGBA(), region ? 128u : corner ? 9u : 0u) << x << "," << y;
    }
  }
  WarningCapture w;
  QBitMap other(32, 8, 8);
  canvas->SetAlpha(77, 0, 0, 8, 8, &other);
  other.GetColorAt(0, 0, &c);
  EXPECT_EQ(c.GetRGBA(), 0u);
  EXPECT_EQ(w.Count("is not the canvas size"), 1);
}

TEST_F(CanvasGL, TheFiveHundredAndFirstQueuedBlitDrawsTheFirstFiveHundred) {
  WarningCapture w;
  std::unique_ptr<QBitMap> dot(Gradient(1, 1));
  dot->SetColorAt(0, 0, QColor(255, 255, 255, 255));
  canvas->SetFlags(QCanvas::QUEUE_BLITS);
  for (int i = 0; i < 500; i++)
    canvas->DrawPixels(dot.get(), i % kW, i / kW);
  QBlitQueue* q = canvas->GetBlitQueue();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->GetCount(), 500);
  EXPECT_EQ(Lit(), Expected({}));
  canvas->DrawPixels(dot.get(), 0, 40);
  EXPECT_EQ(w.Count("QBlitQueue: overflow; executing current list"), 1);
  EXPECT_EQ(q->GetCount(), 1);
  std::vector<QRect> first;
  for (int i = 0; i < 500; i++)
    first.emplace_back(i % kW, i / kW, 1, 1);
  EXPECT_EQ(Lit(), Expected(first));
  canvas->FlushBlits();
  canvas->ClearFlags(QCanvas::QUEUE_BLITS);
  first.emplace_back(0, 40, 1, 1);
  EXPECT_EQ(Lit(), Expected(first));
  EXPECT_EQ(q->GetCount(), 0);
}

TEST_F(CanvasGL, AQueuedBitmapDeletedBeforeTheFlushIsSkipped) {
  auto* gone = Gradient(4, 4);
  std::unique_ptr<QBitMap> kept(Gradient(4, 4));
  kept->SetColorAt(0, 0, QColor(255, 255, 255, 255));
  canvas->SetFlags(QCanvas::QUEUE_BLITS);
  canvas->DrawPixels(gone, 0, 0);
  canvas->DrawPixels(kept.get(), 10, 0, 1, 1);
  canvas->DrawPixels(gone, 20, 0);
  delete gone;
  QBlitQueue* q = canvas->GetBlitQueue();
  ASSERT_EQ(q->GetCount(), 3);
  EXPECT_TRUE(q->GetEntry(0)->flags & QBlitEntry::SKIP);
  EXPECT_EQ(q->GetEntry(0)->bitmap, nullptr);
  EXPECT_FALSE(q->GetEntry(1)->flags & QBlitEntry::SKIP);
  EXPECT_EQ(q->PixelCount(), 1);
  canvas->FlushBlits();
  EXPECT_EQ(Lit(), Expected({QRect(10, 0, 1, 1)}));
  // A bitmap that outlives the queue's canvas is left alone.
  std::unique_ptr<QBitMap> late(Gradient(2, 2));
  canvas->DrawPixels(late.get(), 0, 0);
  delete app;
  app = nullptr;
  late.reset();
}

}  // namespace
