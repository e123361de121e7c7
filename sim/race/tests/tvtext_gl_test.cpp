// Outlined race text drawn into a real window and read back. The fixture
// font has one solid glyph 'A' (4 x 8 pixels, advance 6), so every pixel of
// the text, its outline and its shadow is known.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qrect.h"
#include "sim/race/rmanager.h"
#include "sim/race/tv.h"
#include "support/racefixture.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "zq/texture/dtexfont.h"

namespace {

using Rgba = std::array<int, 4>;

void WriteText(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs(text.c_str(), f);
  fclose(f);
}

// A 16 x 16 TGA (top row first) with an opaque 4 x 8 block at its top left.
void WriteSolidGlyphImage(const std::string& path) {
  std::vector<std::uint8_t> b(18 + 16 * 16 * 4, 0);
  b[2] = 2;
  b[12] = 16;
  b[14] = 16;
  b[16] = 32;
  b[17] = 0x28;
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 4; x++)
      b[18 + (y * 16 + x) * 4 + 3] = 255;
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(b.data(), 1, b.size(), f);
  fclose(f);
}

void WriteSolidFont(const char* name, int code) {
  char dtf[512];
  snprintf(dtf, sizeof(dtf),
           "general\n{\n  version=2\n  minchar=32\n  maxchar=400\n}\n"
           "chars\n{\n  char%d\n  {\n    x=0\n    y=0\n    wid=3\n    hgt=8\n    advance=6\n"
           "  }\n}\n",
           code);
  WriteText(std::string(name) + ".dtf", dtf);
  WriteSolidGlyphImage(std::string(name) + ".tga");
}

class TvTextGL : public ::testing::Test {
 protected:
  void SetUp() override {
    // Offscreen surfaces let the test read back the front buffer after a swap.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    app = new QApp("tvtexttest", "Race text test");
    QRect rect(0, 0, 320, 240);
    app->SetWindowRect(&rect);
    app->DisableBC();
    app->Create();
    ASSERT_NE(app->GetShell(), nullptr);
    // tvPaintText draws on the shell's canvas; read what it drew.
    app->GetShell()->GetCanvas()->SetDoubleBuffer(1);
    app->GetShell()->GetCanvas()->Select();
    WriteSolidFont("solid", 'A');
    font = std::make_unique<DTexFont>("solid");
    ASSERT_TRUE(font->IsLoaded());
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    font.reset();
    delete app;
  }
  static Rgba Pixel(int x, int y) {
    std::uint8_t p[4];
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], 255};
  }

  TempDir dir;
  QApp* app = nullptr;
  std::unique_ptr<DTexFont> font;
};

void ExpectGreyish(const Rgba& p, const char* what) {
  EXPECT_GE(p[0], 40) << what;
  EXPECT_LE(p[0], 80) << what;
  EXPECT_EQ(p[0], p[1]) << what;
  EXPECT_EQ(p[0], p[2]) << what;
}

constexpr Rgba kWhite{255, 255, 255, 255}, kGrey{80, 80, 80, 255}, kBlack{0, 0, 0, 255};

TEST_F(TvTextGL, WhiteTextOverAGreyOutlineAndShadow) {
  // "AAA" is 18 x 8: centred in (100, 100, 60, 40) its lower left is (121, 116).
  QRect rect(100, 100, 60, 40);
  tvPaintText("AAA", font.get(), &rect);
  EXPECT_EQ(Pixel(122, 120), kWhite);
  EXPECT_EQ(Pixel(136, 120), kWhite) << "third glyph";
  // The outline copies sit one pixel off, where the glyph's filtered edge
  // is part covered.
  ExpectGreyish(Pixel(120, 120), "outline one pixel to the left");
  ExpectGreyish(Pixel(122, 124), "outline one pixel above");
  EXPECT_EQ(Pixel(127, 112), kGrey) << "shadow 5 right, 5 down";
  EXPECT_EQ(Pixel(122, 108), kBlack) << "below the shadow";
  EXPECT_EQ(Pixel(118, 120), kBlack) << "left of the outline";
  EXPECT_FLOAT_EQ(font->GetScaleX(), 1.0f);
}

TEST_F(TvTextGL, TooWideTextIsSqueezedIntoTheRectangleForThisCallOnly) {
  font->SetScale(1.0f, 2.0f);
  // 18 pixels wide in 10: drawn 9.9 wide from x 50.05; 16 high from y 12.
  QRect rect(50, 10, 10, 20);
  tvPaintText("AAA", font.get(), &rect);
  int lit = 0;
  for (int x = 40; x < 75; x++)
    if (Pixel(x, 20)[0] > 128) {
      lit++;
      EXPECT_GE(x, 50);
      EXPECT_LT(x, 60);
    }
  EXPECT_GE(lit, 3);
  EXPECT_GT(Pixel(51, 25)[0], 128) << "the vertical scale stays";
  EXPECT_FLOAT_EQ(font->GetScaleX(), 1.0f);
  EXPECT_FLOAT_EQ(font->GetScaleY(), 2.0f);
}

TEST_F(TvTextGL, WideFontsAreRefused) {
  WriteSolidFont("wide", 300);
  DTexFont wide("wide");
  ASSERT_TRUE(wide.IsWide());
  WarningCapture w;
  QRect rect(100, 100, 60, 40);
  tvPaintText("A", &wide, &rect);
  EXPECT_EQ(w.Count("tvPaintText; unicode nyi"), 1) << w.All();
}

TEST_F(TvTextGL, FatalMessagesShowTheLoadingScreen) {
  namespace fs = std::filesystem;
  fs::create_directories("data/images");
  fs::create_directory_symlink(fs::path(TOVIK_SOURCE_DIR) / "data/fonts", "data/fonts");
  ASSERT_EQ(system("convert -size 64x48 xc:'#ff0000' data/images/loading.jpg"), 0);
  WriteIni("tovik.ini", {});
  tvResetScreenScale();
  RManager manager(0);
  manager.Create();
  ASSERT_NE(manager.GetFontLarge(), nullptr);
  ASSERT_NE(manager.GetFontLarge()->GetTexFont(), nullptr);
  // The shell's canvas draws into the front buffer; the screen still ends up
  // shown.
  app->GetShell()->GetCanvas()->SetDoubleBuffer(0);
  tvFatal("Can't load %s", "the track");
  // The screen was swapped to the front: the picture with the message on it.
  glReadBuffer(GL_FRONT);
  std::vector<std::uint8_t> frame(320 * 240 * 4);
  glReadPixels(0, 0, 320, 240, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
  auto at = [&](int x, int y) { return &frame[(static_cast<size_t>(y) * 320 + x) * 4]; };
  EXPECT_GT(at(10, 10)[0], 200);
  EXPECT_LT(at(10, 10)[1], 50);
  // The message is centred at 270 of 600 from the top: white pixels there.
  int white = 0;
  const int top = 240 - static_cast<int>(tvScaleY(270.0f));
  for (int y = top - 30; y < top; y++)
    for (int x = 60; x < 260; x++)
      if (at(x, y)[0] > 200 && at(x, y)[1] > 200 && at(x, y)[2] > 200) white++;
  EXPECT_GT(white, 20);
}

}  // namespace
