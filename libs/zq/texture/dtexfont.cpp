/*
 * Loads bitmap fonts, measures and draws strings with them, and generates new font files from a
 * system font. Load stores the glyphs in file order and condenses their codes into ranges;
 * measuring and drawing both turn a code into a glyph through those ranges. Drawing runs the same
 * quads twice, once for colour and once for alpha. Create only produces the two files: it attaches
 * no texture and builds no ranges, so the result must be loaded before it can be drawn. A table of
 * hooks, registered during static initialization, gives the application library access to all
 * this.
 */
#include "zq/texture/dtexfont.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <GL/glu.h>

#include <memory>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qimage.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qinfoiterator.h"
#include "naxo/core/qstring.h"
#include "naxo/core/qsystem.h"
#include "zq/texture/dbitmaptexture.h"

namespace {

// Longest key built from a glyph entry's name (the full name is at most 1023).
constexpr int kKeySize = 1100;
// Length of "chars.char", after which an entry's name holds its code.
constexpr int kCodeOffset = 10;
constexpr long kMaxCode = 0x10000;

// Reads "<name><suffix>.tga" into a texture: glyph pixels white, empty
// pixels black, coverage kept in alpha. Null when the image cannot be read.
DBitMapTexture* LoadGlyphImage(const char* name, const char* suffix, float* w, float* h) {
  char path[kKeySize];
  snprintf(path, sizeof(path), "%s%s.tga", name, suffix);
  QImage image(path);
  // The loop below steps four bytes per pixel and reads coverage from the fourth, so other depths
  // are refused. The size check also keeps SetCoordinates from dividing by zero.
  if (!image.IsRead() || !image.GetBuffer() || image.GetDepth() != 32 || image.GetWidth() <= 0 ||
      image.GetHeight() <= 0)
    return nullptr;
  std::uint8_t* p = image.GetBuffer();
  const long count = static_cast<long>(image.GetWidth()) * image.GetHeight();
  for (long i = 0; i < count; i++, p += 4) {
    // Any coverage at all makes the pixel fully white, and the soft edge lives in alpha alone: a
    // pixel with alpha 40 becomes 255, 255, 255, 40. Text colour can then be applied by modulation
    // without dark fringes from the image.
    const std::uint8_t v = p[3] ? 255 : 0;
    p[0] = p[1] = p[2] = v;
  }
  auto* texture = new DBitMapTexture();
  texture->SetName(path);
  texture->DisableCompression();
  texture->SetBitMap(&image);
  *w = static_cast<float>(image.GetWidth());
  *h = static_cast<float>(image.GetHeight());
  return texture;
}

// The code after "chars.char" in an entry's full name; 0 for a shorter name.
// Codes are 16-bit; the bound keeps the range arithmetic in int.
int CodeFromName(const char* fullName) {
  if (static_cast<int>(strlen(fullName)) <= kCodeOffset) return 0;
  // "chars.char65" gives 65. A suffix that does not start with a number gives 0.
  const long code = strtol(fullName + kCodeOffset, nullptr, 10);
  return static_cast<int>(std::clamp(code, -kMaxCode, kMaxCode));
}

// Turns a pixel rectangle into texture coordinates. Image rows count from the top but v counts
// from the bottom, hence the flip: y 0 and height 16 in a 64-pixel image give v 0.75 to 1. The
// right edge is pulled in by 1.5 pixels to keep filtering off the next glyph: x 10 and width 9 end
// at 17.5, not 19.
void SetCoordinates(DTexFontGlyph* g, float w, float h) {
  g->uMin = static_cast<float>(g->x) / w;
  g->uMax = (static_cast<float>(g->x + g->width) - 1.5f) / w;
  g->vMin = 1.0f - static_cast<float>(g->y + g->height) / h;
  g->vMax = 1.0f - static_cast<float>(g->y) / h;
}

int TextLength(const char* text) {
  return static_cast<int>(strlen(text));
}
int TextLength(const char16_t* text) {
  int n = 0;
  while (text[n])
    n++;
  return n;
}

int CodeOf(char c) {
  // Where char is signed, a byte such as 0xE9 would become negative; the cast makes it 233, so it
  // can match a glyph code.
  return static_cast<unsigned char>(c);
}
int CodeOf(char16_t c) {
  return static_cast<int>(c);
}

}  // namespace

DTexFont::DTexFont(const char* name) {
  if (name) Load(name);
}

DTexFont::~DTexFont() {
  Clear();
}

// Leaves version, minChar, maxChar and the range bounds alone; with rangeCount at 0 no lookup
// reads the bounds. Scale, spacing, colour and the bold flag are drawing settings and survive too.
void DTexFont::Clear() {
  glyphs.clear();
  outlineGlyphs.clear();
  glyphCount = 0;
  rangeCount = 0;
  loaded = false;
  ZQ_DETACH_TEXTURE(texture);
  ZQ_DETACH_TEXTURE(outlineTexture);
}

bool DTexFont::Load(const char* name) {
  // The old font is dropped before anything is checked, so a failed load leaves no font rather
  // than the previous one.
  Clear();
  if (!name) return false;
  // The keys of another load must not linger.
  version = 1;
  minChar = maxChar = outline = 0;
  flags &= ~WIDE;
  for (int i = 0; i < kMaxRanges; i++)
    rangeStart[i] = rangeEnd[i] = rangeBase[i] = 0;

  char path[kKeySize];
  snprintf(path, sizeof(path), "%s.dtf", name);
  if (!QFileExists(path)) {
    qwarn("DTexFont:Load(%s) failed", name);
    return false;
  }
  QInfo info(path, QInfo::QUIET);

  minChar = info.GetInt("general.minchar", 0);
  maxChar = info.GetInt("general.maxchar", 0);
  version = info.GetInt("general.version", 1);
  outline = info.GetInt("general.outline", 0);
  const bool hasChars = info.IsTree("chars");
  const int children = hasChars ? info.GetChildCount("chars") : 0;
  // One spare zeroed entry keeps both tables non-empty even without characters. The outline table
  // is filled with zeroed entries even when there is no outline image, so callers should ask
  // HasOutline before relying on FindOutlineGlyph.
  glyphs.assign(static_cast<size_t>(children) + 1, DTexFontGlyph{});
  outlineGlyphs.assign(static_cast<size_t>(children) + 1, DTexFontGlyph{});

  float w = 0.0f, h = 0.0f;
  texture = LoadGlyphImage(name, "", &w, &h);
  if (!texture) return false;
  float wo = 0.0f, ho = 0.0f;
  // A missing outline image does not fail the load; outlineTexture just stays null.
  if (outline > 0) outlineTexture = LoadGlyphImage(name, "_outline", &wo, &ho);

  if (hasChars) {
    QInfoIterator it(&info, "chars");
    qstring entry;
    char key[kKeySize];
    auto get = [&](const char* suffix, int def) {
      snprintf(key, sizeof(key), "%s.%s", entry.cstr(), suffix);
      return info.GetInt(key, def);
    };
    for (int n = 0; n < children && it.GetNext(&entry, false); n++) {
      DTexFontGlyph& g = glyphs[static_cast<size_t>(n)];
      g.x = get("x", -1);
      // An entry without x ends the reading, but the glyphs before it are kept and the load still
      // succeeds.
      if (g.x == -1) {
        qwarn("No X defined for texfont %s, entry %d\n", name, n);
        break;
      }
      g.y = get("y", 0);
      g.width = get("wid", 0) + 1;
      g.height = get("hgt", 0);
      // Version 1 descriptions take their advance from the width: "wid" 7 gives width 8 and
      // advance 8, with no bearing.
      g.advance = version > 1 ? get("advance", 0) : g.width;
      g.bearingX = version > 1 ? get("bearingx", 0) : 0;
      g.code = CodeFromName(entry.cstr());
      if (g.code > 255) flags |= WIDE;

      // Consecutive codes extend the current range; any other code, a repeated or lower one
      // included, opens a new one. Codes 32..126 followed by 160..255 make two ranges. GlyphIndex
      // scans the ranges in order and stops at the first whose end reaches the code, so entries
      // must come in ascending order of code.
      if (rangeCount == 0) {
        rangeStart[0] = rangeEnd[0] = g.code;
        rangeCount = 1;
      } else if (g.code == rangeEnd[rangeCount - 1] + 1) {
        rangeEnd[rangeCount - 1] = g.code;
      } else {
        // Tested before the write, because the range arrays hold kMaxRanges entries.
        if (rangeCount == kMaxRanges) qfatal("DTexFont (%s) has too many ranges", name);
        rangeStart[rangeCount] = rangeEnd[rangeCount] = g.code;
        rangeCount++;
      }
      SetCoordinates(&g, w, h);
      glyphCount = n + 1;

      // The outline entry sits at the same index and shares code and metrics, so one GlyphIndex
      // result serves both tables.
      if (outlineTexture) {
        DTexFontGlyph& o = outlineGlyphs[static_cast<size_t>(n)];
        o.code = g.code;
        o.advance = g.advance;
        o.bearingX = g.bearingX;
        o.x = get("outline.x", -1);
        o.y = get("outline.y", -1);
        o.width = get("outline.wid", 0) + 1;
        o.height = get("outline.hgt", 0);
        SetCoordinates(&o, wo, ho);
      }
    }
  }
  // Each base is the number of glyphs in the ranges before it. For 32..126 and 160..255 the bases
  // are 0 and 95.
  int base = 0;
  for (int i = 0; i < rangeCount; i++) {
    rangeBase[i] = base;
    base += rangeEnd[i] - rangeStart[i] + 1;
  }
  loaded = true;
  return true;
}

int DTexFont::GlyphIndex(int code) const {
  for (int i = 0; i < rangeCount; i++) {
    if (rangeEnd[i] < code) continue;
    // A code between two ranges has no glyph (rather than a neighbour's).
    if (code < rangeStart[i]) return -1;
    // With ranges 32..126 and 160..255, code 161 gives 161 + 95 - 160 = 96, the second glyph of
    // the second range.
    const int index = code + rangeBase[i] - rangeStart[i];
    // The ranges cover exactly the glyphs read, so an index never passes them.
    if (index < 0 || index >= glyphCount) return -1;
    return index;
  }
  return -1;
}

const DTexFontGlyph* DTexFont::FindGlyph(int code) const {
  const int i = GlyphIndex(code);
  return i < 0 ? nullptr : &glyphs[static_cast<size_t>(i)];
}

const DTexFontGlyph* DTexFont::FindOutlineGlyph(int code) const {
  const int i = GlyphIndex(code);
  return i < 0 || outlineGlyphs.empty() ? nullptr : &outlineGlyphs[static_cast<size_t>(i)];
}

bool DTexFont::HasArabic() const {
  for (int i = 0; i < glyphCount; i++) {
    const int c = glyphs[static_cast<size_t>(i)].code;
    if (c >= 1536 && c <= 1791) return true;
  }
  return false;
}

float DTexFont::GetHeight(const char*) const {
  return glyphs.empty() ? 0.0f : static_cast<float>(glyphs[0].height) * scaleY;
}

float DTexFont::GetCharAdvance(int code) const {
  const DTexFontGlyph* g = FindGlyph(code);
  // Spacing is added unscaled: advance 8 at scaleX 0.5 with spacing 1 gives 5. A code without a
  // glyph adds nothing, not even the spacing, just as PaintPass leaves its pen in place.
  return g ? static_cast<float>(g->advance) * scaleX + spacing : 0.0f;
}

template <typename Char>
float DTexFont::WidthOf(const Char* text, int count) const {
  if (!text) return 0.0f;
  if (count < 0) count = TextLength(text);
  float w = 0.0f;
  // Stops at a terminating 0 even when count is larger. PaintPass has no such stop, so a length
  // passed for painting must not exceed the text.
  for (int i = 0; i < count && text[i]; i++) {
    const int c = CodeOf(text[i]);
    // The 8-bit Paint does not apply this test, so its pen agrees with this width when
    // minChar..maxChar covers the font's glyphs.
    if (c < minChar || c > maxChar) continue;
    w += GetCharAdvance(c);
  }
  return w;
}

float DTexFont::GetWidth(const char* text, int count) const {
  return WidthOf(text, count);
}

float DTexFont::GetWidthW(const char16_t* text, int count) const {
  return WidthOf(text, count);
}

float DTexFont::GetStringWidth(const qstring& text) const {
  return text.IsWide() ? GetWidthW(text.GetWide()) : GetWidth(text.cstr());
}

template <typename Char>
float DTexFont::PaintPass(const Char* text, int length, float x, float y, bool checkRange) const {
  float pen = x;
  // Between glBegin and glEnd only per-vertex GL calls are allowed, so texture, blending and masks
  // must be set by the caller beforehand.
  glBegin(GL_QUADS);
  for (int i = 0; i < length; i++) {
    const int c = CodeOf(text[i]);
    if (checkRange && (c < minChar || c > maxChar)) continue;
    const DTexFontGlyph* g = FindGlyph(c);
    if (!g) {
      if (checkRange) qwarn("DTexFont: can't find char 0x%x", static_cast<unsigned>(c));
      continue;
    }
    // The bearing shifts the quad but not the pen. With pen 100, bearing 1, width 8, advance 8 and
    // scaleX 2, the quad spans 102 to 118 and the pen moves to 116 plus spacing.
    const float x0 = pen + static_cast<float>(g->bearingX) * scaleX;
    const float x1 = x0 + static_cast<float>(g->width) * scaleX;
    const float y0 = y;
    const float y1 = y + static_cast<float>(g->height) * scaleY;
    // Bold is a second copy of the quad shifted by boldOffset. The pen does not count it, so bold
    // text measures the same as plain text.
    const int copies = (flags & BOLD) ? 2 : 1;
    for (int k = 0; k < copies; k++) {
      const float dx = k ? boldOffset : 0.0f;
      glTexCoord2f(g->uMin, g->vMin);
      glVertex2f(x0 + dx, y0);
      glTexCoord2f(g->uMin, g->vMax);
      // Slant moves only the two top corners, which leans the glyph without changing its advance.
      glVertex2f(x0 + slant + dx, y1);
      glTexCoord2f(g->uMax, g->vMax);
      glVertex2f(x1 + slant + dx, y1);
      glTexCoord2f(g->uMax, g->vMin);
      glVertex2f(x1 + dx, y0);
    }
    pen += spacing + static_cast<float>(g->advance) * scaleX;
  }
  glEnd();
  return pen;
}

template <typename Char>
int DTexFont::PaintText(const Char* text, float x, float y, int length, bool wide) const {
  if (!texture || !text) return static_cast<int>(x);
  if (length < 0) length = TextLength(text);
  if (length == 0) return static_cast<int>(x);

  // The 3D renderer mirrors the GL state it sets; the text leaves that state
  // exactly as it found it.
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
  texture->Select();
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  // The quads run clockwise with y up, which GL by default takes for back faces; culling would
  // drop them.
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  const unsigned rgba = colour.GetRGBA();
  // Opaque white needs no tint, so the texels are used as they are. Otherwise the packed colour,
  // red in the top byte, multiplies them: 0xFF800040 gives red 1, green about 0.5, blue 0 and
  // alpha about 0.25.
  if (!wide && rgba == 0xFFFFFFFFu) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  } else {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(static_cast<float>((rgba >> 24) & 0xFF) / 255.0f,
              static_cast<float>((rgba >> 16) & 0xFF) / 255.0f,
              static_cast<float>((rgba >> 8) & 0xFF) / 255.0f,
              static_cast<float>(rgba & 0xFF) / 255.0f);
  }
  // Colour first, blended over the picture; then the alpha channel, so that
  // text drawn into an offscreen target keeps its coverage.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  PaintPass(text, length, x, y, wide);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  // For the alpha channel both factors are 1, so coverage adds up and clamps: 0.25 in the target
  // plus 0.5 from the glyph gives 0.75. The blend function of the first pass would scale the
  // glyph's alpha by itself and store too little.
  glBlendFunc(GL_SRC_ALPHA_SATURATE, GL_ONE);
  const float pen = PaintPass(text, length, x, y, wide);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glPopAttrib();
  return static_cast<int>(pen);
}

int DTexFont::Paint(const char* text, float x, float y, int length) const {
  return PaintText(text, x, y, length, false);
}

int DTexFont::PaintW(const char16_t* text, float x, float y, int length) const {
  return PaintText(text, x, y, length, true);
}

int DTexFont::PaintString(const qstring& text, float x, float y, int length) const {
  return text.IsWide() ? PaintW(text.GetWide(), x, y, length) : Paint(text.cstr(), x, y, length);
}

namespace {

constexpr unsigned short kEuro = 0x20AC;

bool UsesEuro(int code) {
  return code == 128 || code == 164;
}

// Draws one character at the canvas's top-left on black and reads w x h
// pixels of it back.
bool RenderGlyph(QCanvas* canvas, QFont* font, int code, bool euro, QBitMap* out) {
  canvas->Select();
  glClearColor(0, 0, 0, 0);
  canvas->Clear();
  canvas->SetFont(font);
  canvas->SetColor(255, 255, 255, 255);
  if (euro) {
    // The currency font's lists hold U+20AB and U+20AC as its codes 0 and 1.
    const char16_t one[2] = {1, 0};
    canvas->Text(one, 0, 0, 1);
  } else if (code <= 255) {
    const char c[2] = {static_cast<char>(code), 0};
    canvas->Text(c, 0, 0, 1);
  } else {
    const char16_t c[2] = {static_cast<char16_t>(code), 0};
    canvas->Text(c, 0, 0, 1);
  }
  canvas->ReadPixels(out, 0, 0, out->GetWidth(), out->GetHeight(), 0, 0);
  return true;
}

}  // namespace

bool DTexFont::Create(QFont* font, int imageWidth, int imageHeight, int first1, int last1,
                      const char* name, int reduction, int ranges, int first2, int last2,
                      int first3, int last3, bool measureOnly) {
  // Even a call refused below empties the font.
  Clear();
  if (!font || !name || imageWidth <= 0 || imageHeight <= 0 || reduction < 1 || ranges < 1 ||
      ranges > 3) {
    qwarn("DTexFont:Create(); bad arguments");
    return false;
  }
  if (font->GetHeight() <= 0) {
    qwarn("DTexFont:Create(%s); the font was not created", name);
    return false;
  }
  const int firsts[3] = {first1, first2, first3};
  const int lasts[3] = {last1, last2, last3};
  for (int r = 0; r < ranges; r++) {
    if (firsts[r] < 0 || lasts[r] > 0xFFFF || lasts[r] < firsts[r]) {
      qwarn("DTexFont:Create(%s); bad code range %d..%d", name, firsts[r], lasts[r]);
      return false;
    }
  }
  // The limits are taken from the first and the last range given, and nothing here sorts the
  // ranges, so callers must pass them in ascending order.
  minChar = first1;
  maxChar = lasts[ranges - 1];

  QCanvas* canvas = nullptr;
  std::unique_ptr<QBitMap> atlas;
  // Measuring needs no window: canvas and atlas stay null, and each later use of them is guarded.
  if (!measureOnly) {
    QApp* app = QCurrentApp();
    QShell* shell = app ? app->GetShell() : nullptr;
    canvas = shell ? shell->GetCanvas() : nullptr;
    if (!canvas || !canvas->GetGLContext()) {
      qwarn("DTexFont:Create(%s); no window to draw the glyphs in", name);
      return false;
    }
    atlas = std::make_unique<QBitMap>(32, imageWidth, imageHeight);
    if (!atlas->GetBuffer()) return false;
  }
  QFont currency("Arial", font->GetSize(), font->GetStyle(), font->GetWeightIndex(), 0);
  currency.SetCurrency(true);
  // If the currency font cannot be made, codes 128 and 164 are drawn from the given font like any
  // other.
  const bool haveCurrency = currency.Create();

  // The canvas is shared with the application, so its font and blend mode are put back after the
  // loop. Failures inside the loop therefore clear `fitted` and break instead of returning.
  QFont* previousFont = canvas ? canvas->GetFont() : nullptr;
  const int previousBlend = canvas ? canvas->GetBlendMode() : 0;
  if (canvas) canvas->SetBlendMode(0);
  bool fitted = true;
  int penX = 0;
  int penY = 0;
  for (int r = 0; r < ranges && fitted; r++) {
    for (int code = firsts[r]; code <= lasts[r]; code++) {
      const bool euro = UsesEuro(code) && haveCurrency;
      QFont* f = euro ? &currency : font;
      const int w =
          static_cast<int>(f->GetCharWidth(static_cast<unsigned short>(euro ? kEuro : code)));
      const int h = static_cast<int>(f->GetHeight());
      const int cellW = w / reduction;
      const int cellH = h / reduction;
      // Starts a new row when the cell and its one-pixel gap would reach the right edge. In a
      // 256-pixel image an 8-pixel cell still fits at 246 (255) but wraps at 248 (257).
      if (penX + cellW + 1 >= imageWidth) {
        penX = 0;
        penY += cellH + 1;
      }
      // A glyph past the bottom would be written over the last row's glyphs.
      if (penY + cellH > imageHeight || cellW + 1 > imageWidth) {
        qwarn("DTexFont:Create(); texture Y overflow");
        fitted = false;
        break;
      }
      // A glyph with an empty cell, say 3 pixels wide at reduction 4, has nothing to draw but
      // still gets its entry below. The codes thus stay consecutive and Load does not split the
      // range.
      if (!measureOnly && w > 0 && h > 0 && cellW > 0 && cellH > 0) {
        QBitMap glyph(32, w, h);
        QBitMap cell(32, cellW, cellH);
        if (!glyph.GetBuffer() || !cell.GetBuffer()) {
          fitted = false;
          break;
        }
        RenderGlyph(canvas, f, code, euro, &glyph);
        // Glyphs are drawn at full size and shrunk afterwards, so a reduced atlas gets graded
        // edges: at reduction 2 a 32 x 40 glyph becomes a 16 x 20 cell.
        if (reduction == 1)
          cell.CopyPixelsFrom(&glyph, 0, 0, w, h, 0, 0);
        else
          gluScaleImage(GL_RGBA, w, h, GL_UNSIGNED_BYTE, glyph.GetBuffer(), cellW, cellH,
                        GL_UNSIGNED_BYTE, cell.GetBuffer());
        atlas->CopyPixelsFrom(&cell, 0, 0, cellW, cellH, penX, penY);
      }
      DTexFontGlyph g;
      g.code = code;
      g.x = penX;
      g.y = penY;
      g.width = cellW;
      g.height = cellH;
      // Texture coordinates and bearing stay at 0, since these entries serve measuring and
      // writing; Load computes the coordinates from the file.
      g.advance = cellW;
      glyphs.push_back(g);
      penX += cellW + 1;
    }
  }
  if (canvas) {
    canvas->SetFont(previousFont);
    canvas->SetBlendMode(previousBlend);
  }
  if (!fitted) {
    glyphs.clear();
    return false;
  }
  glyphCount = static_cast<int>(glyphs.size());
  // After a measuring run the glyph count and line height can be read, but FindGlyph finds nothing
  // because no ranges exist.
  if (measureOnly) return true;

  // Coverage becomes alpha, so that the atlas reads like the ones we ship.
  atlas->CopyChannel(atlas.get(), 0, 3, 0, 0, -1, -1, 0, 0);
  char path[kKeySize];
  snprintf(path, sizeof(path), "%s.tga", name);
  if (!atlas->Write(path, QBitMap::FORMAT_TGA)) return false;
  snprintf(path, sizeof(path), "%s.dtf", name);
  // An old description is removed first so that its entries cannot mix with the new ones, for
  // example codes outside the new ranges. The image is written before this, so a failed image
  // write leaves the old description in place.
  if (QFileExists(path)) QRemoveFile(path);
  QInfo info(path, QInfo::QUIET);
  info.SetInt("general.minchar", minChar);
  info.SetInt("general.maxchar", maxChar);
  char key[kKeySize];
  for (const DTexFontGlyph& g : glyphs) {
    // Load adds 1 to "wid", so 1 is taken off here: a cell 8 wide is stored as 7 and read back as
    // 8. No version is written, so Load assumes 1 and uses that width as the advance.
    const struct {
      const char* field;
      int value;
    } fields[] = {{"x", g.x}, {"y", g.y}, {"wid", g.width - 1}, {"hgt", g.height}};
    for (const auto& f : fields) {
      snprintf(key, sizeof(key), "chars.char%d.%s", g.code, f.field);
      info.SetInt(key, f.value);
    }
  }
  return info.Write();
}

// The canvas fonts of the application library reach texture fonts through
// these hooks, because that library sits below this one.
namespace {

// Returns null instead of an empty font when loading fails. A font that is returned belongs to the
// caller, who gives it back through the destroy hook.
DTexFont* HookLoad(const char* name) {
  auto* font = new DTexFont(name);
  if (font->IsLoaded()) return font;
  delete font;
  return nullptr;
}

void HookPaint(DTexFont* font, const QColor& c, const char* text, float x, float y, int len) {
  // The colour is stored in the font and remains set after the call, so users of the same font
  // must set their own before painting.
  font->SetColor(c);
  font->Paint(text, x, y, len);
}

void HookPaintW(DTexFont* font, const QColor& c, const char16_t* text, float x, float y, int len) {
  font->SetColor(c);
  font->PaintW(text, x, y, len);
}

QTexFontHooks MakeHooks() {
  QTexFontHooks h;
  h.load = HookLoad;
  h.destroy = [](DTexFont* f) { delete f; };
  // GetHeight ignores its text, so the " " has no effect on the result.
  h.height = [](const DTexFont* f) { return f->GetHeight(" "); };
  h.width = [](const DTexFont* f, const char* t, int n) { return f->GetWidth(t, n); };
  h.widthW = [](const DTexFont* f, const char16_t* t, int n) { return f->GetWidthW(t, n); };
  h.setScale = [](DTexFont* f, float sx, float sy) { f->SetScale(sx, sy); };
  h.scaleX = [](const DTexFont* f) { return f->GetScaleX(); };
  h.scaleY = [](const DTexFont* f) { return f->GetScaleY(); };
  h.isWide = [](const DTexFont* f) { return f->IsWide(); };
  h.paint = HookPaint;
  h.paintW = HookPaintW;
  return h;
}

// Every program that makes texture fonts links this file, so the hooks are
// in place before main.
[[maybe_unused]] const bool hooksRegistered = [] {
  QSetTexFontHooks(MakeHooks());
  return true;
}();

}  // namespace
