// Texture fonts: reading descriptions and glyph images, code ranges and
// measuring, and the canvas font over them. Loading makes the glyph texture,
// so every test has a real OpenGL context (SDL's offscreen driver).
#include "zq/texture/dtexfont.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qstring.h"
#include "testsupport/appwindow.h"
#include "testsupport/glcontext.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

const std::string kFonts = std::string(TOVIK_SOURCE_DIR) + "/data/fonts/";

void WriteText(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs(text.c_str(), f);
  fclose(f);
}

// An uncompressed 32-bit TGA stored top row first, transparent black except
// for an opaque grey block (x0, y0)-(x1, y1) counted from the top left.
void WriteTga(const std::string& path, int w, int h, int x0 = 0, int y0 = 0, int x1 = 0,
              int y1 = 0) {
  std::vector<std::uint8_t> b(18 + static_cast<size_t>(w) * h * 4, 0);
  b[2] = 2;
  b[12] = static_cast<std::uint8_t>(w);
  b[13] = static_cast<std::uint8_t>(w >> 8);
  b[14] = static_cast<std::uint8_t>(h);
  b[15] = static_cast<std::uint8_t>(h >> 8);
  b[16] = 32;
  b[17] = 0x28;
  for (int y = y0; y < y1; y++) {
    for (int x = x0; x < x1; x++) {
      std::uint8_t* p = &b[18 + (static_cast<size_t>(y) * w + x) * 4];
      p[0] = p[1] = p[2] = 100;  // the loader makes every covered pixel white
      p[3] = 255;
    }
  }
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(b.data(), 1, b.size(), f);
  fclose(f);
}

std::string Glyph(int code, int x, int y, int wid, int hgt, const std::string& extra = "") {
  char buf[256];
  snprintf(buf, sizeof(buf), "  char%d\n  {\n    x=%d\n    y=%d\n    wid=%d\n    hgt=%d\n%s  }\n",
           code, x, y, wid, hgt, extra.c_str());
  return buf;
}

std::string Description(const std::string& general, const std::string& chars) {
  return "general\n{\n" + general + "}\nchars\n{\n" + chars + "}\n";
}

// Writes "<name>.dtf" and a 64 x 32 "<name>.tga" into the working folder.
void WriteFont(const char* name, const std::string& dtf, bool image = true) {
  WriteText(std::string(name) + ".dtf", dtf);
  if (image) WriteTga(std::string(name) + ".tga", 64, 32);
}

using DTexFontGL = GLContextTest;
using QFontTextureGL = GLContextTest;
using DTexFontGLDeathTest = GLContextTest;

TEST_F(DTexFontGL, OurFontsLoadWithTwoLatin1Ranges) {
  for (const char* name : {"din14", "arial24"}) {
    SCOPED_TRACE(name);
    WarningCapture w;
    DTexFont f((kFonts + name).c_str());
    ASSERT_TRUE(f.IsLoaded()) << w.All();
    EXPECT_EQ(w.Count("DTexFont") + w.Count("texfont"), 0) << w.All();
    EXPECT_EQ(f.GetVersion(), 1);  // the generator's files: advance = glyph width
    EXPECT_EQ(f.GetMinChar(), 32);
    EXPECT_EQ(f.GetMaxChar(), 255);
    EXPECT_EQ(f.GetGlyphCount(), 95 + 96);
    EXPECT_EQ(f.GetRangeCount(), 2);
    EXPECT_FALSE(f.IsWide());
    EXPECT_FALSE(f.HasOutline());
    ASSERT_NE(f.FindGlyph('A'), nullptr);
    EXPECT_EQ(f.FindGlyph('A')->code, 'A');
    // The second range starts after the 95 glyphs of 32..126.
    ASSERT_NE(f.FindGlyph(200), nullptr);
    EXPECT_EQ(f.FindGlyph(200), f.FindGlyph(32) + 95 + 40);
    EXPECT_EQ(f.FindGlyph(200)->code, 200);
    EXPECT_GT(f.GetHeight(), 10.0f);
    EXPECT_GT(f.GetWidth("W"), f.GetWidth("i"));
    const float hello = f.GetWidth("Hello");
    EXPECT_FLOAT_EQ(hello, f.GetWidth("Hello world", 5));
    f.SetScale(2.0f, 3.0f);
    EXPECT_FLOAT_EQ(f.GetWidth("Hello"), 2.0f * hello);
  }
}

TEST_F(DTexFontGL, CodesOutsideTheRangesHaveNoGlyph) {
  TempDir dir;
  // 32..34 and 40..41: a gap between them, nothing below or above.
  std::string chars;
  for (int c : {32, 33, 34, 40, 41})
    chars += Glyph(c, c - 32, 0, 0, 8, "    advance=" + std::to_string(c - 30) + "\n");
  WriteFont("f", Description("  version=2\n  minchar=32\n  maxchar=41\n", chars));
  DTexFont f("f");
  ASSERT_TRUE(f.IsLoaded());
  EXPECT_EQ(f.GetRangeCount(), 2);
  struct Case {
    int code;
    int glyphCode;  // 0: no glyph
  } cases[] = {{31, 0}, {32, 32}, {34, 34}, {35, 0}, {39, 0}, {40, 40}, {41, 41}, {42, 0}, {-5, 0}};
  for (const Case& c : cases) {
    const DTexFontGlyph* g = f.FindGlyph(c.code);
    if (c.glyphCode == 0) {
      EXPECT_EQ(g, nullptr) << c.code;
    } else {
      ASSERT_NE(g, nullptr) << c.code;
      EXPECT_EQ(g->code, c.glyphCode);
    }
  }
  // Codes in the gap neither measure nor borrow a neighbour's advance.
  EXPECT_FLOAT_EQ(f.GetWidth("\"#("), 4.0f + 0.0f + 10.0f);
  EXPECT_FLOAT_EQ(f.GetCharAdvance('#'), 0.0f);
}

TEST_F(DTexFontGL, GlyphRecordsFollowTheDescription) {
  TempDir dir;
  WriteFont("v1", Description("  minchar=65\n  maxchar=66\n",
                              Glyph(65, 4, 2, 3, 8, "    advance=9\n    bearingx=2\n") +
                                  Glyph(66, 10, 12, 5, 10)));
  WriteFont("v2", Description("  version=2\n  minchar=65\n  maxchar=66\n",
                              Glyph(65, 4, 2, 3, 8, "    advance=9\n    bearingx=2\n") +
                                  Glyph(66, 10, 12, 5, 10)));
  DTexFont v1("v1"), v2("v2");
  ASSERT_TRUE(v1.IsLoaded());
  ASSERT_TRUE(v2.IsLoaded());
  EXPECT_EQ(v1.GetVersion(), 1);
  const DTexFontGlyph* a = v1.FindGlyph('A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->x, 4);
  EXPECT_EQ(a->y, 2);
  EXPECT_EQ(a->width, 4);
  EXPECT_EQ(a->height, 8);
  // Version 1 files have no advance or bearing keys: the advance is the width.
  EXPECT_EQ(a->advance, 4);
  EXPECT_EQ(a->bearingX, 0);
  EXPECT_FLOAT_EQ(a->uMin, 4.0f / 64.0f);
  EXPECT_FLOAT_EQ(a->uMax, (4.0f + 4.0f - 1.5f) / 64.0f);
  EXPECT_FLOAT_EQ(a->vMin, 1.0f - 10.0f / 32.0f);
  EXPECT_FLOAT_EQ(a->vMax, 1.0f - 2.0f / 32.0f);
  const DTexFontGlyph* a2 = v2.FindGlyph('A');
  ASSERT_NE(a2, nullptr);
  EXPECT_EQ(a2->advance, 9);
  EXPECT_EQ(a2->bearingX, 2);
  // The line height is the first glyph's.
  EXPECT_FLOAT_EQ(v2.GetHeight(), 8.0f);
  v2.SetScale(1.0f, 0.5f);
  EXPECT_FLOAT_EQ(v2.GetHeight(), 4.0f);
  v2.SetSpacing(1.5f);
  // B has no advance key: it advances by the spacing only.
  EXPECT_FLOAT_EQ(v2.GetWidth("AB"), 9.0f + 1.5f + 0.0f + 1.5f);
  EXPECT_FLOAT_EQ(v2.GetWidthW(u"AB"), 9.0f + 1.5f + 0.0f + 1.5f);
  // Outside minchar..maxchar nothing is measured.
  EXPECT_FLOAT_EQ(v2.GetWidth("A@C"), 9.0f + 1.5f);
}

TEST_F(DTexFontGL, WideCodesAndOutlineGlyphs) {
  TempDir dir;
  WriteFont("w", Description("  version=2\n  minchar=32\n  maxchar=2000\n  outline=1\n",
                             Glyph(65, 0, 0, 3, 8,
                                   "    advance=5\n    outline\n    {\n      x=20\n      y=4\n"
                                   "      wid=6\n      hgt=9\n    }\n") +
                                 Glyph(1600, 8, 0, 3, 8, "    advance=7\n")));
  WriteTga("w_outline.tga", 32, 16);
  DTexFont f("w");
  ASSERT_TRUE(f.IsLoaded());
  EXPECT_TRUE(f.IsWide());
  EXPECT_TRUE(f.HasArabic());
  EXPECT_TRUE(f.HasOutline());
  EXPECT_FLOAT_EQ(f.GetWidthW(u"A\u0640"), 12.0f);
  const DTexFontGlyph* o = f.FindOutlineGlyph('A');
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->code, 'A');
  EXPECT_EQ(o->advance, 5);
  EXPECT_EQ(o->x, 20);
  EXPECT_EQ(o->width, 7);
  EXPECT_FLOAT_EQ(o->uMin, 20.0f / 32.0f);
  EXPECT_FLOAT_EQ(o->vMax, 1.0f - 4.0f / 16.0f);
  qstring wide;
  wide = u"AA";
  EXPECT_FLOAT_EQ(f.GetStringWidth(wide), 10.0f);
}

TEST_F(DTexFontGL, DamagedOrMissingFilesFailCleanly) {
  TempDir dir;
  {
    WarningCapture w;
    DTexFont f("nothing");
    EXPECT_FALSE(f.IsLoaded());
    EXPECT_EQ(w.Count("DTexFont:Load(nothing) failed"), 1) << w.All();
    EXPECT_EQ(f.GetHeight(), 0.0f);
    EXPECT_EQ(f.GetWidth("abc"), 0.0f);
    EXPECT_EQ(f.Paint("abc", 7.0f, 0.0f), 7);
  }
  {
    // Without its image the font does not load; only the image reader speaks.
    WriteFont("noimage", Description("  minchar=65\n  maxchar=65\n", Glyph(65, 0, 0, 3, 8)), false);
    WarningCapture w;
    DTexFont f("noimage");
    EXPECT_FALSE(f.IsLoaded());
    EXPECT_EQ(w.Count("DTexFont"), 0) << w.All();
    EXPECT_EQ(w.Count("noimage.tga"), 1) << w.All();
    EXPECT_EQ(f.Paint("A", 3.0f, 0.0f), 3);
  }
  {
    // An entry without x ends the list; the glyphs before it stay.
    WriteFont("nox", Description("  minchar=65\n  maxchar=67\n",
                                 Glyph(65, 0, 0, 3, 8) + "  char66\n  {\n    y=1\n  }\n" +
                                     Glyph(67, 8, 0, 3, 8)));
    WarningCapture w;
    DTexFont f("nox");
    EXPECT_TRUE(f.IsLoaded());
    EXPECT_EQ(w.Count("No X defined for texfont nox, entry 1"), 1) << w.All();
    EXPECT_EQ(f.GetGlyphCount(), 1);
    EXPECT_NE(f.FindGlyph('A'), nullptr);
    EXPECT_EQ(f.FindGlyph('C'), nullptr);
  }
  {
    // "chars" as a plain key, or entries whose names hold no code.
    WriteFont("flat", "general\n{\n  minchar=0\n  maxchar=255\n}\nchars=3\n");
    WriteFont("short", Description("  minchar=0\n  maxchar=255\n", "  c\n  {\n    x=1\n  }\n"));
    // A code far beyond 16 bits is bounded, not overflowed.
    WriteFont("huge", Description("  minchar=0\n  maxchar=255\n",
                                  Glyph(65, 0, 0, 3, 8) +
                                      "  char99999999999999999999\n  {\n    x=1\n  }\n"));
    DTexFont huge("huge");
    ASSERT_TRUE(huge.IsLoaded());
    EXPECT_EQ(huge.GetRangeCount(), 2);
    EXPECT_NE(huge.FindGlyph('A'), nullptr);
    EXPECT_EQ(huge.FindGlyph(0x10000)->code, 0x10000);
    DTexFont flat("flat"), shortName("short");
    EXPECT_TRUE(flat.IsLoaded());
    EXPECT_EQ(flat.GetGlyphCount(), 0);
    EXPECT_EQ(flat.FindGlyph('A'), nullptr);
    EXPECT_FLOAT_EQ(flat.GetHeight(), 0.0f);
    ASSERT_TRUE(shortName.IsLoaded());
    EXPECT_EQ(shortName.GetGlyphCount(), 1);
    EXPECT_NE(shortName.FindGlyph(0), nullptr);
  }
}

TEST_F(DTexFontGL, ReloadForgetsThePreviousFont) {
  TempDir dir;
  WriteFont("a", Description("  version=2\n  minchar=300\n  maxchar=301\n",
                             Glyph(300, 0, 0, 3, 8) + Glyph(301, 4, 0, 3, 8)));
  WriteFont("b", Description("  minchar=65\n  maxchar=65\n", Glyph(65, 0, 0, 3, 6)));
  DTexFont f("a");
  ASSERT_TRUE(f.IsWide());
  ASSERT_TRUE(f.Load("b"));
  EXPECT_FALSE(f.IsWide());
  EXPECT_EQ(f.GetVersion(), 1);
  EXPECT_EQ(f.GetRangeCount(), 1);
  EXPECT_EQ(f.FindGlyph(300), nullptr);
  EXPECT_FLOAT_EQ(f.GetHeight(), 6.0f);
}

TEST_F(DTexFontGLDeathTest, ASixthRangeEndsTheProgram) {
  TempDir dir;
  std::string chars;
  for (int c : {40, 42, 44, 46, 48, 50})
    chars += Glyph(c, 0, 0, 1, 4);
  WriteFont("many", Description("  minchar=0\n  maxchar=255\n", chars));
  EXPECT_DEATH({ DTexFont f("many"); }, "too many ranges");
}

TEST_F(QFontTextureGL, CreateLoadsTheTextureFont) {
  QFont font((kFonts + "din14").c_str());
  EXPECT_EQ(font.GetSize(), 0);
  EXPECT_EQ(font.GetStyle(), 1);
  ASSERT_TRUE(font.Create());
  ASSERT_NE(font.GetTexFont(), nullptr);
  DTexFont* tex = font.GetTexFont();
  EXPECT_EQ(font.GetFlags() & QFont::FLAG_WIDE, 0);
  EXPECT_FLOAT_EQ(font.GetHeight(), tex->GetHeight());
  EXPECT_FLOAT_EQ(font.GetAscent(), tex->GetHeight());
  EXPECT_FLOAT_EQ(font.GetDescent(), 0.0f);
  font.SetScale(1.25f, 0.5f);
  EXPECT_FLOAT_EQ(font.GetScaleX(), 1.25f);
  EXPECT_FLOAT_EQ(tex->GetScaleY(), 0.5f);
  EXPECT_FLOAT_EQ(font.GetTextWidth("Tovik"), tex->GetWidth("Tovik"));
  EXPECT_FLOAT_EQ(font.GetTextWidth("Tovik", 2), tex->GetWidth("To"));
  EXPECT_FLOAT_EQ(font.GetTextWidth(u"Tovik"), tex->GetWidth("Tovik"));
  EXPECT_FLOAT_EQ(font.GetCharWidth('k'), tex->GetCharAdvance('k'));
  for (const char* empty : {static_cast<const char*>(nullptr), ""})
    EXPECT_EQ(font.GetTextWidth(empty), 0.0f);
  EXPECT_EQ(font.GetTextWidth("Tovik", 0), 0.0f);
}

TEST_F(QFontTextureGL, FailedCreateLeavesNoTextureFont) {
  TempDir dir;
  WriteFont("wide",
            Description("  version=2\n  minchar=0\n  maxchar=400\n", Glyph(400, 0, 0, 3, 8)));
  WarningCapture w;
  QFont missing("data/fonts/none");
  EXPECT_FALSE(missing.Create());
  EXPECT_EQ(missing.GetTexFont(), nullptr);
  EXPECT_EQ(missing.GetHeight(), 0.0f);
  EXPECT_EQ(w.Count("DTexFont:Load(data/fonts/none) failed"), 1) << w.All();
  QFont wide("wide");
  ASSERT_TRUE(wide.Create());
  EXPECT_EQ(wide.GetFlags() & QFont::FLAG_WIDE, QFont::FLAG_WIDE);
}

// Drawing reads the frame buffer back. The fixture font has one solid glyph
// 'A' (4 x 8 pixels, advance 6) and a code 300 glyph; the window is 320 x 240.
class DTexFontPaintGL : public ::testing::Test {
 protected:
  void SetUp() override {
    QGLContext* context = tsOpenShellContext(&app, "texfonttest", 320, 240);
    ASSERT_NE(context, nullptr);
    context->Setup2D();
    WriteText("solid.dtf", Description("  version=2\n  minchar=32\n  maxchar=400\n",
                                       Glyph(65, 0, 0, 3, 8, "    advance=6\n") +
                                           Glyph(300, 0, 0, 3, 8, "    advance=6\n")));
    WriteTga("solid.tga", 16, 16, 0, 0, 4, 8);
    font = std::make_unique<DTexFont>("solid");
    ASSERT_TRUE(font->IsLoaded());
    Clear();
  }
  void TearDown() override {
    font.reset();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    delete app;
  }
  static void Clear() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  static std::array<int, 4> Pixel(int x, int y) {
    std::uint8_t p[4];
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
  }
  // Columns 0..319 of row y that hold colour (any channel above 128).
  static std::vector<int> LitColumns(int y) {
    std::vector<std::uint8_t> row(320 * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, y, 320, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
    std::vector<int> lit;
    for (int x = 0; x < 320; x++)
      if (row[x * 4] > 128 || row[x * 4 + 1] > 128 || row[x * 4 + 2] > 128) lit.push_back(x);
    return lit;
  }

  TempDir dir;
  QApp* app = nullptr;
  std::unique_ptr<DTexFont> font;
};

TEST_F(DTexFontPaintGL, GlyphQuadsLandAtThePenInTheColour) {
  using Rgba = std::array<int, 4>;
  EXPECT_EQ(font->Paint("AA", 10.0f, 20.0f), 22);
  // Opaque white draws the texture as it is (white, full coverage).
  EXPECT_EQ(Pixel(12, 24), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(Pixel(18, 24), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(Pixel(15, 24)[0], 0) << "the gap between the glyphs";
  EXPECT_EQ(Pixel(12, 30)[0], 0) << "above the glyph";
  EXPECT_EQ(LitColumns(24), (std::vector<int>{10, 11, 12, 13, 16, 17, 18, 19}));

  Clear();
  font->SetColor(QColor(255, 0, 0, 255));
  font->Paint("A", 10.0f, 20.0f);
  EXPECT_EQ(Pixel(12, 24), (Rgba{255, 0, 0, 255})) << "other colours modulate";

  // Bold draws every glyph a second time one pixel to the right.
  Clear();
  font->SetColor(QColor(255, 255, 255, 255));
  font->SetBold(true);
  font->Paint("A", 10.0f, 20.0f);
  EXPECT_EQ(LitColumns(24), (std::vector<int>{10, 11, 12, 13, 14}));
  font->SetBold(false);

  // Scale stretches the quad and the advance.
  Clear();
  font->SetScale(2.0f, 1.0f);
  EXPECT_EQ(font->Paint("AA", 10.0f, 20.0f), 34);
  const std::vector<int> lit = LitColumns(24);
  ASSERT_FALSE(lit.empty());
  // Magnified texels blur at the glyph's edges.
  EXPECT_GE(lit.front(), 10);
  EXPECT_LE(lit.front(), 11);
  EXPECT_GE(lit.back(), 27);
  EXPECT_LE(lit.back(), 29);
}

TEST_F(DTexFontPaintGL, NothingToDrawLeavesTheFrameAndState) {
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  EXPECT_EQ(font->Paint("AA", 40.0f, 20.0f, 0), 40);
  EXPECT_EQ(font->Paint("", 41.0f, 20.0f), 41);
  EXPECT_EQ(font->Paint("\x01", 42.0f, 20.0f), 42) << "a code without glyph is skipped";
  EXPECT_TRUE(LitColumns(24).empty());
  font->Paint("A", 40.0f, 20.0f);
  // Drawing text leaves the renderer's state as it found it.
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  GLboolean mask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
  glDisable(GL_DEPTH_TEST);
}

TEST_F(DTexFontPaintGL, WideTextDrawsOnlyCodesOfTheFont) {
  WarningCapture w;
  // 300 draws; 'B' lies in range without a glyph (warned in both passes);
  // 500 lies above maxchar and is passed over without a word.
  const char16_t text[] = {300, u'B', 500, 300, 0};
  EXPECT_EQ(font->PaintW(text, 10.0f, 20.0f), 22);
  EXPECT_EQ(w.Count("DTexFont: can't find char 0x42"), 2) << w.All();
  EXPECT_EQ(w.Total(), 2) << w.All();
  EXPECT_EQ(LitColumns(24), (std::vector<int>{10, 11, 12, 13, 16, 17, 18, 19}));
}

TEST_F(DTexFontPaintGL, CanvasTextDrawsBelowItsTopLeft) {
  QFont qfont("solid");
  ASSERT_TRUE(qfont.Create());
  QCanvas* canvas = app->GetShell()->GetCanvas();
  canvas->SetDoubleBuffer(1);  // draw where the test reads
  canvas->Set2D();
  canvas->SetFont(&qfont);
  canvas->SetColor(0, 255, 0, 255);
  // Top-down y 100 on a 240-pixel window: the glyph covers GL rows 132..139.
  canvas->Text("A", 50, 100);
  EXPECT_EQ(Pixel(52, 136), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_EQ(Pixel(52, 141)[1], 0);
  EXPECT_EQ(Pixel(52, 130)[1], 0);
  canvas->SetFont(nullptr);
  WarningCapture w;
  canvas->Text("A", 50, 100);
  EXPECT_EQ(w.Count("QCanvas:Text(); no font selected"), 1);
  canvas->Text(u"A", 50, 100);
  EXPECT_EQ(w.Total(), 1) << "the UCS-2 form stays silent";
}

}  // namespace
