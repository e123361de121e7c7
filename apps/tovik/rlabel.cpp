/*
 * Paints a label's text twice in a texture font, first the shadow and then the white text over it.
 */
#include "apps/tovik/rlabel.h"

#include <GL/gl.h>

#include "naxo/app/qcanvas.h"
#include "zq/texture/dtexfont.h"

RLabel::RLabel(QWindow* parent, const QRect* r, const char* labelText, DTexFont* pfont)
    : QLabel(parent, r, labelText, 0), font(pfont) {}

void RLabel::Paint(int) {
  if (!IsVisible() || !font || !GetText()) return;
  QCanvas* cv = GetCanvas();
  if (!cv) return;
  cv->Select();
  cv->Set2D();
  // The text hangs from the label's top edge.
  const float x = static_cast<float>(cv->GetOriginX());
  // Canvas height 480, origin 100 and font height 20 give y = 360, counted from the bottom.
  const float y = static_cast<float>(cv->GetHeight() - cv->GetOriginY()) - font->GetHeight("");
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  font->SetColor(QColor(0, 0, 0, 255));
  font->Paint(GetText(), x + 2, y - 2);
  font->SetColor(QColor(255, 255, 255, 255));
  font->Paint(GetText(), x, y);
  glDisable(GL_BLEND);
}
