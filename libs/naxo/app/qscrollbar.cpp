/*
 * Joins two arrow buttons and a QProp into one control. The prop holds the value and the bar keeps
 * no copy, so the arrows change the prop and read the result back. ProcessEvent takes the
 * children's events and sends them on in the bar's own name.
 */
#include "naxo/app/qscrollbar.h"

#include "naxo/app/qbutton.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qprop.h"
#include "naxo/app/qwidgethelp.h"

QScrollBar::QScrollBar(QWindow* parent, const QRect* r, int porientation)
    : QWindow(parent, r ? r->x : 0, r ? r->y : 0, r ? r->width : 0, r ? r->height : 0),
      orientation(porientation) {
  Create();
  const int w = GetWidth();
  const int h = GetHeight();
  if (orientation == VERTICAL) {
    // In a bar 100 high the buttons take 0..15 and 84..99, which leaves the prop 68 pixels from
    // 16.
    const QRect a(0, 0, w, 16), b(0, h - 16, w, 16), s(0, 16, w, h - 32);
    first = std::make_unique<QButton>(this, &a, "$UP");
    second = std::make_unique<QButton>(this, &b, "$DOWN");
    prop = std::make_unique<QProp>(this, &s, QProp::VERTICAL, QProp::CLICK_EVERY_STEP);
  } else {
    const QRect a(0, 0, 17, h), b(w - 17, 0, 17, h), s(17, 0, w - 34, h);
    first = std::make_unique<QButton>(this, &a, "$LEFT");
    second = std::make_unique<QButton>(this, &b, "$RIGHT");
    prop = std::make_unique<QProp>(this, &s, QProp::HORIZONTAL, QProp::CLICK_EVERY_STEP);
  }
  for (QWindow* child : {static_cast<QWindow*>(first.get()), static_cast<QWindow*>(second.get()),
                         static_cast<QWindow*>(prop.get())}) {
    child->SetCompoundOwner(this);
    child->RemoveFromTabOrder();
  }
}

QScrollBar::~QScrollBar() = default;

void QScrollBar::Hide() {
  QWindow::Hide();
  first->Hide();
  second->Hide();
  prop->Hide();
}

void QScrollBar::Show() {
  QWindow::Show();
  first->Show();
  second->Show();
  prop->Show();
}

void QScrollBar::Place(int x, int y) {
  Move(x, y);
  if (orientation == HORIZONTAL) {
    first->Move(0, 0);
    // These offsets must match the button sizes set in the constructor.
    prop->Move(17, 0);
    second->Move(17 + prop->GetWidth(), 0);
  } else {
    first->Move(0, 0);
    prop->Move(0, 16);
    second->Move(0, 16 + prop->GetHeight());
  }
}

bool QScrollBar::ProcessEvent(QEvent* e) {
  const bool click = e->type == QEVENT_CLICK || e->type == QEVENT_DOUBLE_CLICK;
  if (click && (e->target == first.get() || e->target == second.get())) {
    const int step = e->target == first.get() ? -1 : 1;
    // SetValue clamps and sends nothing, so the click is sent here, even when the value was
    // already at its end.
    prop->SetValue(prop->GetValue() + step);
    QWidgetSend(this, QEVENT_CLICK, prop->GetValue());
    return true;
  }
  // The prop was made with CLICK_EVERY_STEP, so clicks also arrive during a drag, not just at its
  // end.
  if (e->target == prop.get() && (e->type == QEVENT_CLICK || e->type == QEVENT_VALUE_CHANGED)) {
    QWidgetSend(this, e->type, e->code);
    return true;
  }
  return false;
}
