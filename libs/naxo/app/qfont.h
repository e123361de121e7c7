// QFont: the text font of the 2D canvas. A font of a size above 0 is a system
// font whose glyphs Create turns into OpenGL display lists (one list per
// character code); a font of size 0 is a texture font of the graphics
// library, loaded from its font description. The font answers the metrics
// widgets lay text out with (line height, ascent, descent, character and
// string widths). It owns its system font and its texture font.
#pragma once

#include "naxo/core/qobject.h"

class DTexFont;
class QColor;
struct OsFont;
class qstring;

// The texture-font services of the graphics library, which sits above this
// one. It fills them in before its first texture font is made; without them a
// texture font does not load.
struct QTexFontHooks {
  // A loaded font, or null when its description or image could not be read.
  DTexFont* (*load)(const char* name) = nullptr;
  void (*destroy)(DTexFont* font) = nullptr;
  float (*height)(const DTexFont* font) = nullptr;
  float (*width)(const DTexFont* font, const char* text, int len) = nullptr;
  float (*widthW)(const DTexFont* font, const char16_t* text, int len) = nullptr;
  void (*setScale)(DTexFont* font, float sx, float sy) = nullptr;
  float (*scaleX)(const DTexFont* font) = nullptr;
  float (*scaleY)(const DTexFont* font) = nullptr;
  // True when the font holds codes above 255.
  bool (*isWide)(const DTexFont* font) = nullptr;
  // Draws in the colour with the bottom-left at (x, y), GL window coordinates.
  void (*paint)(DTexFont* font, const QColor& colour, const char* text, float x, float y,
                int len) = nullptr;
  void (*paintW)(DTexFont* font, const QColor& colour, const char16_t* text, float x, float y,
                 int len) = nullptr;
};

void QSetTexFontHooks(const QTexFontHooks& hooks);
const QTexFontHooks& QGetTexFontHooks();

class QFont : public QObject {
 public:
  enum { FLAG_WIDE = 0x1 };

  QFont(const char* family, int size, int style = 0, int weightIndex = 0, int extra = 0);
  // A texture font: the name of its description without ".dtf".
  explicit QFont(const char* name);
  ~QFont() override;
  QFont(const QFont&) = delete;
  QFont& operator=(const QFont&) = delete;

  const char* GetClassName() const override { return "QFont"; }
  void DbgPrint() const override;

  void SetListType(int type) { listType = type; }
  void SetArabic(bool on) { listType = on ? 1 : 0; }
  void SetComplete(bool on) { listType = on ? 2 : 0; }
  void SetCurrency(bool on) { listType = on ? 3 : 0; }
  int GetListType() const { return listType; }
  void SetResX(int res);
  void SetResY(int res);

  // Builds the font; false when it could not be made (nothing is drawn with
  // it then).
  bool Create();

  int GetListBase() const { return listBase; }
  float GetHeight(int ignored = 0) const;
  float GetHeightF(int ignored = 0) const { return GetHeight(ignored); }
  float GetAscent() const;
  float GetDescent() const;

  void SetScale(float sx, float sy);
  float GetScaleX() const;
  float GetScaleY() const;

  // A system font's character width from its ABC widths: a + b when the
  // left bearing a is positive, else c + b when c is, else the box b.
  static float WidthFromABC(float a, float b, float c);
  float GetCharWidth(unsigned short code) const;
  float GetCharWidth(char c) const;
  // len -1 means up to the terminator; a null or empty text measures 0.
  float GetTextWidth(const char* text, int len = -1) const;
  float GetTextWidth(const char16_t* text, int len = -1) const;
  float GetTextWidth(const qstring& text, int len = -1) const;

  // Non-null only for a texture font after a successful Create.
  DTexFont* GetTexFont() const { return texFont; }
  // Non-null only for a system font after a successful Create.
  const OsFont* GetSystemFont() const { return systemFont; }
  bool IsTexFont() const { return texFont != nullptr; }
  int GetFlags() const { return flags; }
  const char* GetFamily() const { return family; }
  int GetSize() const { return size; }
  int GetStyle() const { return style; }
  int GetWeightIndex() const { return weightIndex; }
  int GetResX() const { return resX; }
  int GetResY() const { return resY; }

  // Draws with the texture font, else with the glyph lists (nothing before a
  // successful Create). (x, y) is the GL window position of the text's
  // bottom-left for a texture font, of its baseline for a system font.
  void PaintText(const QColor& colour, const char* text, float x, float y, int len) const;
  void PaintText(const QColor& colour, const char16_t* text, float x, float y, int len) const;

 private:
  bool CreateSystemFont();

  int flags = 0;
  int* createdMarker = nullptr;  // owned; nothing sets it, so resolutions stay changeable
  DTexFont* texFont = nullptr;   // owned
  OsFont* systemFont = nullptr;  // owned
  float metricHeight = 0.0f;
  float metricAscent = 0.0f;
  float metricDescent = 0.0f;
  char* family = nullptr;  // owned copy
  int size = 0;
  int style = 0;
  int weightIndex = 0;
  int extra = 0;
  int resX = 100;
  int resY = 100;
  int listBase = 0;
  int listType = 0;
  int listCount = 0;  // lists reserved from listBase
};
