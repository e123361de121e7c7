/*
 * Hands painting to a stored callback, if one is set, and passes Swap on to the real X window, if
 * any.
 */
#include "naxo/app/qdraw.h"

#include "naxo/app/qxwindow.h"

QDraw::QDraw(QWindow* parent, int x, int y, int width, int height, PaintProc proc, QDraw* arg)
    : QWindow(parent, x, y, width, height), paintProc(proc), paintArg(arg) {
  (void)reserved;
  MakeRealX();
  SetEventMask(7);
}

void QDraw::Paint(int) {
  if (paintProc) paintProc(this, paintArg);
}

void QDraw::Swap() {
  if (QXWindow* xw = GetXWindow()) xw->Swap();
}
