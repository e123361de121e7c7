/*
 * Draws a dialog's caption strip: a vertical gradient with the title in white over it. The
 * constructor fits the strip to its parent's width and its font's height, then creates the window,
 * so the parent needs its width by then. SetTitle queues a repaint.
 */
#include "naxo/app/qtitlebar.h"

#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qwidgethelp.h"

QTitleBar::QTitleBar(QWindow* parent, const char* ptitle, QFont* pfont)
    : QWindow(parent, 2, 2, parent ? parent->GetWidth() - 4 : 0, 0),
      font(pfont ? pfont : QWidgetFont()) {
  // The two pixels at each side make a 300 wide parent give a 296 wide bar. The height waits for
  // the font, and sizing before Create merely records it.
  Size(GetWidth(), (font ? static_cast<int>(font->GetHeight()) : 0) + 4);
  SetTitle(ptitle);
  Create();
}

void QTitleBar::SetTitle(const char* text) {
  title = text ? text : "";
  SetName(title.cstr());
  Invalidate();
}

void QTitleBar::Paint(int) {
  if (!IsVisible()) return;
  QCanvas* cv = GetCanvas();
  if (!cv) return;
  const QColor topColour(10, 36, 106, 255);
  const QColor bottomColour(126, 172, 220, 255);
  const QRect r(0, 0, GetWidth(), GetHeight());
  cv->RectfillColors(&r, &topColour, &topColour, &bottomColour, &bottomColour);
  // An empty title still leaves the gradient.
  if (title.IsEmpty() || !font) return;
  cv->SetColor(QCanvas::PX_WHITE);
  cv->SetFont(font);
  cv->Text(title.cstr(), 4, 2);
}

bool QTitleBar::ProcessEvent(QEvent* e) {
  if (e->type == QEVENT_CLICK && closeButton && e->target == closeButton) {
    QWidgetSend(GetParent(), QEVENT_CLOSE);
    return true;
  }
  return QWindow::ProcessEvent(e);
}
