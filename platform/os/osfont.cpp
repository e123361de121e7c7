/*
 * Finds an installed font through fontconfig, opens it with FreeType and scales it so that ascent
 * plus descent fill the requested cell height. osFontCreate maps the family, picks the file, and
 * stores the face with one factor from font units to pixels. The ABC widths, the character widths
 * and the advances in the display lists are computed with that same factor, so measured and drawn
 * text agree up to rounding. Measuring and rendering both load glyphs into the face's single slot,
 * so each load replaces the glyph before it, even though the font is passed as const.
 */
#include "platform/os/osfont.h"

#include <GL/gl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <strings.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

struct OsFont {
  FT_Face face = nullptr;
  std::string family;
  std::string file;
  OsFontMetrics metrics;
  double scale = 1.0;  // font units to pixels
};

namespace {

// Holds the latest failure; a later success does not clear it, so it means something just after a
// call has failed.
thread_local std::string lastError;

// The families the programs ask for, on the fonts Debian installs with
// fonts-dejavu-core and fonts-liberation.
struct FamilyMapping {
  const char* asked;
  const char* installed;
};
constexpr FamilyMapping kFamilies[] = {
    {"ms sans serif", "DejaVu Sans"},
    {"microsoft sans serif", "DejaVu Sans"},
    {"ms shell dlg", "DejaVu Sans"},
    {"tahoma", "DejaVu Sans"},
    {"verdana", "DejaVu Sans"},
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"courier", "Liberation Mono"},
    {"courier new", "Liberation Mono"},
    {"lucida console", "DejaVu Sans Mono"},
    {"times new roman", "Liberation Serif"},
    {"times", "Liberation Serif"},
};

constexpr int kMaxCellHeight = 1000;

// 0x80-0x9F of Windows-1252; 0 where the code page leaves a byte undefined.
constexpr unsigned short kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// FreeType is initialised on first use and shared by the fonts. A failure is remembered as null
// and not tried again.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) made = nullptr;
    return made;
  }();
  return library;
}

// The file fontconfig picks for the family and weight, or false.
bool MatchFile(const char* family, int weight, std::string* file, int* index,
               std::string* matchedFamily) {
  if (!FcInit()) {
    lastError = "fontconfig cannot be initialised";
    return false;
  }
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) {
    lastError = "out of memory";
    return false;
  }
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  // Weight 0 leaves the choice to fontconfig's defaults. Other weights are converted, because
  // fontconfig counts on its own scale and not in 100..900.
  if (weight > 0) FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
  // Both substitutions have to run before FcFontMatch, which expects a pattern completed by the
  // configuration and the defaults.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  FcChar8* path = nullptr;
  FcChar8* name = nullptr;
  bool found = false;
  // The strings fetched from the match belong to it, so they are copied out before it is destroyed
  // below.
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
    *file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
      *matchedFamily = reinterpret_cast<const char*>(name);
    found = true;
  }
  if (match) FcPatternDestroy(match);
  if (!found) lastError = std::string("no installed font for ") + family;
  return found;
}

// The cell of the font in its own units: the extent Windows metrics give the
// ascent and descent, else the horizontal header's.
void CellUnits(FT_Face face, int* ascent, int* descent) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF. A table whose two values add up to
  // zero is passed over too, since osFontCreate divides by the sum.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    *ascent = os2->usWinAscent;
    *descent = os2->usWinDescent;
    return;
  }
  *ascent = face->ascender;
  *descent = -face->descender;
  // Last resort for a font with no usable extents: the em square becomes the cell, with nothing
  // below the baseline, which keeps the divisor in osFontCreate above zero.
  if (*ascent + *descent <= 0) {
    *ascent = face->units_per_EM;
    *descent = 0;
  }
}

// Loads the glyph's metrics in font units into the face's slot, where the caller reads them before
// the next load. A code the font lacks gives glyph index 0, the missing-glyph box, and still
// succeeds.
bool LoadUnscaled(const OsFont* font, unsigned code) {
  if (!font || !font->face) return false;
  const FT_UInt glyph = FT_Get_Char_Index(font->face, code);
  return FT_Load_Glyph(font->face, glyph, FT_LOAD_NO_SCALE) == 0;
}

// Compiles the bitmap of the glyph loaded in the face's slot into the list
// being built.
void EmitBitmap(const OsFont* font, float advance, std::vector<GLubyte>* rows) {
  FT_GlyphSlot slot = font->face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  const int width = static_cast<int>(bitmap.width);
  const int height = static_cast<int>(bitmap.rows);
  // Eight pixels share a byte: a width of 9 needs 2 bytes. The rows are packed without padding,
  // which relies on the unpack alignment of 1 set in osFontMakeLists.
  const int stride = (width + 7) / 8;
  rows->assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
  const int pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
  // FreeType's rows run downwards, OpenGL's bitmaps upwards.
  for (int y = 0; y < height; y++) {
    // A negative pitch means that the buffer begins with the bottom row. With height 3, the top
    // row (y = 0) is then read from row 2, otherwise from row 0; in both cases it is written to
    // row 2.
    const int sourceRow = bitmap.pitch < 0 ? height - 1 - y : y;
    const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(sourceRow) * pitch;
    GLubyte* target = rows->data() + static_cast<size_t>(height - 1 - y) * stride;
    for (int x = 0; x < stride; x++)
      target[x] = source[x];
  }
  // The origin is the baseline point measured from the bitmap's lower left corner. A left bearing
  // of 1, a top of 7 and a height of 9 give (-1, 2): drawn one pixel to the right, with two rows
  // below the baseline. A glyph without pixels, such as a space, passes null and still moves the
  // raster position.
  glBitmap(width, height, static_cast<GLfloat>(-slot->bitmap_left),
           static_cast<GLfloat>(height - slot->bitmap_top), advance, 0.0f,
           rows->empty() ? nullptr : rows->data());
}

}  // namespace

const char* osFontMapFamily(const char* family) {
  if (!family) return nullptr;
  for (const FamilyMapping& m : kFamilies)
    if (strcasecmp(m.asked, family) == 0) return m.installed;
  return nullptr;
}

OsFont* osFontCreate(const char* family, int cellHeight, int weight) {
  if (cellHeight < 1 || cellHeight > kMaxCellHeight) {
    lastError = "cell height " + std::to_string(cellHeight) + " out of range";
    return nullptr;
  }
  if (!Library()) {
    lastError = "FreeType cannot be initialised";
    return nullptr;
  }
  const char* asked = family ? family : "";
  // A family missing from the table is passed to fontconfig under its own name.
  const char* mapped = osFontMapFamily(asked);
  std::string file, matched;
  int index = 0;
  if (!MatchFile(mapped ? mapped : asked, weight, &file, &index, &matched)) return nullptr;

  FT_Face face = nullptr;
  if (FT_New_Face(Library(), file.c_str(), index, &face) != 0) {
    lastError = "cannot load " + file;
    return nullptr;
  }
  // Glyphs are looked up by Unicode code point throughout, so a face without such a character map
  // is refused here.
  if (!FT_IS_SCALABLE(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    FT_Done_Face(face);
    lastError = file + " is not a scalable font with Unicode characters";
    return nullptr;
  }
  int ascentUnits = 0, descentUnits = 0;
  CellUnits(face, &ascentUnits, &descentUnits);
  // Example: a cell of 16 pixels with 1900 units above and 500 below the baseline gives 16 / 2400.
  // An em of 2048 units is then about 13.65 pixels, which is 874 in FreeType's 64ths.
  const double scale = static_cast<double>(cellHeight) / (ascentUnits + descentUnits);
  const auto emSize = static_cast<FT_F26Dot6>(std::lround(face->units_per_EM * scale * 64.0));
  // At 72 dpi a point is one pixel, so the size can be passed in pixels.
  if (FT_Set_Char_Size(face, 0, emSize > 0 ? emSize : 1, 72, 72) != 0) {
    FT_Done_Face(face);
    lastError = "cannot size " + file;
    return nullptr;
  }

  auto* font = new OsFont;
  font->face = face;
  font->file = file;
  font->family = matched.empty() ? asked : matched;
  font->scale = scale;
  font->metrics.height = cellHeight;
  font->metrics.ascent = static_cast<int>(std::lround(ascentUnits * scale));
  // Taken as the remainder and not rounded by itself, so that ascent and descent add up to exactly
  // the cell height. In the example above, 12.67 becomes 13 and leaves 3.
  font->metrics.descent = cellHeight - font->metrics.ascent;
  return font;
}

void osFontDelete(OsFont* font) {
  if (!font) return;
  if (font->face) FT_Done_Face(font->face);
  delete font;
}

const char* osFontError() {
  return lastError.c_str();
}

const char* osFontGetFamily(const OsFont* font) {
  return font ? font->family.c_str() : "";
}

const char* osFontGetFile(const OsFont* font) {
  return font ? font->file.c_str() : "";
}

void osFontGetMetrics(const OsFont* font, OsFontMetrics* metrics) {
  if (!metrics) return;
  *metrics = font ? font->metrics : OsFontMetrics{};
}

bool osFontGetABC(const OsFont* font, unsigned code, OsFontABC* abc) {
  if (!abc || !LoadUnscaled(font, code)) return false;
  // Unhinted, from the outline in font units, so that widths do not depend
  // on the rasteriser.
  const FT_Glyph_Metrics& m = font->face->glyph->metrics;
  const double a = static_cast<double>(m.horiBearingX) * font->scale;
  const double b = static_cast<double>(m.width) * font->scale;
  const double advance = static_cast<double>(m.horiAdvance) * font->scale;
  abc->a = static_cast<float>(a);
  abc->b = static_cast<float>(b);
  // Negative when the box reaches past the advance: with an advance of 8, a = 1 and b = 7.5, c is
  // -0.5.
  abc->c = static_cast<float>(advance - a - b);
  return true;
}

int osFontGetCharWidth(const OsFont* font, unsigned code) {
  if (!LoadUnscaled(font, code)) return 0;
  // The display lists move by the unrounded advance, so a sum of these widths can drift from the
  // drawn length: ten glyphs of 7.4 pixels measure 70 but draw 74.
  return static_cast<int>(
      std::lround(static_cast<double>(font->face->glyph->metrics.horiAdvance) * font->scale));
}

unsigned osFontFromWindows1252(unsigned char byte) {
  // 0x80 becomes 0x20AC, while the undefined byte 0x81 has a zero entry and comes back as 0x81.
  if (byte >= 0x80 && byte <= 0x9F && kWindows1252High[byte - 0x80])
    return kWindows1252High[byte - 0x80];
  return byte;
}

bool osFontMakeLists(const OsFont* font, unsigned firstCode, int count, unsigned listBase,
                     bool windows1252) {
  if (!font || !font->face || count <= 0) return false;
  // glBitmap reads its rows through the client's unpack settings, so they are set to match
  // EmitBitmap's packing and the caller's values are restored at the end.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  // Many codes share one glyph (every code the font lacks draws its
  // missing-glyph box): the later lists call the first.
  std::unordered_map<FT_UInt, unsigned> listOfGlyph;
  // One buffer serves the whole range: OpenGL copies the bitmap while the list is compiled, so the
  // next glyph may overwrite it.
  std::vector<GLubyte> rows;
  bool ok = true;
  for (int i = 0; i < count; i++) {
    unsigned code = firstCode + static_cast<unsigned>(i);
    if (windows1252 && code < 256) code = osFontFromWindows1252(static_cast<unsigned char>(code));
    const FT_UInt glyph = FT_Get_Char_Index(font->face, code);
    const unsigned list = listBase + static_cast<unsigned>(i);
    FT_Fixed advanceUnits = 0;
    glNewList(list, GL_COMPILE);
    auto known = listOfGlyph.find(glyph);
    if (known != listOfGlyph.end()) {
      // The later list depends on the first one, so deleting or refilling that first list also
      // changes what this one draws.
      glCallList(known->second);
    } else if (FT_Get_Advance(font->face, glyph, FT_LOAD_NO_SCALE, &advanceUnits) == 0 &&
               FT_Load_Glyph(font->face, glyph, FT_LOAD_TARGET_MONO) == 0 &&
               FT_Render_Glyph(font->face->glyph, FT_RENDER_MODE_MONO) == 0) {
      // The raster position moves by the advance the widths report.
      EmitBitmap(font, static_cast<float>(static_cast<double>(advanceUnits) * font->scale), &rows);
      // Remembered after a successful rendering only, so that no list calls one that was left
      // empty by a failure.
      listOfGlyph.emplace(glyph, list);
    } else {
      // The loop goes on after a failure: this list is closed empty and the remaining ones are
      // still made.
      ok = false;
      lastError = "cannot render the glyph of code " + std::to_string(code);
    }
    glEndList();
  }
  glPopClientAttrib();
  return ok;
}
