// The texture-font generator: system-font glyphs into an atlas and its
// description, read back by ImageMagick and by the font loader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qimage.h"
#include "naxo/core/qsystem.h"
#include "testsupport/appwindow.h"
#include "testsupport/command.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "zq/texture/dtexfont.h"

namespace {

// Gives each test a shell context of 128 x 128 and a created Arial font of size 16, the font the
// atlas checks measure against. The pointers start as null because a failed assertion in SetUp
// skips the test body but still runs TearDown, where deleting null does nothing.
class TexFontCreateGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "texfontgen", 128, 128), nullptr);
    font = new QFont("Arial", 16);
    ASSERT_TRUE(font->Create());
  }
  // The font goes first, in reverse order of creation, while the application still exists.
  void TearDown() override {
    delete font;
    delete app;
  }

  TempDir dir;
  QApp* app = nullptr;
  QFont* font = nullptr;
};

TEST_F(TexFontCreateGL, TheAtlasAndDescriptionReadBack) {
  // Reduction 2 halves both atlas sides, 256 x 128 to 128 x 64, in step with the glyphs, so the
  // same characters still fit.
  struct Case {
    int reduction, width, height;
  } cases[] = {{1, 256, 128}, {2, 128, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reduction);
    const std::string name = "gen" + std::to_string(c.reduction);
    DTexFont generator;
    // Two character ranges go in, 32..126 and 160..255. They hold 126 - 32 + 1 = 95 and 255 - 160
    // + 1 = 96 characters, the sum expected of the glyph count below.
    ASSERT_TRUE(
        generator.Create(font, c.width, c.height, 32, 126, name.c_str(), c.reduction, 2, 160, 255));

    // ImageMagick: the size, glyph coverage, and alpha equal to red.
    const std::string tga = "'" + dir.File(name + ".tga") + "'";
    EXPECT_EQ(tsRunCommand("identify -format '%w %h' " + tga),
              std::to_string(c.width) + " " + std::to_string(c.height));
    // %# prints a hash of the pixel data, so equal strings mean that alpha and red agree in each
    // pixel.
    const std::string alpha =
        tsRunCommand("convert " + tga + " -auto-orient -alpha extract -format %# info:");
    const std::string red = tsRunCommand(
        "convert " + tga + " -auto-orient -alpha off -channel R -separate -format %# info:");
    // Two commands that both printed nothing would compare as equal, so an empty hash has to fail
    // by itself.
    EXPECT_FALSE(alpha.empty());
    EXPECT_EQ(alpha, red);
    // A fully transparent atlas with no red would also pass the comparison; a maximum above 0
    // rules it out.
    EXPECT_NE(tsRunCommand("convert " + tga + " -alpha extract -format '%[fx:maxima]' info:"), "0");

    WarningCapture w;
    DTexFont loaded(name.c_str());
    ASSERT_TRUE(loaded.IsLoaded());
    EXPECT_EQ(w.Total(), 0) << w.All();
    EXPECT_EQ(loaded.GetGlyphCount(), 95 + 96);
    EXPECT_EQ(loaded.GetRangeCount(), 2);
    EXPECT_EQ(loaded.GetMinChar(), 32);
    EXPECT_EQ(loaded.GetMaxChar(), 255);
    const DTexFontGlyph* wide = loaded.FindGlyph('W');
    ASSERT_NE(wide, nullptr);
    // The width is cut to an integer before the division, which cuts again: a width of 15 at
    // reduction 2 gives 7.
    EXPECT_EQ(wide->width, static_cast<int>(font->GetCharWidth('W')) / c.reduction);
    EXPECT_EQ(wide->height, 16 / c.reduction);
    EXPECT_EQ(loaded.GetHeight(), 16.0f / static_cast<float>(c.reduction));
    EXPECT_LT(loaded.GetWidth("iii"), loaded.GetWidth("WWW"));

    // Glyph cells stay inside the image and never share a pixel; every
    // covered pixel of the atlas lies in a cell.
    std::vector<QRect> cells;
    // The codes 127..159 lie between the two ranges, so a null glyph is skipped here and is no
    // failure.
    for (int code = 32; code <= 255; code++) {
      if (const DTexFontGlyph* g = loaded.FindGlyph(code)) {
        const QRect r(g->x, g->y, g->width, g->height);
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, c.width) << code;
        EXPECT_LE(r.y + r.height, c.height) << code;
        // The new cell is added only after this loop; otherwise it would be compared with itself
        // and always intersect.
        for (const QRect& other : cells)
          EXPECT_FALSE(r.Intersects(other)) << code;
        cells.push_back(r);
      }
    }
    QImage atlas((name + ".tga").c_str());
    ASSERT_TRUE(atlas.IsRead());
    int covered = 0, stray = 0;
    for (int y = 0; y < c.height; y++) {
      for (int x = 0; x < c.width; x++) {
        QColor px;
        atlas.GetColorAt(x, y, &px);
        // The low byte is the alpha; fully transparent pixels may lie anywhere.
        if ((px.GetRGBA() & 0xFF) == 0) continue;
        covered++;
        bool inCell = false;
        for (const QRect& r : cells)
          inCell = inCell || r.Contains(x, y);
        if (!inCell) stray++;
      }
    }
    EXPECT_GT(covered, 100);
    EXPECT_EQ(stray, 0);
  }
}

TEST_F(TexFontCreateGL, GlyphsThatDoNotFitFailAndWriteNothing) {
  // An existing description is put in place first, to show that a failed run leaves it untouched.
  ASSERT_TRUE(TempDir::WriteFile("small.dtf", "general\n{\n  minchar=65\n}\n"));
  WarningCapture w;
  DTexFont generator;
  // Glyphs 16 high get only 32 / 16 = 2 rows here, and 95 characters do not fit into two rows of
  // 64 pixels.
  EXPECT_FALSE(generator.Create(font, 64, 32, 32, 126, "small"));
  EXPECT_EQ(w.Count("DTexFont:Create(); texture Y overflow"), 1);
  EXPECT_FALSE(QFileExists("small.tga"));
  EXPECT_EQ(TempDir::ReadFile("small.dtf"), "general\n{\n  minchar=65\n}\n");

  // Measuring draws and writes nothing and says whether the glyphs fit.
  EXPECT_FALSE(generator.Create(font, 64, 32, 32, 126, "measured", 1, 1, 0, 0, 0, 0, true));
  EXPECT_TRUE(generator.Create(font, 256, 128, 32, 126, "measured", 1, 1, 0, 0, 0, 0, true));
  EXPECT_FALSE(QFileExists("measured.tga"));
  EXPECT_FALSE(QFileExists("measured.dtf"));

  // A font that was never created, and sizes that cannot hold anything.
  QFont never("Arial", 12);
  EXPECT_FALSE(generator.Create(&never, 256, 128, 32, 126, "never"));
  EXPECT_FALSE(generator.Create(font, 0, 128, 32, 126, "never"));
  EXPECT_FALSE(generator.Create(font, 256, 128, 32, 126, "never", 0));
  EXPECT_FALSE(QFileExists("never.dtf"));
}

}  // namespace
