/*
 * Builds a font in one of two ways and routes measuring and drawing to whichever was built. A
 * nonzero size makes a system font whose glyphs fill a reserved block of OpenGL display lists;
 * size 0 leaves loading, metrics and painting to the hook table in texFontHooks. Metric and paint
 * methods test the texture font first, so its presence decides the route. The list type must be
 * set before Create, which reads it to choose the code ranges and the number of lists.
 */
#include "naxo/app/qfont.h"

#include <GL/gl.h>

#include <array>
#include <cstring>
#include <string>

#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qcolor.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qstring.h"
#include "platform/os/osfont.h"
#include "platform/os/osgl.h"

namespace {

// Shared by all fonts of the program. Setting new hooks replaces the whole table, also for fonts
// that were loaded through the old one.
QTexFontHooks texFontHooks;

// Font weights by weight index.
constexpr std::array<int, 5> kWeights = {0, 500, 700, 400, 400};

// The glyph lists of a list type: which code ranges land at which list
// offsets, and how many lists are reserved.
struct ListRange {
  // Both ends are inclusive: 0x0600 to 0x06FE is 255 lists, at offsets 256 to 510 in the Arabic
  // table.
  unsigned firstCode;
  unsigned lastCode;
  int offset;
};
struct ListTable {
  const char* generator;  // its name in messages
  int listCount;
  bool windows1252;  // 8-bit codes
  std::array<ListRange, 3> ranges;
  int rangeCount;
};
// The Arabic presentation forms sit at offset 1792, so the Arabic table
// reserves lists up to there (1935), not just as many as it has glyphs.
const ListTable kListTables[] = {
    {"QFUC_GenDefaultList", 256, true, {{{0x0000, 0x00FF, 0}}}, 1},
    {"QFUC_GenArabicList",
     1935,
     false,
     {{{0x0000, 0x00FF, 0}, {0x0600, 0x06FE, 256}, {0xFE70, 0xFEFE, 1792}}},
     3},
    {"QFUC_GenCompleteList", 65535, false, {{{0x0000, 0xFFFE, 0}}}, 1},
    {"QFUC_GenCompleteList", 2, false, {{{0x20AB, 0x20AC, 0}}}, 1},
};

// Glyph lists are made in the shell's context, which the canvases of the
// application share; without a shell, in the context that is current.
bool SelectFontContext() {
  QApp* app = QCurrentApp();
  QShell* shell = app ? app->GetShell() : nullptr;
  QCanvas* canvas = shell ? shell->GetCanvas() : nullptr;
  if (canvas && canvas->GetGLContext()) canvas->Select();
  return osGLCurrentHandle() != nullptr;
}

// Calls the lists of the codes that have one; codes past the reserved lists
// are skipped rather than reaching another font's lists.
template <typename Code>
void CallLists(const Code* text, int len, int listBase, int listCount, GLenum type) {
  // glCallLists has no bound check per code, so one code past the reserved lists rules out the
  // batch call. With 256 lists and the codes 65, 300, 66 the loop further down calls lists 65 and
  // 66 and skips 300.
  bool allInRange = true;
  for (int i = 0; i < len; i++)
    if (static_cast<int>(text[i]) >= listCount) allInRange = false;
  if (allInRange) {
    glListBase(static_cast<GLuint>(listBase));
    glCallLists(len, type, text);
    return;
  }
  for (int i = 0; i < len; i++)
    if (static_cast<int>(text[i]) < listCount)
      glCallList(static_cast<GLuint>(listBase) + static_cast<GLuint>(text[i]));
}

template <typename Code>
void PaintLists(const QColor& colour, const Code* text, int len, float x, float y, int listBase,
                int listCount, GLenum type) {
  // The list bit covers the list base, the enable bit the two switches turned off below, and the
  // current bit the colour and raster position, so glPopAttrib gives the caller all of them back.
  glPushAttrib(GL_LIST_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT);
  // Bitmaps take the raster colour; lighting or a texture would change it.
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  // Red is in the top byte and alpha in the lowest: 0xFF8000FF becomes 255, 128, 0, 255. The
  // colour must be set before glRasterPos2i, which latches it for the bitmaps that follow.
  const unsigned rgba = colour.GetRGBA();
  glColor4ub(static_cast<GLubyte>(rgba >> 24), static_cast<GLubyte>(rgba >> 16),
             static_cast<GLubyte>(rgba >> 8), static_cast<GLubyte>(rgba));
  // The raster position from the origin by an empty bitmap's move, so that
  // it stays valid where a position outside the view would not.
  glRasterPos2i(0, 0);
  glBitmap(0, 0, 0.0f, 0.0f, x, y, nullptr);
  CallLists(text, len, listBase, listCount, type);
  glPopAttrib();
}

}  // namespace

void QSetTexFontHooks(const QTexFontHooks& hooks) {
  texFontHooks = hooks;
}

const QTexFontHooks& QGetTexFontHooks() {
  return texFontHooks;
}

QFont::QFont(const char* fam, int sz, int st, int weight, int ex)
    : family(qstrdup(fam)), size(sz), style(st), weightIndex(weight), extra(ex) {}

// Passes size 0, the value by which Create picks a texture font; the description is kept as the
// family name and later handed to the load hook.
QFont::QFont(const char* description) : QFont(description, 0, 1, 0, 0) {}

QFont::~QFont() {
  if (family) qfree(family);
  osFontDelete(systemFont);
  delete createdMarker;
  if (texFont && texFontHooks.destroy) texFontHooks.destroy(texFont);
}

void QFont::DbgPrint() const {
  qdbg("@%p %s (%s), family %s, size %d\n", static_cast<const void*>(this), GetName(),
       GetClassName(), family ? family : "?", size);
}

void QFont::SetResX(int res) {
  if (createdMarker && *createdMarker) {
    qerr("QFont::SetResX(); can't modify after Create()");
    return;
  }
  resX = res;
}

void QFont::SetResY(int res) {
  if (createdMarker && *createdMarker) {
    qerr("QFont::SetResY(); can't modify after Create()");
    return;
  }
  resY = res;
}

// Can be called again: an earlier texture font is released before the new load, so a failed reload
// leaves none. Any nonzero size, a negative one included, takes the system-font path.
bool QFont::Create() {
  if (size != 0) return CreateSystemFont();
  if (texFont) {
    if (texFontHooks.destroy) texFontHooks.destroy(texFont);
    texFont = nullptr;
  }
  // Cleared before loading so that the flag does not describe an earlier font; without an isWide
  // hook it stays clear.
  flags &= ~FLAG_WIDE;
  if (!texFontHooks.load) {
    qwarn("QFont:Create(%s); this program has no texture fonts", family ? family : "?");
    return false;
  }
  texFont = texFontHooks.load(family ? family : "");
  if (!texFont) return false;
  if (texFontHooks.isWide && texFontHooks.isWide(texFont)) flags |= FLAG_WIDE;
  return true;
}

// Creates the font, selects a context, reserves the lists and fills them, and only then replaces
// the members. A failure that returns false therefore leaves the previous font, lists and metrics
// in use, and a font already made by then is deleted.
bool QFont::CreateSystemFont() {
  if (listType < 0 || listType >= static_cast<int>(std::size(kListTables))) {
    qerr("QFont:Create(): unknown fontType (%d)", listType);
    return false;
  }
  const ListTable& table = kListTables[listType];
  const char* familyName = family ? family : "";
  // An index outside 0 to 4 gets weight 0, the same as index 0; index 2 gives 700.
  const int weight = weightIndex >= 0 && weightIndex < static_cast<int>(kWeights.size())
                         ? kWeights[weightIndex]
                         : 0;
  OsFont* made = osFontCreate(familyName, size, weight);
  if (!made) {
    // Lists filled from some other font would draw and measure wrongly.
    qwarn("%s; can't create font %s/%d (%s)", table.generator, familyName, size, osFontError());
    return false;
  }
  // Display lists belong to a context, so one has to be current before glGenLists.
  if (!SelectFontContext()) {
    qwarn("%s; can't create font %s/%d (no OpenGL context)", table.generator, familyName, size);
    osFontDelete(made);
    return false;
  }
  const GLuint base = glGenLists(table.listCount);
  if (base == 0) {
    qwarn("%s; can't create font %s/%d (no display lists)", table.generator, familyName, size);
    osFontDelete(made);
    return false;
  }
  // A range that fails only warns, and Create still succeeds; a list left empty draws nothing. The
  // + 1 counts the inclusive last code: 0xFE70 to 0xFEFE is 143 lists, which end at 1792 + 143 =
  // 1935, the whole Arabic reserve.
  for (int i = 0; i < table.rangeCount; i++) {
    const ListRange& r = table.ranges[i];
    if (!osFontMakeLists(made, r.firstCode, static_cast<int>(r.lastCode - r.firstCode + 1),
                         base + static_cast<GLuint>(r.offset), table.windows1252))
      qwarn("%s; font %s/%d: %s", table.generator, familyName, size, osFontError());
  }
  osFontDelete(systemFont);
  systemFont = made;
  listBase = static_cast<int>(base);
  listCount = table.listCount;
  OsFontMetrics metrics;
  osFontGetMetrics(made, &metrics);
  metricHeight = static_cast<float>(metrics.height);
  metricAscent = static_cast<float>(metrics.ascent);
  metricDescent = static_cast<float>(metrics.descent);
  return true;
}

float QFont::GetHeight(int) const {
  if (texFont) return texFontHooks.height(texFont);
  return metricHeight;
}

// A texture font counts its full height as ascent and has descent 0, so ascent plus descent still
// equals its line height.
float QFont::GetAscent() const {
  if (texFont) return texFontHooks.height(texFont);
  return metricAscent;
}

float QFont::GetDescent() const {
  return texFont ? 0.0f : metricDescent;
}

void QFont::SetScale(float sx, float sy) {
  if (!texFont) {
    qwarn("QFont:SetScale(); only useful for texture fonts");
    return;
  }
  texFontHooks.setScale(texFont, sx, sy);
}

// The neutral answer for a system font is 1, so a caller can multiply by it without asking which
// kind of font it has.
float QFont::GetScaleX() const {
  if (!texFont) {
    qwarn("QFont:GetScaleX(); only useful for texture fonts");
    return 1.0f;
  }
  return texFontHooks.scaleX(texFont);
}

float QFont::GetScaleY() const {
  if (!texFont) {
    qwarn("QFont:GetScaleY(); only useful for texture fonts");
    return 1.0f;
  }
  return texFontHooks.scaleY(texFont);
}

float QFont::GetCharWidth(unsigned short code) const {
  if (texFont) {
    const char16_t text[2] = {static_cast<char16_t>(code), 0};
    return texFontHooks.widthW(texFont, text, 1);
  }
  // Before a successful Create each character measures 0. Afterwards the ABC widths are preferred,
  // and the plain character width serves when they cannot be had.
  if (!systemFont) return 0.0f;
  OsFontABC abc;
  if (!osFontGetABC(systemFont, code, &abc))
    return static_cast<float>(osFontGetCharWidth(systemFont, code));
  return WidthFromABC(abc.a, abc.b, abc.c);
}

// At most one bearing is added, the left one first: 1, 6, 2 gives 7; -1, 6, 2 gives 8; -1, 6, -1
// gives 6. A negative bearing does not narrow the result.
float QFont::WidthFromABC(float a, float b, float c) {
  if (a > 0.0f) return a + b;
  if (c > 0.0f) return c + b;
  return b;
}

float QFont::GetCharWidth(char c) const {
  if (!texFont) {
    // 8-bit text is Windows-1252, as its glyph lists are.
    const unsigned code = osFontFromWindows1252(static_cast<unsigned char>(c));
    return GetCharWidth(static_cast<unsigned short>(code));
  }
  const char text[2] = {c, 0};
  return texFontHooks.width(texFont, text, 1);
}

// Adds up single character widths without kerning, and stops at the terminator even when len is
// larger.
float QFont::GetTextWidth(const char* text, int len) const {
  if (!text || !*text) return 0.0f;
  if (len < 0) len = static_cast<int>(strlen(text));
  float w = 0.0f;
  for (int i = 0; i < len && text[i]; i++)
    w += GetCharWidth(text[i]);
  return w;
}

// A negative len is tested inside the loop instead of being measured first, so the text is walked
// once.
float QFont::GetTextWidth(const char16_t* text, int len) const {
  if (!text || !*text) return 0.0f;
  float w = 0.0f;
  for (int i = 0; (len < 0 || i < len) && text[i]; i++)
    w += GetCharWidth(static_cast<unsigned short>(text[i]));
  return w;
}

float QFont::GetTextWidth(const qstring& text, int len) const {
  return text.IsWide() ? GetTextWidth(text.GetWide(), len) : GetTextWidth(text.cstr(), len);
}

// A texture font's hook gets len unchanged, negative or not. For a system font a negative len
// means up to the terminator, while any other is used as given and must not exceed the text.
void QFont::PaintText(const QColor& colour, const char* text, float x, float y, int len) const {
  if (!text) return;
  if (texFont) {
    texFontHooks.paint(texFont, colour, text, x, y, len);
    return;
  }
  if (!systemFont) return;
  if (len < 0) len = static_cast<int>(strlen(text));
  // Unsigned codes keep bytes 128 to 255 positive; as negative values they would select lists
  // below listBase.
  PaintLists(colour, reinterpret_cast<const unsigned char*>(text), len, x, y, listBase, listCount,
             GL_UNSIGNED_BYTE);
}

void QFont::PaintText(const QColor& colour, const char16_t* text, float x, float y, int len) const {
  if (!text) return;
  if (texFont) {
    texFontHooks.paintW(texFont, colour, text, x, y, len);
    return;
  }
  if (!systemFont) return;
  if (len < 0) len = static_cast<int>(std::char_traits<char16_t>::length(text));
  PaintLists(colour, text, len, x, y, listBase, listCount, GL_UNSIGNED_SHORT);
}
