/*
 * Paints a push button and turns mouse button 1 or a shortcut key into one event. The handlers
 * share pressState: 0 at rest, 1 pressed with the pointer inside, 2 pressed with it outside.
 * ButtonPress starts the cycle and takes the grab, Motion switches between 1 and 2, and
 * ButtonRelease ends it and sends the event. KeyPress runs the same two calls in a row, and Paint
 * reads pressState together with the style bits.
 */
#include "naxo/app/qbutton.h"

#include <cstring>
#include <string>

#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qwidgethelp.h"
#include "naxo/core/qsystem.h"

QButton::QButton(QWindow* parent, const QRect* r, const char* text)
    : QWindow(parent, r ? r->x : 0, r ? r->y : 0, r ? r->width : 0, r ? r->height : 0),
      font(QWidgetFont()) {
  caption = text ? text : "";
  SetTabIndex(-2);
  SetEventMask(11);
  SetFlags(WIDGET);
  Create();
}

QButton::QButton(QWindow* parent, const QRect* r, const qstring& text)
    : QButton(parent, r, text.cstr()) {}

QButton::~QButton() {
  // The manager may still hold this button as focus or grab, and would be left with a dangling
  // pointer.
  if (QWindowManager* wm = QWidgetManager()) {
    if (wm->GetFocus() == this) wm->SetFocus(nullptr);
    if (wm->GetGrab() == this) wm->ReleaseGrab();
  }
}

void QButton::SetText(const char* text) {
  caption = text ? text : "";
  Invalidate();
}

void QButton::SetFaces(DTexture* up, const QRect* upR, DTexture* down, const QRect* downR) {
  upFace = up;
  downFace = down;
  upRect = upR ? *upR : QRect();
  downRect = downR ? *downR : QRect();
}

qstring QButton::FitCaption() const {
  std::string text = caption.cstr();
  std::string out;
  const float limit = static_cast<float>(GetWidth() - 5);
  size_t start = 0;
  // Text after the fifth line is dropped.
  for (int line = 0; line < kFitLines; line++) {
    const size_t end = text.find('\n', start);
    std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (font) {
      bool cut = false;
      while (!part.empty() && font->GetTextWidth(part.c_str()) > limit) {
        part.pop_back();
        cut = true;
      }
      // The dots replace the last characters that fit instead of being added: "abcdefgh" cut to
      // "abcdef" becomes "abc...". A rest of three characters or fewer gets no dots.
      if (cut && part.size() > 3) part.replace(part.size() - 3, 3, "...");
    }
    if (line) out += '\n';
    out += part;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return qstring(out.c_str());
}

void QButton::PaintSymbol(int X, int Y, int W, int H, int k, const QColor& c) {
  QCanvas* cv = GetCanvas();
  const char* s = caption.cstr();
  auto tri = [&](int x1, int y1, int x2, int y2, int x3, int y3) {
    cv->Triangle(x1, y1, x2, y2, x3, y3, &c, &c, &c);
  };
  if (!strcmp(s, "$UP") || !strcmp(s, "$DOWN")) {
    // The arrow is half as wide as the button and a quarter as high, centred in what the shadow
    // margin k leaves. With W = 20, H = 20 and k = 0 it is 10 by 5, starting at y 7.
    const int sw = (2 * W + 2) / 4;
    const int t = H / 4;
    const bool up = s[1] == 'U';
    const int x0 = (W - sw - k) / 2 + (up ? 1 : 0) + X;
    const int y0 = (H - t - k) / 2 + Y;
    if (up)
      tri(x0, y0 + t, x0 + sw - 1, y0 + t, x0 + sw / 2 - 1, y0);
    else
      tri(x0, y0, x0 + sw, y0, x0 + sw / 2, y0 + t);
    return;
  }
  // The sideways symbols fill half of each dimension: a 20 by 20 button with k = 0 gives a 10 by
  // 10 box at (5, 5). The double arrows split that box at xm.
  const int sw = 2 * W / 4;
  const int t = 2 * H / 4;
  const int x0 = (W - sw - k) / 2 + X;
  const int y0 = (H - t - k) / 2 + Y;
  const int xm = x0 + sw / 2;
  const int ym = y0 + t / 2;
  const int yb = y0 + t;
  if (!strcmp(s, "$PLAY")) {
    tri(x0, y0, x0 + sw, y0 + t / 2, x0, y0 + t);
  } else if (!strcmp(s, "$RIGHT")) {
    tri(x0, y0, x0 + sw - 1, y0 + t / 2, x0, y0 + t - 1);
  } else if (!strcmp(s, "$LEFT") || !strcmp(s, "$REVERSE")) {
    tri(x0 + sw, y0, x0, y0 + t / 2, x0 + sw, y0 + t);
  } else if (!strcmp(s, "$REWIND")) {
    tri(xm, y0, xm, yb, x0, ym);
    tri(x0 + sw, y0, x0 + sw, yb, xm, ym);
  } else if (!strcmp(s, "$FORWARD")) {
    tri(x0, y0, xm, ym, x0, yb);
    tri(xm, y0, x0 + sw, ym, xm, yb);
  }
}

namespace {

bool IsSymbol(const char* s) {
  static const char* const kSymbols[] = {"$PLAY",   "$RIGHT",   "$LEFT", "$REVERSE",
                                         "$REWIND", "$FORWARD", "$UP",   "$DOWN"};
  for (const char* k : kSymbols)
    if (!strcmp(s, k)) return true;
  return false;
}

}  // namespace

void QButton::Paint(int) {
  if (!IsVisible()) return;
  QCanvas* cv = GetCanvas();
  if (!cv) return;
  if (GetTexture()) {
    // The offset moves the texture while pressed and is reset after painting. A textured button
    // returns here, so its caption is not drawn.
    if (pressState == 1) SetTextureOffset(1, 1);
    PaintTexture();
    SetTextureOffset(0, 0);
    return;
  }
  QRect r(0, 0, GetWidth(), GetHeight());
  int k = 0;
  const bool pressed = pressState == 1 || pressState == 2;
  if (upFace && pressState == 0 && !(style & DOWN)) {
    PaintTexture(upFace, &upRect);
  } else if (downFace && (pressed || (style & DOWN))) {
    PaintTexture(downFace, &downRect);
  } else {
    PaintBackground();
    cv->SetColor(0, 0, 0, 255);
    cv->Rectfill(&r);
    if (!(style & NO_SHADOW)) {
      // Four pixels on the right and at the bottom are kept free for the shadow; the frame, focus
      // and caption sizes below subtract k.
      k = 4;
      PaintBackground();
    }
    if (style & FLAT) {
      cv->SetColor(QCanvas::PX_FACE);
      cv->Rectfill(&r);
      k = 0;
    } else {
      // With a shadow the pressed face moves by one pixel; r is changed itself, so what is painted
      // later moves along.
      if (pressState == 1 && !(style & NO_SHADOW)) r.SetPos(r.x + 1, r.y + 1);
      cv->FaceFill(r.x + 2, r.y + 4, r.width - k - 4, r.height - k - 6, true);
      if (pressState == 1)
        cv->Inline(r.x, r.y, r.width - k, r.height - k);
      else
        cv->Outline(r.x, r.y, r.width - k, r.height - k);
      if (style & FACE_FILL) {
        cv->SetColor(QCanvas::PX_FACE);
        cv->Rectfill(r.x + 2, r.y + 4, r.width - 4, r.height);
      }
      if (HasFocus()) cv->FocusRect(r.x + 4, r.y + 4, r.width - k - 8, r.height - k - 8);
      if (style & DOWN) {
        cv->SetColor(downColour);
        cv->Rectfill(r.x + 4, r.y + 4, r.width - k - 8, r.height - k - 8);
      }
      if (!(style & NO_SHADOW)) {
        // At rest two strips fill the margin: with width 50 and k = 4 they start at x 46 and 48.
        // Pressed, just the inner one is drawn, two pixels shorter because r has moved.
        const int less = pressState == 1 ? 2 : 0;
        cv->SetColor(pressState == 1 ? pressedShadowColour : shadowColour);
        cv->Rectfill(r.x + r.width - k, r.y + k, 2, r.height - k - less);
        cv->Rectfill(r.x + k, r.y + r.height - k, r.width - k - less, 2);
        if (pressState != 1) {
          cv->SetColor(pressedShadowColour);
          cv->Rectfill(r.x + r.width - 2, r.y + k, 2, r.height - k);
          cv->Rectfill(r.x + k, r.y + r.height - 2, r.width - k, 2);
        }
      }
    }
  }
  if (caption.IsEmpty()) return;
  QColor colour = captionColour;
  if (!(style & ACTIVE))
    colour.SetRGBA(128, 128, 128, 255);
  else if ((style & FLAT) && pressState == 1)
    colour.SetRGBA(255 - static_cast<int>(captionColour.GetRGBA() >> 24), 0, 0, 255);
  if (IsSymbol(caption.cstr())) {
    PaintSymbol(r.x, r.y, r.width, r.height, k, colour);
    return;
  }
  if (!font) return;
  cv->SetFont(font);
  cv->SetColor(colour);
  const qstring shown = (style & FIT) ? FitCaption() : caption;
  QRect box(r.x, r.y, r.width - k, r.height - k);
  if (pressState == 1) box.SetPos(box.x + 1, box.y + 1);
  // Flag 2 centres the block vertically and flag 1 each line horizontally, so a non-zero alignment
  // starts the lines at the left edge.
  cv->TextML(shown.cstr(), &box, alignment == 0 ? 3 : 2);
}

bool QButton::ButtonPress(int button, int, int) {
  if (button != 1 || !(style & ACTIVE)) return false;
  QWindowManager* wm = QWidgetManager();
  // When the focus is refused the press still counts as handled, but pressState stays 0 and the
  // later release does nothing.
  if (!wm || !wm->SetFocus(this)) return true;
  pressState = 1;
  Invalidate();
  wm->SetGrab(this);
  return true;
}

bool QButton::Motion(int x, int y) {
  if (pressState == 0) return false;
  // The far edges are outside: with a width of 50, x = 49 gives 1 and x = 50 gives 2.
  const int next = x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight() ? 1 : 2;
  if (next != pressState) {
    pressState = next;
    Invalidate();
  }
  return false;
}

bool QButton::ButtonRelease(int button, int x, int y) {
  if (button != 1 || pressState == 0) return false;
  // Reset before the event is pushed, so the button is already at rest when the event goes out.
  pressState = 0;
  Invalidate();
  QWindowManager* wm = QWidgetManager();
  if (wm) wm->ReleaseGrab();
  if (x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight()) {
    QEvent e;
    e.type = eventType;
    e.target = this;
    // A button that sends key events needs a shortcut as the key code; without one it sends a
    // click instead. The marker keeps KeyPress from taking the sent key for a shortcut.
    if (eventType == QEVENT_KEY_PRESS) {
      if (shortcut) {
        e.code = shortcut;
        e.extra = kKeyMarker;
      } else {
        e.type = QEVENT_CLICK;
      }
    }
    PushEvent(&e);
  }
  return true;
}

bool QButton::KeyPress(int key, int x, int y) {
  QApp* app = QCurrentApp();
  if (app && app->GetCurrentEvent()->extra == kKeyMarker) return false;
  if (shortcut && key == shortcut) {
    ButtonPress(1, x, y);
    QSleepMicro(1);
    // Point (0, 0) lies inside any button that has a size, so the release sends the event. On an
    // inactive button ButtonPress leaves pressState at 0 and nothing is sent.
    ButtonRelease(1, 0, 0);
    return !(style & PASS_KEY);
  }
  return QWindow::KeyPress(key, x, y);
}

bool QButton::Enter() {
  style |= HOVER;
  return true;
}

bool QButton::Leave() {
  style &= ~HOVER;
  return true;
}
