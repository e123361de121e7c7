// QWindow::PaintTexture draws through the texture hooks this library
// registers, so it is tried here, with real textures.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qwindow.h"
#include "testsupport/appwindow.h"
#include "testsupport/readback.h"
#include "testsupport/warningcapture.h"
#include "zq/texture/dbitmaptexture.h"

namespace {

constexpr int kW = 96;
constexpr int kH = 64;

using Rgb = std::array<int, 3>;

// SetUp fills texture with two cells of solid colour and the tests draw it through QWindow
// objects. TearDown destroys window before owner, because window was built on owner's pointer, and
// deletes the app last, since the GL context was opened with it.
class WindowTextureGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "wintex", kW, kH), nullptr);
    // Two 4 x 4 cells side by side: red (200, 40, 100) and green (20, 220, 60).
    QBitMap bm(32, 8, 4);
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 8; x++)
        bm.SetColorAt(x, y, x < 4 ? QColor(200, 40, 100, 255) : QColor(20, 220, 60, 255));
    texture = new DBitMapTexture();
    texture->DisableCompression();
    texture->SetBitMap(&bm);
    // Nearest filtering keeps the neighbouring cell's colour from blending into a 4 x 4 cell that
    // is stretched over a 20 x 20 window.
    texture->SetMinFilter(GL_NEAREST);
    texture->SetMagFilter(GL_NEAREST);
  }
  void TearDown() override {
    window.reset();
    owner.reset();
    ZQ_DETACH_TEXTURE(texture);
    delete app;
  }
  // Blending is switched off and the back buffer cleared to (0, 0, 200), the colour that the faded
  // cases mix with.
  void Background() {
    app->GetShell()->GetCanvas()->Select();
    glDisable(GL_BLEND);
    glClearColor(0, 0, 200.0f / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  static Rgb Pixel(int x, int y) { return tsBackRgb(x, y, kH); }
  // The margin of 2 per channel absorbs rounding in the blend and the truncation in the expected
  // values.
  static void ExpectNear(const Rgb& got, const Rgb& want, const char* what) {
    for (size_t i = 0; i < 3; i++)
      EXPECT_NEAR(got[i], want[i], 2) << what << " channel " << i;
  }

  QApp* app = nullptr;
  DBitMapTexture* texture = nullptr;
  std::unique_ptr<QWindow> owner;
  std::unique_ptr<QWindow> window;
};

TEST_F(WindowTextureGL, CellsAndTheFadedAlphaOfDisabledWindows) {
  owner = std::make_unique<QWindow>(app->GetShell(), 10, 10, 60, 40);
  owner->SetOwner(owner.get());
  ASSERT_TRUE(owner->Create());
  window = std::make_unique<QWindow>(owner.get(), 10, 10, 20, 20);
  ASSERT_TRUE(window->Create());
  const QRect grid(0, 0, 4, 4);
  window->SetTexture(texture, &grid);
  const Rgb red = {200, 40, 100}, green = {20, 220, 60}, blue = {0, 0, 200};
  // A disabled window is expected at 30 percent over the background: red (200, 40, 100) becomes
  // (60, 12, 170), and green (20, 220, 60) becomes (6, 66, 158).
  auto faded = [&](const Rgb& c) {
    return Rgb{static_cast<int>(c[0] * 0.3 + blue[0] * 0.7),
               static_cast<int>(c[1] * 0.3 + blue[1] * 0.7),
               static_cast<int>(c[2] * 0.3 + blue[2] * 0.7)};
  };
  struct Case {
    int cell;
    bool windowDisabled, ownerDisabled;
    Rgb expect;
  } cases[] = {
      {0, false, false, red},
      {1, false, false, green},
      {0, true, false, faded(red)},
      {1, false, true, faded(green)},
  };
  // Both windows are reused by all cases, so each flag is set or cleared explicitly; otherwise the
  // third case would carry its DISABLED flag into the fourth. The background is redrawn because a
  // faded cell mixes with whatever lies beneath it.
  for (const Case& c : cases) {
    Background();
    window->SetTextureCell(c.cell);
    if (c.windowDisabled)
      window->SetFlags(QWindow::DISABLED);
    else
      window->ClearFlags(QWindow::DISABLED);
    if (c.ownerDisabled)
      owner->SetFlags(QWindow::DISABLED);
    else
      owner->ClearFlags(QWindow::DISABLED);
    EXPECT_EQ(window->IsEnabled(), !c.windowDisabled && !c.ownerDisabled);
    window->PaintTexture();
    // The window covers (20, 20) .. (39, 39) on the shell.
    ExpectNear(Pixel(30, 30), c.expect, "centre");
    // The window starts at 10 + 10 = 20, so x = 19 is the last column outside it and must stay
    // blue.
    ExpectNear(Pixel(19, 30), blue, "left of the window");
  }
}

TEST_F(WindowTextureGL, NothingIsDrawnWithoutTextureOrGrid) {
  window = std::make_unique<QWindow>(app->GetShell(), 10, 10, 20, 20);
  ASSERT_TRUE(window->Create());
  WarningCapture w;
  Background();
  window->PaintTexture();
  // A grid of zero width takes the second refusal path: a texture is set, but no cell can be cut
  // from it. Each of the two paint calls must warn once and leave the background at (20, 20), a
  // pixel inside the window.
  const QRect noGrid(0, 0, 0, 4);
  window->SetTexture(texture, &noGrid);
  window->PaintTexture();
  EXPECT_EQ(w.Count("QWindow:PaintTexture(); no texture"), 1);
  EXPECT_EQ(w.Count("QWindow:PaintTexture(); texGrid.wid=0"), 1);
  EXPECT_EQ(Pixel(20, 20), (Rgb{0, 0, 200}));
}

}  // namespace
