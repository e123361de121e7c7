#include "naxo/app/qprogress.h"

#include <algorithm>

#include "naxo/app/qcanvas.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qwidgethelp.h"

QProgress::QProgress(QWindow* parent, const QRect* r, const char* ptext)
    : QWindow(parent, r ? r->x : 0, r ? r->y : 0, r ? r->width : 0, r ? r->height : 0),
      font(QWidgetFont()) {
  text = ptext ? ptext : "";
  Create();
  SetEventMask(0);
}

void QProgress::SetText(const char* ptext) {
  text = ptext ? ptext : "";
  Invalidate();
}

void QProgress::SetValue(int v, int m, bool repaint) {
  while (v > 1000 || m > 1000) {
    v /= 10;
    m /= 10;
  }
  value = v;
  maximum = m;
  if (repaint) Invalidate();
}

int QProgress::GetFilledWidth() const {
  const int inner = GetWidth() - 8;
  const int c = maximum == 0 ? inner : inner * value / maximum;
  return std::clamp(c, 0, std::max(0, inner));
}

void QProgress::Paint(int) {
  if (!IsVisible()) return;
  QCanvas* cv = GetCanvas();
  if (!cv) return;
  const int w = GetWidth();
  const int h = GetHeight();
  PaintBackground();
  cv->Inline(0, 0, w, h);
  cv->SetColor(140, 140, 140, 255);
  cv->Rectfill(2, 2, w - 4, h - 4);
  const int c = GetFilledWidth();
  if (c > 0) {
    cv->SetColor(255, 255, 255, 255);
    cv->Rectfill(4, 4, c, h - 8);
  }
  if (text.IsEmpty() || !font) return;
  const QRect box(0, 0, w, h);
  cv->SetColor(textColour);
  cv->SetFont(font);
  cv->TextML(text.cstr(), &box, alignment == 0 ? 3 : (alignment <= 2 ? 2 : 0));
}
