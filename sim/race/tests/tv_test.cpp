/*
 * Checks the tv helpers through their return values, the files they pick and the console lines
 * they leave. Much of what lies behind them is state of the whole process, such as the screen
 * scale, the main ini name, the loading image override and the TOVIK variable, so tests set it
 * before use or put it back afterwards. Tests that need settings write tovik.ini into a fresh
 * TempDir, whose folder the relative paths start from, and then build an RManager, which the
 * helpers find by themselves.
 */
#include "sim/race/tv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "naxo/core/qinfo.h"
#include "naxo/core/qrect.h"
#include "sim/console/rconsole.h"
#include "sim/race/rmanager.h"
#include "support/racefixture.h"
#include "testsupport/tempdir.h"
#include "zq/math/dmatrix4.h"
#include "zq/texture/dglobal.h"

namespace {

// The helpers look at whether the file exists, so one character will do. The folder must be there
// already: an ofstream creates none, and a failure here passes unnoticed.
void Touch(const std::string& path) {
  std::ofstream(path) << "x";
}

// 83456 ms is 1 min 23 s 456 ms, and 3723004 ms is 1 h 2 min 3 s 4 ms. Flag 0x1 gives the clock
// form, 0x2 the form with units, 0x4 drops the hours from either, and 0x8 turns the sign of the
// short form into a minus. The pair 59999 and 60000 sits on the border where minutes appear.
TEST(TvHelpers, TimeToString) {
  struct Case {
    int ms;
    int flags;
    const char* text;
  } cases[] = {
      {83456, 0x1, "0.01:23.456"},
      {83456, 0x5, "01:23.456"},
      {83456, 0, "+1:23.456"},
      {5250, 0x8, "-5.250"},
      {-3, 0, "-3L"},
      {-99999, 0x1, "-"},
      {3723004, 0x2, "1h 02m 03s"},
      {3723004, 0x6, "02m 03s"},
      {3723004, 0, "+1.02:03.004"},
      {59999, 0, "+59.999"},
      {60000, 0x8, "-1:00.000"},
      {0, 0x1, "0.00:00.000"},
  };
  for (const Case& c : cases) {
    char buf[32];
    int n = tvTimeToString(c.ms, buf, c.flags);
    EXPECT_STREQ(buf, c.text) << c.ms << " " << c.flags;
    EXPECT_EQ(n, static_cast<int>(strlen(c.text)));
  }
  // Four bytes hold three characters and the closing zero. The result counts what was stored, not
  // the 11 characters of the full text.
  char tiny[4];
  EXPECT_EQ(tvTimeToString(83456, tiny, 0x1), 3);
  EXPECT_STREQ(tiny, "0.0");
}

// The expected values fit x + (l - 1) * (x - x^3): for x = 0.5 the last factor is 0.375, so l = 0
// gives 0.125, l = 1.5 gives 0.6875 and l = 2 gives 0.875. Zero and both ends stay where they are.
TEST(TvHelpers, ApplyLinearity) {
  struct Case {
    float x, l, y;
  } cases[] = {
      {0.5f, 1.0f, 0.5f},    {0.5f, 0.0f, 0.125f},   {0.5f, 2.0f, 0.875f},
      {0.5f, 1.5f, 0.6875f}, {-0.5f, 0.0f, -0.125f}, {-0.5f, 2.0f, -0.875f},
      {1.0f, 0.3f, 1.0f},    {-1.0f, 1.7f, -1.0f},   {0.0f, 2.0f, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(tvApplyLinearity(c.x, c.l), c.y, 1e-6) << c.x << " " << c.l;
}

// Grouping starts above 1000, not at it. Parts of a millisecond are dropped rather than rounded,
// so 83456.7 ends in 456.
TEST(TvHelpers, NumberFormats) {
  char buf[32];
  tvFormatGrouped(12345, buf, sizeof(buf));
  EXPECT_STREQ(buf, "12 345");
  tvFormatGrouped(1000, buf, sizeof(buf));
  EXPECT_STREQ(buf, "1000");
  tvFormatGrouped(1001, buf, sizeof(buf));
  EXPECT_STREQ(buf, "1 001");
  tvFormatSeconds(83456.7f, buf, sizeof(buf));
  EXPECT_STREQ(buf, "83.456");
  tvFormatSeconds(45.0f, buf, sizeof(buf));
  EXPECT_STREQ(buf, "0.045");
}

// The buffer has 256 bytes, one of them for the closing zero. The calls share it, so each result
// is compared before the next call.
TEST(TvHelpers, TempStringIsCutTo255) {
  std::string longText(400, 'a');
  EXPECT_EQ(strlen(tvTempString(longText.c_str())), 255u);
  EXPECT_STREQ(tvTempString("lap"), "lap");
  EXPECT_STREQ(tvTempString(nullptr), "");
}

// Files appear in the reverse of the search order, so each new one must win over those already
// there. The order is the bare name, a, b, then a and b below the TOVIK folder.
TEST(TvHelpers, FindFileOrder) {
  TempDir dir;
  // A value inherited from the shell would add folders to the search and spoil the first checks.
  unsetenv("TOVIK");
  ASSERT_EQ(system("mkdir -p a b root/a root/b"), 0);
  // Nothing exists: folder/name.
  EXPECT_STREQ(tvFindFile("f.ini", "a", "b"), "a/f.ini");
  Touch("root/b/f.ini");
  // Without TOVIK the variable's folders are never looked at.
  EXPECT_STREQ(tvFindFile("f.ini", "a", "b"), "a/f.ini");
  setenv("TOVIK", (dir.Path() + "/root").c_str(), 1);
  EXPECT_EQ(std::string(tvFindFile("f.ini", "a", "b")), dir.Path() + "/root/b/f.ini");
  // The file in root/b still exists, but without a second folder it is out of reach, so the
  // default path comes back.
  EXPECT_STREQ(tvFindFile("f.ini", "a", nullptr), "a/f.ini");
  Touch("root/a/f.ini");
  EXPECT_EQ(std::string(tvFindFile("f.ini", "a", "b")), dir.Path() + "/root/a/f.ini");
  Touch("b/f.ini");
  EXPECT_STREQ(tvFindFile("f.ini", "a", "b"), "b/f.ini");
  Touch("a/f.ini");
  EXPECT_STREQ(tvFindFile("f.ini", "a", "b"), "a/f.ini");
  Touch("f.ini");
  EXPECT_STREQ(tvFindFile("f.ini", "a", "b"), "f.ini");
  unsetenv("TOVIK");
}

// race.ini has no a.y, so that value has to come from tovik.ini, while its own a.x wins. The null
// name at the end restores the default for whatever runs later in this process.
TEST(TvHelpers, MainIniFallsBackToTovikIni) {
  TempDir dir;
  WriteIni("tovik.ini", {{"a.x", "1"}, {"a.y", "2"}});
  WriteIni("race.ini", {{"a.x", "5"}});
  tvSetMainIniName("race.ini");
  std::unique_ptr<QInfo> ini(tvOpenMainIni());
  EXPECT_EQ(ini->GetInt("a.x", 0), 5);
  EXPECT_EQ(ini->GetInt("a.y", 0), 2);
  tvSetMainIniName(nullptr);
  EXPECT_STREQ(tvGetMainIniName(), "tovik.ini");
  std::unique_ptr<QInfo> plain(tvOpenMainIni());
  EXPECT_EQ(plain->GetInt("a.x", 0), 1);
}

// The helper adds the line end itself. A line for a folder that does not exist is dropped without
// an error.
TEST(TvHelpers, LogToFileAppendsLines) {
  TempDir dir;
  tvLogToFile("log.txt", "lap %d", 1);
  tvLogToFile("log.txt", "lap %d", 2);
  tvLogToFile("nofolder/log.txt", "lost");
  std::ifstream in("log.txt");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "lap 1\nlap 2\n");
}

// Without a manager one monitor is assumed, so positions and sizes scale alike: 1600 x 1200 is
// twice the virtual 800 x 600 screen.
TEST(TvHelpers, ScalingWithoutAManager) {
  tvResetScreenScale();
  tvSetScreenSize(1600, 1200);
  EXPECT_FLOAT_EQ(tvScaleX(100), 200);
  EXPECT_FLOAT_EQ(tvScaleY(100), 200);
  EXPECT_FLOAT_EQ(tvUnscaleY(200), 100);
  EXPECT_FLOAT_EQ(tvScalePosX(100), 200);
  EXPECT_FLOAT_EQ(tvScaleSizeX(100), 200);
  int x = 0, y = 0;
  // 10.6 doubled is 21.2, cut to 21; cutting before scaling would have given 20.
  tvScaleXY(10.6f, 20.0f, &x, &y);
  EXPECT_EQ(x, 21);
  EXPECT_EQ(y, 40);
  QRect in(10, 20, 30, 40), out;
  tvScaleRect(&in, &out);
  EXPECT_EQ(out.x, 20);
  EXPECT_EQ(out.y, 40);
  EXPECT_EQ(out.width, 60);
  EXPECT_EQ(out.height, 80);
}

// Three monitors of 1600 make a factor of 4800 / 800 = 6. Position 0 becomes (0 + 800) / 3 * 6 =
// 1600, the left edge of the middle monitor, while a size of 100 becomes 100 * 6 / 3 = 200 with no
// offset.
TEST(TvHelpers, ScalingForOneTwoAndThreeMonitors) {
  struct Case {
    int monitors, width, height;
    float posX0, posX100, size100;
  } cases[] = {
      {1, 1600, 1200, 0, 200, 200},
      {2, 3200, 1200, 0, 200, 200},
      {3, 4800, 1200, 1600, 1800, 200},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteIni("tovik.ini", {{"resolution.monitors", std::to_string(c.monitors)},
                           {"resolution.width", std::to_string(c.width)},
                           {"resolution.height", std::to_string(c.height)}});
    RManager m(0);
    tvResetScreenScale();
    tvSetScreenSize(c.width, c.height);
    EXPECT_FLOAT_EQ(tvScalePosX(0), c.posX0) << c.monitors;
    EXPECT_FLOAT_EQ(tvScalePosX(100), c.posX100) << c.monitors;
    EXPECT_FLOAT_EQ(tvScaleSizeX(100), c.size100) << c.monitors;
    for (float v : {0.0f, 100.0f, 333.0f, 800.0f})
      EXPECT_NEAR(tvUnscalePosX(tvScalePosX(v)), v, 1e-3) << c.monitors;
  }
}

// The width of 1024.7 is cut to a whole number. The height is left out of the ini, so its default
// of 4096 shows.
TEST(TvHelpers, TextureSettingsGoToTheThreeDLibrary) {
  TempDir dir;
  WriteIni("tovik.ini",
           {{"lod.factor", "0.5"}, {"textures.max_wid", "1024.7"}, {"textures.quality", "2"}});
  RManager m(0);
  tvApplyTextureSettings();
  DGlobal* g = zqGetDGlobal();
  EXPECT_FLOAT_EQ(g->textureDefaults.lodFactor, 0.5f);
  EXPECT_EQ(g->textureDefaults.maxWidth, 1024);
  EXPECT_EQ(g->textureDefaults.maxHeight, 4096);
  EXPECT_EQ(g->textureDefaults.reduction, 2);
}

TEST(TvHelpers, MessagesAlsoGoToTheConsole) {
  TempDir dir;
  WriteIni("tovik.ini", {{"console.maxline", "20"}});
  MessageCapture cap;
  RManager m(0);
  m.Create();
  tvWarning("grip %d\n", 3);
  tvError("no %s\n", "track");
  const float v[3] = {1.0f, 2.5f, -0.125f};
  tvPrintFloats(v, 3, "wheel");
  DMatrix4 id;
  id.SetIdentity();
  // Element 12 belongs to the fourth column, so it must be printed at the end of the first row.
  id.m[12] = 5.0f;
  tvPrintMatrix(id, "body");
  EXPECT_TRUE(cap.Contains("grip 3"));
  EXPECT_TRUE(cap.Contains("no track"));
  const std::vector<std::string>& lines = m.GetConsole()->GetLines();
  // Creating the manager may print lines of its own, so just the last eight are compared.
  std::vector<std::string> tail(lines.end() - 8, lines.end());
  std::vector<std::string> want = {"* Warning: grip 3",
                                   "* Error: no track",
                                   "wheel: 1.00, 2.50, -0.12",
                                   "Matrix4x4 (body)",
                                   "|   1.00   0.00   0.00   5.00 |",
                                   "|   0.00   1.00   0.00   0.00 |",
                                   "|   0.00   0.00   1.00   0.00 |",
                                   "|   0.00   0.00   0.00   1.00 |"};
  EXPECT_EQ(tail, want);
}

TEST(TvHelpers, LoadingImage) {
  TempDir dir;
  EXPECT_STREQ(tvGetLoadingImage(), "data/images/loading.jpg");
  // A motion platform's safety picture replaces it until it is taken back.
  tvSetLoadingImageOverride("data/images/loading_safety.jpg");
  EXPECT_STREQ(tvGetLoadingImage(), "data/images/loading_safety.jpg");
  // An override left in place would win in all the cases below.
  tvSetLoadingImageOverride(nullptr);
  EXPECT_STREQ(tvGetLoadingImage(), "data/images/loading.jpg");
  ASSERT_EQ(system("mkdir -p data/images data/tracks/oval"), 0);
  struct Case {
    const char* role;
    bool trackImage;
    bool unloading;
    std::vector<std::string> files;
    const char* want;
  } cases[] = {
      {"", false, false, {}, "data/images/loading.jpg"},
      {"l", false, false, {}, "data/images/loading.jpg"},
      {"l", false, false, {"data/images/loading_l.jpg"}, "data/images/loading_l.jpg"},
      {"", false, true, {}, "data/images/unloading.jpg"},
      {"r", false, true, {"data/images/unloading_r.jpg"}, "data/images/unloading_r.jpg"},
      {"", true, false, {"data/tracks/oval/loading.jpg"}, "data/tracks/oval/loading.jpg"},
      {"l", true, false, {}, "data/images/loading.jpg"},
  };
  for (const Case& c : cases) {
    // The cases share one folder, so pictures of the case before must go first.
    system("rm -f data/images/*.jpg data/tracks/oval/*.jpg");
    for (const std::string& f : c.files)
      Touch(f);
    WriteIni("tovik.ini", {{"machine.role", c.role},
                           {"graphics.use_track_loading_image", c.trackImage ? "1" : "0"},
                           {"race.track", "oval"}});
    RManager m(0);
    m.Create();
    if (c.unloading) m.SetLoadState(RManager::LOAD_UNLOADING);
    EXPECT_STREQ(tvGetLoadingImage(), c.want) << c.role << c.trackImage << c.unloading;
  }
}

// Text 18 wide in a rectangle 60 wide at 100 starts at 100 + 30 - 9 = 121. Text 200 wide in 100 is
// scaled by 0.5 * 0.99 = 0.495 to a width of 99, which leaves half a pixel on either side.
TEST(TvHelpers, TextPlacementCentresAndSqueezes) {
  struct Case {
    float textW, textH;
    QRect rect;
    float x, y, factor;
  } cases[] = {
      {18, 8, QRect(100, 100, 60, 40), 121, 116, 1},
      {60, 8, QRect(100, 100, 60, 40), 100, 116, 1},  // exactly as wide: not squeezed
      {200, 10, QRect(0, 0, 100, 20), 0.5f, 5, 0.495f},
      {40, 10, QRect(300, 200, 0, 0), 280, 195, 1},  // no width: centred on the point, full size
      {0, 0, QRect(10, 20, 30, 40), 25, 40, 1},
  };
  for (const Case& c : cases) {
    const TvTextPlacement p = tvPlaceText(c.textW, c.textH, c.rect);
    EXPECT_FLOAT_EQ(p.x, c.x) << c.textW << " in " << c.rect.width;
    EXPECT_FLOAT_EQ(p.y, c.y) << c.textW << " in " << c.rect.width;
    EXPECT_FLOAT_EQ(p.scaleFactor, c.factor) << c.textW << " in " << c.rect.width;
  }
}

}  // namespace
