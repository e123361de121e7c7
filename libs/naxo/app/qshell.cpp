#include "naxo/app/qshell.h"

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

// The background and frame come with the canvas drawing of the widget set.
void QShell::Paint(int) {}

bool QShell::Expose(int, int, int, int) {
  return true;
}
