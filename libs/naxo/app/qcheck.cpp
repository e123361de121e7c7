/*
 * Paints a 16-pixel box with a tick and a caption, and toggles on a press followed by a release.
 * ButtonPress marks the box pressed and takes the grab; ButtonRelease flips the state, gives the
 * grab back and sends the event. KeyPress runs the same pair for the shortcut key.
 */
#include "naxo/app/qcheck.h"

#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qwidgethelp.h"
#include "naxo/core/qsystem.h"

QCheck::QCheck(QWindow* parent, const QRect* r, const char* text)
    : QWindow(parent, r ? r->x : 0, r ? r->y : 0, r ? r->width : 0, r ? r->height : 0),
      font(QWidgetFont()) {
  caption = text ? text : "";
  // A caption overrides the size given in the rectangle: 16 for the box plus a gap of 4, which
  // matches the text offset of 20 in Paint. A text 50 wide makes the check 70 wide.
  if (caption.IsNotEmpty() && font)
    Size(static_cast<int>(font->GetTextWidth(caption.cstr()) + 4 + 16),
         static_cast<int>(font->GetHeight()));
  Create();
  SetEventMask(11);
}

void QCheck::SetText(const char* text) {
  caption = text ? text : "";
  Invalidate();
}

void QCheck::SetState(bool state) {
  on = state ? 1 : 0;
  Invalidate();
}

void QCheck::SetColor(const QColor* c) {
  if (c) captionColour.Set(*c);
  Invalidate();
}

void QCheck::Paint(int) {
  if (!IsVisible()) return;
  QCanvas* cv = GetCanvas();
  if (!cv) return;
  cv->FaceFill(0, 0, 16, 16, true);
  if (pressed)
    cv->Inline(0, 0, 16, 16);
  else
    cv->Outline(0, 0, 16, 16);
  if (on) {
    // Each row is x, y, width, height: a 2 x 6 left stroke, then 1 x 2 steps climbing from (6, 9)
    // to (11, 4).
    static const int kTick[7][4] = {{4, 6, 2, 6}, {6, 9, 1, 2}, {7, 8, 1, 2}, {8, 7, 1, 2},
                                    {9, 6, 1, 2}, {10, 5, 1, 2}, {11, 4, 1, 2}};
    cv->SetColor(0, 0, 0, 255);
    for (const auto& r : kTick)
      cv->Rectfill(r[0], r[1], r[2], r[3]);
  }
  if (caption.IsNotEmpty() && font) {
    cv->SetColor(captionColour);
    cv->SetFont(font);
    cv->Text(caption.cstr(), 20, (GetHeight() - static_cast<int>(font->GetHeight())) / 2);
  }
}

bool QCheck::ButtonPress(int, int, int) {
  pressed = 1;
  Invalidate();
  if (QWindowManager* wm = QWidgetManager()) wm->SetGrab(this);
  return true;
}

bool QCheck::ButtonRelease(int, int, int) {
  // A release without a press here must not toggle.
  if (!pressed) return false;
  on = !on;
  pressed = 0;
  Invalidate();
  if (QWindowManager* wm = QWidgetManager()) wm->ReleaseGrab();
  QWidgetSend(this, eventType);
  return true;
}

bool QCheck::KeyPress(int key, int x, int y) {
  if (!shortcut || key != shortcut) return false;
  ButtonPress(1, x, y);
  QSleepMicro(1);
  ButtonRelease(1, x, y);
  return true;
}
