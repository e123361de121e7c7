#include "naxo/app/qshell.h"

#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qwindowmanager.h"

namespace {

void PaintThrough(QDraw*, QDraw* arg) {
  if (arg) arg->QWindow::Paint(0);
}

}  // namespace

QShell::QShell(QWindow* parent, int x, int y, int width, int height)
    : QDraw(parent, x, y, width, height) {
  SetFlags(WIDGET);
  SetPaintProc(PaintThrough, this);
}

void QShell::Paint(int) {
  PaintBackground();
  if (QCanvas* cv = GetCanvas()) cv->Outline(0, 0, GetWidth(), GetHeight());
}

bool QShell::Expose(int x, int y, int width, int height) {
  QApp* app = QCurrentApp();
  if (app && app->GetWindowManager()) {
    const QRect r(x, y, width, height);
    app->GetWindowManager()->PaintBackground(this, &r);
  }
  if (QCanvas* cv = GetCanvas()) cv->Outline(0, 0, GetWidth(), GetHeight());
  return true;
}
