/*
 * Sizes the back canvas, lays its frame on the shell and passes each swap first to the window,
 * then to the attached object.
 */
#include "naxo/app/qbc.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "naxo/app/qcanvas.h"
#include "naxo/app/qgroup.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"

namespace {

// The gels drawn on the back canvas are repainted by the programs' paint
// loop each frame; a paint request has nothing further to mark.
void PaintGels(QDraw*, QDraw*) {}

}  // namespace

QBC::QBC(QWindow* shell, int sizeType, int x, int y, int width, int height)
    : QDraw(shell, x, y, 640, 480) {
  const char* bugs = getenv("QBUGS");
  if (bugs && strstr(bugs, "ONEGL")) {
    qwarn("QBC: Soft window for Banshee!\n");
    MakeSoftWindow();
  }
  switch (sizeType) {
    case 1:
      width = 768;
      height = 576;
      break;
    case 2:
      width = 640;
      height = 480;
      break;
    case 3:
      width = 720;
      height = 576;
      break;
    case 4:
      width = 1280;
      height = 1024;
      break;
    default:
      break;
  }
  // The base starts at 640 x 480; the size chosen above must be applied here.
  Size(width, height);
  (void)reserved;
  // Two pixels on each side: size type 1 at (10, 10) gives a frame at (8, 8) of 772 x 580.
  const QRect frameRect(x - 2, y - 2, width + 4, height + 4);
  frame = std::make_unique<QGroup>(shell, &frameRect);
  SetEventMask(7);
  SetPaintProc(PaintGels, this);
}

QBC::~QBC() {
  frame.reset();
  if (attached) {
    if (QCanvas* cv = GetCanvas()) {
      glClearColor(0, 0, 0, 0);
      // The attached object is still alive here, so it gets Swapped() twenty times before reset()
      // deletes it.
      for (int i = 0; i < 20; i++) {
        cv->Clear();
        QBC::Swap();
      }
    }
    attached.reset();
  }
}

void QBC::Paint(int arg) {
  QDraw::Paint(arg);
}

bool QBC::Motion(int, int) {
  return false;
}

bool QBC::SwitchToAlpha() {
  qdbg("QBC:SwitchToAlpha\n");
  qerr("QBC:SwitchToAlpha() only supported on SGI");
  return false;
}

void QBC::Attach(QBCAttachment* object) {
  // Null deletes the present object and leaves none attached.
  attached.reset(object);
}

void QBC::Swap() {
  if (alphaBuffer) qerr("QBC as alphabuffer not supported on anything but SGI");
  if (QXWindow* xw = GetXWindow()) xw->Swap();
  if (attached) attached->Swapped();
}
