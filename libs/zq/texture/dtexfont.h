// DTexFont: a bitmap font held in one texture. A ".dtf" description (an ini
// tree) gives every character's glyph rectangle in the image "<name>.tga" and
// its metrics; a string is drawn as one textured quad per character. The 2D
// text of the programs (console, dashboards, canvas fonts of size 0) goes
// through it. The font owns its glyph tables and holds its textures by
// reference.
#pragma once

#include <vector>

#include "naxo/core/qcolor.h"

class DBitMapTexture;
class QFont;
class qstring;

struct DTexFontGlyph {
  int code = 0;
  int x = 0;  // top-left of the glyph in the image, pixels
  int y = 0;
  int width = 0;  // the file's "wid" plus 1
  int height = 0;
  int advance = 0;
  int bearingX = 0;
  float uMin = 0.0f;
  float vMin = 0.0f;
  float uMax = 0.0f;
  float vMax = 0.0f;
};

class DTexFont {
 public:
  enum { BOLD = 0x2, WIDE = 0x4 };
  static constexpr int kMaxRanges = 5;

  // With a name, loads "<name>.dtf" and its image at once.
  explicit DTexFont(const char* name = nullptr);
  ~DTexFont();
  DTexFont(const DTexFont&) = delete;
  DTexFont& operator=(const DTexFont&) = delete;

  // Frees the glyphs and gives both textures back.
  void Clear();
  // True when the description and the image were read.
  bool Load(const char* name);
  bool IsLoaded() const { return loaded; }

  // The glyph of a code, or null.
  const DTexFontGlyph* FindGlyph(int code) const;
  const DTexFontGlyph* FindOutlineGlyph(int code) const;

  void SetScale(float x, float y) {
    scaleX = x;
    scaleY = y;
  }
  float GetScaleX() const { return scaleX; }
  float GetScaleY() const { return scaleY; }
  void SetSlant(float s, float sp) {
    slant = s;
    spare = sp;
  }
  float GetSlant() const { return slant; }
  void SetSpacing(float s) { spacing = s; }
  float GetSpacing() const { return spacing; }
  void SetBold(bool on) { flags = on ? (flags | BOLD) : (flags & ~BOLD); }
  void SetBoldOffset(float offset) { boldOffset = offset; }
  void SetColor(const QColor& c) { colour.Set(c); }
  const QColor& GetColor() const { return colour; }
  int GetFlags() const { return flags; }
  // True when the font holds codes above 255 (its text is 16-bit).
  bool IsWide() const { return (flags & WIDE) != 0; }

  // Line height: the first glyph's height times the vertical scale; the text
  // is not looked at.
  float GetHeight(const char* text = nullptr) const;
  // Sum of advance x scaleX + spacing over the characters within
  // minChar..maxChar that have a glyph; count -1 means the whole text.
  float GetWidth(const char* text, int count = -1) const;
  // The same over 16-bit codes up to a 0 (or count codes when count >= 0).
  float GetWidthW(const char16_t* text, int count = -1) const;
  float GetStringWidth(const qstring& text) const;
  float GetCharAdvance(int code) const;

  // Draws the text with its bottom-left at (x, y) in GL window coordinates
  // (y up); returns the pen x after the last character. Length -1 means up to
  // the end.
  int Paint(const char* text, float x, float y, int length = -1) const;
  int PaintW(const char16_t* text, float x, float y, int length = -1) const;
  int PaintString(const qstring& text, float x, float y, int length = -1) const;

  // The generator: renders the codes of one to three ranges (first..last
  // each) of a created system font into the atlas "<name>.tga" (glyphs white
  // on black, coverage copied into alpha) and writes their rectangles to
  // "<name>.dtf". Each glyph cell is the character's width by the font's
  // height, both divided by `reduction`; rows fill the image from the top.
  // Codes 128 and 164 take the euro sign of an "Arial" font of the same
  // size. Drawing uses the application's shell canvas. With `measureOnly`
  // nothing is drawn or written. False, with nothing written, when the
  // glyphs do not fit the image or the font cannot be drawn.
  bool Create(QFont* font, int imageWidth, int imageHeight, int first1, int last1, const char* name,
              int reduction = 1, int ranges = 1, int first2 = 0, int last2 = 0, int first3 = 0,
              int last3 = 0, bool measureOnly = false);

  int GetVersion() const { return version; }
  int GetMinChar() const { return minChar; }
  int GetMaxChar() const { return maxChar; }
  int GetGlyphCount() const { return glyphCount; }
  int GetRangeCount() const { return rangeCount; }
  bool HasOutline() const { return outlineTexture != nullptr; }
  // True when a glyph code lies in 1536..1791 (Arabic).
  bool HasArabic() const;
  DBitMapTexture* GetTexture() const { return texture; }

 private:
  // A code's index into the glyph tables, or -1.
  int GlyphIndex(int code) const;
  // One pass of quads over the codes; draws only codes with glyphs (and,
  // when `checkRange`, within minChar..maxChar). Returns the final pen.
  template <typename Char>
  float PaintPass(const Char* text, int length, float x, float y, bool checkRange) const;
  template <typename Char>
  int PaintText(const Char* text, float x, float y, int length, bool wide) const;
  template <typename Char>
  float WidthOf(const Char* text, int count) const;

  int version = 1;
  int minChar = 0;
  int maxChar = 0;
  int outline = 0;
  int glyphCount = 0;
  std::vector<DTexFontGlyph> glyphs;
  std::vector<DTexFontGlyph> outlineGlyphs;
  int rangeStart[kMaxRanges] = {};
  int rangeEnd[kMaxRanges] = {};
  int rangeBase[kMaxRanges] = {};
  int rangeCount = 0;
  DBitMapTexture* texture = nullptr;         // attached
  DBitMapTexture* outlineTexture = nullptr;  // attached
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float slant = 0.0f;
  float spare = 0.0f;
  float spacing = 0.0f;
  float boldOffset = 1.0f;
  QColor colour{255, 255, 255, 255};
  int flags = 0;
  bool loaded = false;
};
