/*
 * Draws and runs a button that is exclusive within its group number. The group has no object of
 * its own: on release the radio walks the window manager's list, turns off the others with its
 * number, then turns itself on and sends its event. SetOn changes one radio and sends nothing, so
 * code that calls it directly must clear the rest of the group itself.
 */
#include "naxo/app/qradio.h"

#include <cstring>

#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qwidgethelp.h"
#include "naxo/core/qsystem.h"

QRadio::QRadio(QWindow* parent, const QRect* r, const char* ptext, int pgroup)
    : QWindow(parent, r ? r->x : 0, r ? r->y : 0, r ? r->width : 0, r ? r->height : 0),
      font(QWidgetFont()),
      group(pgroup) {
  text = ptext ? ptext : "";
  // The text decides the size and replaces the given one; the extra 20 pixels are the column for
  // the round mark, and Paint starts the text at x 20.
  if (ptext && font)
    Size(static_cast<int>(font->GetTextWidth(ptext)) + 20, static_cast<int>(font->GetHeight()));
  Create();
  SetEventMask(11);
}

void QRadio::SetText(const char* ptext) {
  text = ptext ? ptext : "";
  Invalidate();
}

void QRadio::SetOn(bool state) {
  on = state ? 1 : 0;
  Invalidate();
}

bool QRadio::ButtonPress(int, int, int) {
  pressed = 1;
  Invalidate();
  return true;
}

bool QRadio::ButtonRelease(int, int, int) {
  // A release counts only after a press on this radio.
  if (!pressed) return false;
  pressed = 0;
  if (QWindowManager* wm = QWidgetManager()) {
    for (int i = 0; i < wm->GetCount(); i++) {
      QWindow* w = wm->GetWindow(i);
      // The list can hold windows of other classes, so the name must match before the cast is
      // valid.
      if (w != this && !strcmp(w->GetClassName(), "QRadio") &&
          static_cast<QRadio*>(w)->group == group)
        static_cast<QRadio*>(w)->SetOn(false);
    }
  }
  // Choosing a radio that is already on keeps it on and sends the event again.
  SetOn(true);
  QWidgetSend(this, eventType);
  return true;
}

bool QRadio::KeyPress(int key, int x, int y) {
  // A shortcut of 0 means none, so key 0 is refused too.
  if (!shortcut || key != shortcut) return false;
  ButtonPress(1, x, y);
  QSleepMicro(1);
  ButtonRelease(1, x, y);
  return true;
}

void QRadio::Paint(int) {
  if (!IsVisible()) return;
  QCanvas* cv = GetCanvas();
  if (!cv) return;
  struct Box {
    int x, y, w, h;
  };
  const auto fill = [cv](const Box* boxes, size_t n, int y0) {
    for (size_t i = 0; i < n; i++)
      cv->Rectfill(boxes[i].x, boxes[i].y + y0, boxes[i].w, boxes[i].h);
  };
  static const Box kGrey[] = {{4, 0, 4, 1},  {2, 1, 1, 3},  {1, 2, 3, 1},  {0, 4, 1, 4},
                              {1, 9, 1, 1},  {2, 10, 2, 1}, {4, 11, 5, 1}, {9, 1, 1, 1},
                              {10, 2, 1, 2}, {11, 4, 1, 5}, {9, 9, 1, 1},  {10, 9, 1, 1}};
  static const Box kBlack[] = {{3, 1, 6, 1}, {2, 2, 1, 1}, {9, 2, 1, 1}, {1, 3, 1, 6}, {2, 9, 1, 1}};
  static const Box kWhite[] = {{4, 12, 5, 1}, {9, 11, 2, 1}, {11, 9, 1, 2}, {12, 4, 1, 5},
                               {4, 2, 5, 9},  {3, 3, 7, 7},  {2, 4, 9, 5}};
  static const Box kDotGrey[] = {{5, 3, 3, 7}, {3, 5, 7, 3}};
  static const Box kDot[] = {{4, 4, 5, 5}};
  // Moves the whole mark down by two pixels. The fills below depend on their order, as later boxes
  // cover parts of earlier ones.
  const int y0 = 2;
  cv->SetColor(80, 80, 80, 255);
  fill(kGrey, std::size(kGrey), y0);
  cv->SetColor(0, 0, 0, 255);
  fill(kBlack, std::size(kBlack), y0);
  cv->SetColor(255, 255, 255, 255);
  fill(kWhite, std::size(kWhite), y0);
  if (on) {
    cv->SetColor(80, 80, 80, 255);
    fill(kDotGrey, std::size(kDotGrey), y0);
    cv->SetColor(0, 0, 0, 255);
    fill(kDot, std::size(kDot), y0);
  }
  if (text.IsNotEmpty() && font) {
    cv->SetColor(textColour);
    cv->SetFont(font);
    cv->Text(text.cstr(), 20, (GetHeight() - static_cast<int>(font->GetHeight())) / 2);
  }
}
