// System fonts against the installed font files: the family table, the cell
// metrics, and widths checked against the fonts' own tables as fontTools
// (Debian's python3-fonttools) reads them.
#include "platform/os/osfont.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

struct FontDeleter {
  void operator()(OsFont* f) const { osFontDelete(f); }
};
using FontPtr = std::unique_ptr<OsFont, FontDeleter>;

TEST(OsFont, FamilyTableMapsTheNamesTheProgramsAskFor) {
  struct Case {
    const char* asked;
    const char* installed;
  } cases[] = {
      {"ms sans serif", "DejaVu Sans"},
      {"MS Sans Serif", "DejaVu Sans"},
      {"courier", "Liberation Mono"},
      {"Courier New", "Liberation Mono"},
      {"Arial", "Liberation Sans"},
      {"arial", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(osFontMapFamily(c.asked), nullptr) << c.asked;
    EXPECT_STREQ(osFontMapFamily(c.asked), c.installed) << c.asked;
    FontPtr font(osFontCreate(c.asked, 12, 0));
    ASSERT_NE(font, nullptr) << c.asked << ": " << osFontError();
    EXPECT_STREQ(osFontGetFamily(font.get()), c.installed) << c.asked;
  }
  EXPECT_EQ(osFontMapFamily("no such family"), nullptr);
  EXPECT_EQ(osFontMapFamily(nullptr), nullptr);
  // fontconfig substitutes a family that the table does not know.
  FontPtr other(osFontCreate("no such family", 12, 0));
  EXPECT_NE(other, nullptr) << osFontError();
}

TEST(OsFont, CellHeightIsTheRequestedSize) {
  for (const char* family : {"ms sans serif", "courier", "Arial"}) {
    for (int size : {1, 8, 10, 13, 24, 100}) {
      FontPtr font(osFontCreate(family, size, 0));
      ASSERT_NE(font, nullptr) << family << " " << size << ": " << osFontError();
      OsFontMetrics m;
      osFontGetMetrics(font.get(), &m);
      EXPECT_EQ(m.height, size) << family;
      EXPECT_EQ(m.ascent + m.descent, m.height) << family << " " << size;
      EXPECT_GE(m.descent, 0) << family << " " << size;
      EXPECT_GT(m.ascent, m.descent) << family << " " << size;
    }
  }
}

TEST(OsFont, WeightPicksTheBoldFace) {
  FontPtr regular(osFontCreate("Arial", 12, 400));
  FontPtr bold(osFontCreate("Arial", 12, 700));
  FontPtr standard(osFontCreate("Arial", 12, 0));
  ASSERT_TRUE(regular && bold && standard) << osFontError();
  EXPECT_EQ(std::string(osFontGetFile(regular.get())).find("Bold"), std::string::npos);
  EXPECT_NE(std::string(osFontGetFile(bold.get())).find("Bold"), std::string::npos);
  EXPECT_STREQ(osFontGetFile(standard.get()), osFontGetFile(regular.get()));
}

TEST(OsFont, ImpossibleSizesFail) {
  for (int size : {0, -5, 1001, 100000}) {
    EXPECT_EQ(osFontCreate("Arial", size, 0), nullptr) << size;
    EXPECT_NE(std::string(osFontError()).find("out of range"), std::string::npos) << osFontError();
  }
  OsFontABC abc;
  EXPECT_FALSE(osFontGetABC(nullptr, 'A', &abc));
  EXPECT_EQ(osFontGetCharWidth(nullptr, 'A'), 0);
}

TEST(OsFont, Windows1252HighBytes) {
  struct Case {
    unsigned char byte;
    unsigned code;
  } cases[] = {{0x80, 0x20AC}, {0x8A, 0x0160}, {0x99, 0x2122}, {0x9F, 0x0178}, {0x81, 0x81},
               {0x9D, 0x9D},   {0x41, 0x41},   {0x7F, 0x7F},   {0xA0, 0xA0},   {0xE9, 0xE9}};
  for (const Case& c : cases)
    EXPECT_EQ(osFontFromWindows1252(c.byte), c.code) << std::hex << int(c.byte);
}

// Per code: advance, xMin and xMax in font units, and the Windows ascent and
// descent of the file, as fontTools reads them.
struct FileMetrics {
  int winAscent = 0, winDescent = 0;
  std::map<unsigned, std::array<int, 3>> glyphs;
};

bool ReadWithFontTools(const std::string& file, const std::string& codes, FileMetrics* out) {
  const std::string command =
      "/usr/bin/python3 -c '\n"
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "f = TTFont(sys.argv[1])\n"
      "print(f[\"OS/2\"].usWinAscent, f[\"OS/2\"].usWinDescent)\n"
      "cmap = f.getBestCmap(); glyf = f[\"glyf\"]; hmtx = f[\"hmtx\"]\n"
      "for c in sys.argv[2]:\n"
      "  g = cmap[ord(c)]; adv = hmtx[g][0]; gl = glyf[g]\n"
      "  x0 = getattr(gl, \"xMin\", 0); x1 = getattr(gl, \"xMax\", 0)\n"
      "  print(ord(c), adv, x0, x1)\n"
      "' '" +
      file + "' '" + codes + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  std::string text;
  char buffer[256];
  while (fgets(buffer, sizeof(buffer), pipe))
    text += buffer;
  if (pclose(pipe) != 0) return false;
  std::istringstream in(text);
  in >> out->winAscent >> out->winDescent;
  unsigned code;
  int adv, x0, x1;
  while (in >> code >> adv >> x0 >> x1)
    out->glyphs[code] = {adv, x0, x1};
  return out->glyphs.size() == codes.size();
}

TEST(OsFont, WidthsAgreeWithTheFontFilesOwnMetrics) {
  if (std::system("/usr/bin/python3 -c 'import fontTools' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-fonttools is not installed (scripts/deps.sh installs it)";
  const std::string codes = "AWijl1 .@";
  struct Case {
    const char* family;
    int size;
  } cases[] = {{"ms sans serif", 10}, {"courier", 8}, {"Arial", 24}, {"Arial", 13}};
  for (const Case& c : cases) {
    FontPtr font(osFontCreate(c.family, c.size, 0));
    ASSERT_NE(font, nullptr) << osFontError();
    FileMetrics file;
    ASSERT_TRUE(ReadWithFontTools(osFontGetFile(font.get()), codes, &file))
        << osFontGetFile(font.get());
    const double scale = double(c.size) / (file.winAscent + file.winDescent);
    OsFontMetrics m;
    osFontGetMetrics(font.get(), &m);
    EXPECT_EQ(m.ascent, std::lround(file.winAscent * scale)) << c.family;
    for (char ch : codes) {
      const auto& [advance, xMin, xMax] = file.glyphs[static_cast<unsigned char>(ch)];
      OsFontABC abc;
      ASSERT_TRUE(osFontGetABC(font.get(), static_cast<unsigned char>(ch), &abc));
      EXPECT_NEAR(abc.a + abc.b + abc.c, advance * scale, 1e-3) << c.family << " " << ch;
      EXPECT_NEAR(abc.a, xMin * scale, 1e-3) << c.family << " " << ch;
      EXPECT_NEAR(abc.b, (xMax - xMin) * scale, 1e-3) << c.family << " " << ch;
      EXPECT_EQ(osFontGetCharWidth(font.get(), static_cast<unsigned char>(ch)),
                std::lround(advance * scale))
          << c.family << " " << ch;
    }
  }
}

}  // namespace
