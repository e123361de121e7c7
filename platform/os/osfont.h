// System fonts of the platform layer, over fontconfig and FreeType. A font is
// asked for by a family name the programs use ("ms sans serif", "courier",
// "Arial"), which our own table maps to an installed family, and by its cell
// height in pixels (ascent + descent). It answers text metrics and ABC widths
// and turns glyphs into OpenGL bitmaps in display lists. Main thread only;
// the caller owns a font and deletes it with osFontDelete.
#pragma once

struct OsFont;

struct OsFontMetrics {
  int height = 0;  // the cell: ascent + descent, the size asked for
  int ascent = 0;
  int descent = 0;
};

// Pixels: a the left bearing, b the width of the glyph's box, c what is left
// of the advance (advance = a + b + c).
struct OsFontABC {
  float a = 0.0f;
  float b = 0.0f;
  float c = 0.0f;
};

// The installed family our table gives for a family name (case does not
// matter), or null when the table has none; fontconfig then substitutes.
const char* osFontMapFamily(const char* family);

// cellHeight is the font's height in pixels, 1..1000; weight 0 is the
// default, else 100..900 (400 regular, 700 bold). Null, with osFontError,
// when no installed font can be loaded.
OsFont* osFontCreate(const char* family, int cellHeight, int weight);
void osFontDelete(OsFont* font);
const char* osFontError();

// The installed family and file that the font was made from.
const char* osFontGetFamily(const OsFont* font);
const char* osFontGetFile(const OsFont* font);
void osFontGetMetrics(const OsFont* font, OsFontMetrics* metrics);

// Unicode code points; a code the font lacks measures as its missing-glyph
// box. False only when the glyph cannot be read.
bool osFontGetABC(const OsFont* font, unsigned code, OsFontABC* abc);
// The advance rounded to whole pixels; 0 when the glyph cannot be read.
int osFontGetCharWidth(const OsFont* font, unsigned code);

// The code point of an 8-bit character in Windows-1252: the bytes 0x80-0x9F
// (128 is the Euro sign); every other byte is its own code.
unsigned osFontFromWindows1252(unsigned char byte);

// Fills count display lists from listBase: list i draws the glyph of code
// firstCode + i as a bitmap whose origin sits on the baseline at the raster
// position and moves the raster position on by the glyph's advance. With
// windows1252 the codes are 8-bit characters (see osFontFromWindows1252).
// The lists must be reserved (glGenLists) and a GL context current. False
// when a glyph could not be rendered (the lists made so far stay).
bool osFontMakeLists(const OsFont* font, unsigned firstCode, int count, unsigned listBase,
                     bool windows1252);
