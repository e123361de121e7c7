/*
 * Turns pointer input into integer values on one or two axes and draws the knob that shows them.
 * KnobFor is the one mapping from values to pixels; painting, hit testing and dragging go through
 * it, so they agree on where the knob is. A press on the knob starts a drag that Motion continues
 * and ButtonRelease ends, while a press beside it pages the value and finishes within the same
 * call. The setters redraw at most and send no events; those come from the pointer handlers.
 */
#include "naxo/app/qprop.h"

#include <algorithm>
#include <cstdlib>

#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qwidgethelp.h"

QProp::QProp(QWindow* parent, const QRect* r, int ptype, int pflags)
    : QWindow(parent, r ? r->x : 0, r ? r->y : 0, r ? r->width : 0, r ? r->height : 0),
      propFlags(pflags),
      type(ptype) {
  SetEventMask(7);
  SetFlags(WIDGET | COALESCE_MOTION);
  Create();
}

void QProp::SetValue(int v, int axis) {
  const int a = Axis(axis);
  value[a] = std::clamp(v, minimum[a], std::max(minimum[a], maximum[a]));
  Invalidate();
}

void QProp::SetRange(int lo, int hi, int axis) {
  const int a = Axis(axis);
  // A high end below the low one collapses the range: SetRange(5, 3) gives 5..5, and KnobFor then
  // puts the knob at the start of the track.
  minimum[a] = lo;
  maximum[a] = std::max(lo, hi);
  Invalidate();
}

void QProp::SetProportion(int visible, int total, int axis) {
  const int a = Axis(axis);
  // The knob size is a percentage of the track: 20 visible of 80 gives 25 and a page step of 12,
  // while 1 of 50 gives 2 and is raised to 10. The zero test comes first because it guards the
  // division.
  if (total == 0 || visible * 100 / total > 100)
    knobSize[a] = 100;
  else
    knobSize[a] = std::max(10, visible * 100 / total);
  pageStep[a] = knobSize[a] / 2;
}

void QProp::SetPageStep(int step, int axis) {
  const int a = Axis(axis);
  pageStep[a] = std::min(std::abs(step), maximum[a]);
}

bool QProp::SetReference(int v) {
  // Refused during a drag, so the mark stays put while the knob moves.
  if (dragging) return false;
  reference = std::clamp(v, minimum[0], maximum[0]);
  propFlags |= SHOW_REFERENCE;
  return true;
}

QRect QProp::KnobFor(const int values[2]) const {
  const int W = GetWidth();
  const int H = GetHeight();
  QRect k(0, 0, W, H);
  if (type == VERTICAL || type == BOTH) {
    // With H 200, a knob size of 50 and a value of 25 in 0..100, the knob is 100 high and starts
    // at (200 - 100) * 25 / 100 = 25.
    const int kh = H * knobSize[1] / 100;
    const int range = maximum[1] - minimum[1];
    k.y = range == 0 ? 0 : (H - kh) * (values[1] - minimum[1]) / range;
    k.height = kh;
  }
  if (type == HORIZONTAL || type == BOTH) {
    const int kw = W * knobSize[0] / 100;
    const int range = maximum[0] - minimum[0];
    k.x = range == 0 ? 0 : (W - kw) * (values[0] - minimum[0]) / range;
    k.width = kw;
  }
  return k;
}

void QProp::GetKnobRect(QRect* r) const {
  if (r) *r = KnobFor(value);
}

qstring QProp::Format(int v) const {
  if (formatter) return formatter(v);
  qstring s;
  s += v;
  return s;
}

bool QProp::ButtonPress(int button, int x, int y) {
  if (button != 1) return false;
  const QRect k = KnobFor(value);
  if (k.Contains(x, y)) {
    dragging = 1;
    dragX = x;
    dragY = y;
    if (QWindowManager* wm = QWidgetManager()) wm->SetGrab(this);
    return true;
  }
  if (type == VERTICAL || type == BOTH)
    value[1] = std::clamp(value[1] + (y < k.y ? -pageStep[1] : pageStep[1]), minimum[1],
                          maximum[1]);
  if (type == HORIZONTAL || type == BOTH)
    value[0] = std::clamp(value[0] + (x < k.x ? -pageStep[0] : pageStep[0]), minimum[0],
                          maximum[0]);
  // Set just so that ButtonRelease passes its guard and sends the click for this page step.
  dragging = 1;
  ButtonRelease(1, x, y);
  return true;
}

bool QProp::ButtonRelease(int button, int, int) {
  if (button != 1 || !dragging) return false;
  if (QWindowManager* wm = QWidgetManager()) wm->ReleaseGrab();
  dragging = 0;
  Invalidate();
  QWidgetSend(this, QEVENT_CLICK, EventCode());
  return true;
}

bool QProp::Motion(int x, int y) {
  if (!dragging) return false;
  const QRect before = KnobFor(value);
  if (type == VERTICAL || type == BOTH) {
    // The inverse of KnobFor: with a travel of 100, a range of 0..100, the knob at 25 and the
    // pointer 10 below its grip, the value becomes 35. At least 1 is kept as the divisor for a
    // knob that fills the track.
    const int travel = std::max(1, GetHeight() - before.height);
    const int v = minimum[1] + (before.y + y - dragY) * (maximum[1] - minimum[1]) / travel;
    value[1] = std::clamp(v, minimum[1], maximum[1]);
  }
  if (type == HORIZONTAL || type == BOTH) {
    const int travel = std::max(1, GetWidth() - before.width);
    const int v = minimum[0] + (before.x + x - dragX) * (maximum[0] - minimum[0]) / travel;
    value[0] = std::clamp(v, minimum[0], maximum[0]);
  }
  const QRect after = KnobFor(value);
  if (after.x != before.x || after.y != before.y) {
    Invalidate();
    QWidgetSend(this, QEVENT_VALUE_CHANGED, EventCode());
  }
  // The grip follows the knob, so a pointer past the end must come back
  // before the knob moves again.
  dragX += after.x - before.x;
  dragY += after.y - before.y;
  if (propFlags & CLICK_EVERY_STEP) {
    QEvent e;
    e.type = QEVENT_CLICK;
    e.target = this;
    e.x = x;
    e.y = y;
    e.code = EventCode();
    PushEvent(&e);
  }
  return false;
}

void QProp::Paint(int) {
  if (!IsVisible()) return;
  QCanvas* cv = GetCanvas();
  if (!cv) return;
  const int W = GetWidth();
  const int H = GetHeight();
  cv->SetColor(QCanvas::PX_GRAY);
  cv->Rectfill(0, 0, W, H);
  const QRect k = KnobFor(value);
  QFont* font = QWidgetFont();
  if (propFlags & SHOW_REFERENCE) {
    // The reference belongs to the x axis; the y entry just repeats the current value.
    const int refValues[2] = {reference, value[1]};
    const QRect ref = KnobFor(refValues);
    const int from = std::min(ref.x, k.x);
    const int to = std::max(ref.x, k.x);
    cv->SetColor(QCanvas::PX_WHITE);
    cv->Rectfill(from, 0, to - from, H);
    if (font) {
      const qstring text = Format(reference);
      int tx = ref.x + 2;
      const int tw = static_cast<int>(font->GetTextWidth(text.cstr()));
      // Text that would pass the right edge moves to the left of the mark.
      if (tx + tw > W) tx = ref.x - tw - 2;
      cv->SetFont(font);
      cv->SetColor(0, 0, 0, 255);
      cv->Text(text.cstr(), tx, 0);
    }
  }
  cv->FaceFill(k.x + 2, k.y + 2, k.width - 4, k.height - 4, true);
  cv->Outline(k.x, k.y, k.width, k.height);
  // With two axes there is no single value to show, so the label keeps its text.
  if ((propFlags & SHOW_VALUE) && type <= 1) label = Format(value[type]);
  if (label.IsNotEmpty() && font) {
    cv->SetFont(font);
    cv->SetColor(0, 0, 0, 255);
    const int tw = static_cast<int>(font->GetTextWidth(label.cstr()));
    const int fh = static_cast<int>(font->GetHeight());
    cv->Text(label.cstr(), k.x + (k.width - tw) / 2, (k.height - fh) / 2 + k.y + 1);
  }
}
