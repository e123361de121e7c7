/*
 * Draws a check box with its caption in a texture font and sizes the widget to fit both. The
 * constructor and Paint share one horizontal layout, a box of 10 and a gap of 3 before scaling, so
 * a change to either number belongs in both places.
 */
#include "apps/tovik/rcheck.h"

#include <GL/gl.h>

#include "naxo/app/qcanvas.h"
#include "naxo/core/qdebug.h"
#include "sim/race/tv.h"
#include "zq/texture/dtexfont.h"

RCheck::RCheck(QWindow* parent, const QRect* r, const char* text, DTexFont* pfont)
    : QCheck(parent, r, text), font(pfont), caption(text ? text : "") {
  if (!font) qerr("RButton: can't pass empty font");
  // Replaces the size passed in the rectangle; without a font that size stays, and Paint draws
  // nothing.
  if (font)
    Size(static_cast<int>(tvScaleSizeX(13) + font->GetWidth(caption.cstr())),
         static_cast<int>(font->GetHeight(caption.cstr())));
  if (QCanvas* cv = GetCanvas()) cv->SetDoubleBuffer(1);
}

void RCheck::Paint(int) {
  if (!IsVisible()) return;
  QCanvas* cv = GetCanvas();
  if (!cv || !font) return;
  cv->Select();
  cv->Set2D();
  cv->SetBlendMode(1);
  const int bw = static_cast<int>(tvScaleSizeX(10));
  const int bh = static_cast<int>(tvScaleY(10));
  const float textHeight = font->GetHeight(caption.cstr());
  // Centres the box on the text: a text height of 20 and a box of 10 give an offset of 5.
  const int b = static_cast<int>((textHeight - static_cast<float>(bh)) * 0.5f);
  cv->SetColor(255, 255, 255, 255);
  cv->Rectangle(0, b, bw, bh);
  cv->SetColor(255, 255, 255, 180);
  cv->Rectfill(1, b + 1, bw - 2, bh - 2);
  if (GetState()) {
    cv->SetColor(255, 55, 55, 210);
    cv->Rectfill(2, b + 2, bw - 4, bh - 4);
  }
  cv->SetBlendMode(0);
  const float x = static_cast<float>(cv->GetOriginX()) + static_cast<float>(bw) + tvScaleSizeX(3);
  const float y = static_cast<float>(cv->GetHeight() - cv->GetOriginY()) -
                  (static_cast<float>(GetHeight()) + textHeight) * 0.5f;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The shadow is painted first so that the white text covers it.
  if (textStyle == 1) {
    font->SetColor(QColor(0, 0, 0, 255));
    font->Paint(caption.cstr(), x, y);
  } else {
    font->SetColor(QColor(0, 0, 0, 128));
    font->Paint(caption.cstr(), x + 2, y - 2);
    font->SetColor(QColor(255, 255, 255, 255));
    font->Paint(caption.cstr(), x, y);
  }
  glDisable(GL_BLEND);
}
