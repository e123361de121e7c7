/*
 * Draws a push button either from a texture or from a fill, a frame and text in a texture font.
 * Paint prepares the canvas and picks the path, with the texture taking precedence over the font.
 * The fill's width follows widthRamp, which StartAnimation restarts, while the frame keeps the
 * full size. Input stays with QButton, apart from the Enter key and mouse motion.
 */
#include "apps/tovik/rbutton.h"

#include <GL/gl.h>

#include "naxo/app/qcanvas.h"
#include "naxo/core/qdebug.h"
#include "zq/texture/dtexfont.h"
#include "zq/texture/dtexture.h"

RButton::RButton(QWindow* parent, const QRect* r, const char* text, DTexFont* pfont)
    : QButton(parent, r, text), font(pfont) {
  Init();
}

RButton::RButton(QWindow* parent, const QRect* r, const qstring& text, DTexFont* pfont)
    : QButton(parent, r, text), font(pfont) {
  Init();
}

void RButton::Init() {
  if (QCanvas* cv = GetCanvas()) cv->SetDoubleBuffer(1);
}

// A null rectangle stands for the whole texture. A null texture sends Paint back to the font path.
void RButton::SetTexture(DTexture* tex, const QRect* normal, const QRect* pressed) {
  texture = tex;
  const QRect whole(0, 0, tex ? tex->GetWidth() : 0, tex ? tex->GetHeight() : 0);
  normalRect = normal ? *normal : whole;
  pressedRect = pressed ? *pressed : whole;
}

// The ramp holds a percentage: at 50 a button 120 wide has a fill 60 wide.
int RButton::GetDrawnWidth() {
  return widthRamp.GetValue() * GetWidth() / 100;
}

// Enter on the focused button is played as a press and release of mouse button 1, so it takes the
// same route as a click.
bool RButton::KeyPress(int key, int x, int y) {
  if (HasFocus() && key == 13) {
    ButtonPress(1, x, y);
    ButtonRelease(1, 0, 0);
    return true;
  }
  return QButton::KeyPress(key, x, y);
}

// Reports motion as handled without passing it to QButton.
bool RButton::Motion(int, int) {
  return true;
}

void RButton::PaintTextured() {
  QCanvas* cv = GetCanvas();
  const QRect r = GetRect();
  const float x = static_cast<float>(r.x);
  // OpenGL's y grows upwards here, so the top edge is measured from the canvas height, and the
  // texture rows are flipped to match. In a texture 256 high, a source part at y 64 with height 64
  // gives t0 = 0.75 and t1 = 0.5.
  const float y = static_cast<float>(cv->GetHeight() - r.y);
  const float w = static_cast<float>(r.width);
  const float h = static_cast<float>(r.height);
  const QRect& src = GetPressState() == 1 ? pressedRect : normalRect;
  // A size of 0 is replaced by 1 so that the divisions below stay defined.
  const float tw = static_cast<float>(texture->GetWidth() > 0 ? texture->GetWidth() : 1);
  const float th = static_cast<float>(texture->GetHeight() > 0 ? texture->GetHeight() : 1);
  const float s0 = static_cast<float>(src.x) / tw;
  const float t0 = 1.0f - static_cast<float>(src.y) / th;
  const float s1 = static_cast<float>(src.x + src.width) / tw;
  const float t1 = 1.0f - static_cast<float>(src.y + src.height) / th;
  texture->Select();
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glBegin(GL_QUADS);
  glTexCoord2f(s0, t0);
  glVertex2f(x, y);
  glTexCoord2f(s1, t0);
  glVertex2f(x + w, y);
  glTexCoord2f(s1, t1);
  glVertex2f(x + w, y - h);
  glTexCoord2f(s0, t1);
  glVertex2f(x, y - h);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
}

void RButton::PaintWithFont() {
  QCanvas* cv = GetCanvas();
  const int w = GetWidth();
  const int h = GetHeight();
  if (style & STYLE_FILL) {
    const int drawn = GetDrawnWidth();
    cv->SetBlendMode(1);
    const QRect fill(0, 0, drawn, h);
    const bool hover = (GetStyle() & HOVER) != 0;
    if (hover && GetPressState() == 1)
      cv->RectfillColors(&fill, &hoverFill, &fadeColor, &fadeColor, &hoverFill);
    else if (hover)
      cv->RectfillColors(&fill, &hoverFill, &hoverFill, &hoverFill, &hoverFill);
    else
      cv->RectfillColors(&fill, &normalFill, &fadeColor, &fadeColor, &normalFill);
    // Focus lays a second fill over the first, so a focused button looks denser than one merely
    // hovered over.
    if (HasFocus()) cv->RectfillColors(&fill, &hoverFill, &hoverFill, &hoverFill, &hoverFill);
    cv->SetBlendMode(0);
    cv->SetColor(255, 255, 255, 255);
    cv->Rectfill(0, 0, w, 1);
    cv->Rectfill(0, 0, 1, h);
    cv->Rectfill(0, h - 1, w, 1);
    cv->Rectfill(w - 1, 0, 1, h);
  }
  const char* text = GetText();
  // The font is not owned and may serve other widgets, so its scale is saved here and put back at
  // the end.
  const float scaleX = font->GetScaleX();
  const float scaleY = font->GetScaleY();
  // Shrink until the text fits the button less 5 pixels.
  while (font->GetWidth(text) > static_cast<float>(w - 5) && font->GetScaleX() > 0.1f)
    font->SetScale(font->GetScaleX() - 0.05f, scaleY);
  // The loop also stops once the scale is down to about 0.1, so very long text can still be wider
  // than the button.
  lastTextScale = font->GetScaleX();
  const float tw = font->GetWidth(text);
  const float th = font->GetHeight(text);
  float xt = 0;
  if (align == 0)
    xt = static_cast<float>(cv->GetOriginX()) + (static_cast<float>(w) - tw) * 0.5f;
  else if (align == 1)
    xt = static_cast<float>(cv->GetOriginX());
  // Converts from top-down to bottom-up and drops the fraction. Canvas height 480, origin 100,
  // button height 40 and text height 20 give 480 - (100 + 10 + 20) = 350.
  const float yt = static_cast<float>(static_cast<int>(
      static_cast<float>(cv->GetHeight()) -
      (static_cast<float>(cv->GetOriginY()) + (static_cast<float>(h) - th) * 0.5f + th)));
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  font->SetColor(shadowColor);
  font->Paint(text, xt + 2, yt - 2);
  font->SetColor(HasFocus() ? focusTextColor : textColor);
  font->Paint(text, xt, yt);
  glDisable(GL_BLEND);
  font->SetScale(scaleX, scaleY);
}

void RButton::Paint(int) {
  if (!IsVisible()) return;
  QCanvas* cv = GetCanvas();
  if (!cv) return;
  cv->Select();
  cv->Set3D();
  cv->Set2D();
  if (texture)
    PaintTextured();
  else if (font)
    PaintWithFont();
  else
    qerr("RButton:Paint() but no texture & no font");
  if (GetFlags() & 0x100) {
    cv->SetBlendMode(0);
    QRect r(0, 0, GetWidth(), GetHeight());
    // Seven nested outlines, each one pixel further in: the first four are white, the last three
    // grey.
    for (int i = 0; i < 7; i++) {
      if (i == 4) cv->SetColor(80, 80, 80, 255);
      if (i == 0) cv->SetColor(255, 255, 255, 255);
      cv->Rectangle(&r);
      r = QRect(r.x + 1, r.y + 1, r.width - 2, r.height - 2);
    }
  }
}
