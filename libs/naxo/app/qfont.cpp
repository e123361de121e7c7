#include "naxo/app/qfont.h"

#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qstring.h"

namespace {

QTexFontHooks texFontHooks;

char* CopyText(const char* text) {
  if (!text) return nullptr;
  const size_t n = strlen(text) + 1;
  char* copy = new char[n];
  memcpy(copy, text, n);
  return copy;
}

}  // namespace

void QSetTexFontHooks(const QTexFontHooks& hooks) {
  texFontHooks = hooks;
}

const QTexFontHooks& QGetTexFontHooks() {
  return texFontHooks;
}

QFont::QFont(const char* fam, int sz, int st, int weight, int ex)
    : family(CopyText(fam)), size(sz), style(st), weightIndex(weight), extra(ex) {}

QFont::QFont(const char* description) : QFont(description, 0, 1, 0, 0) {}

QFont::~QFont() {
  delete[] family;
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

bool QFont::Create() {
  if (size != 0) {
    // Fonts rendered from the system's typefaces into glyph lists come with
    // the widget set; the race screens use texture fonts only.
    qwarn("QFont:Create(%s/%d); system fonts are not available", family ? family : "?", size);
    return false;
  }
  if (texFont) {
    if (texFontHooks.destroy) texFontHooks.destroy(texFont);
    texFont = nullptr;
  }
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

float QFont::GetHeight(int) const {
  if (texFont) return texFontHooks.height(texFont);
  return metricHeight;
}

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
  if (!texFont) return 0.0f;
  const char16_t text[2] = {static_cast<char16_t>(code), 0};
  return texFontHooks.widthW(texFont, text, 1);
}

float QFont::GetCharWidth(char c) const {
  if (!texFont) return GetCharWidth(static_cast<unsigned short>(static_cast<unsigned char>(c)));
  const char text[2] = {c, 0};
  return texFontHooks.width(texFont, text, 1);
}

float QFont::GetTextWidth(const char* text, int len) const {
  if (!text || !*text) return 0.0f;
  if (len < 0) len = static_cast<int>(strlen(text));
  float w = 0.0f;
  for (int i = 0; i < len && text[i]; i++)
    w += GetCharWidth(text[i]);
  return w;
}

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

void QFont::PaintText(const QColor& colour, const char* text, float x, float y, int len) const {
  if (texFont && text) texFontHooks.paint(texFont, colour, text, x, y, len);
}

void QFont::PaintText(const QColor& colour, const char16_t* text, float x, float y, int len) const {
  if (texFont && text) texFontHooks.paintW(texFont, colour, text, x, y, len);
}
