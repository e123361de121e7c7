#include "naxo/app/qbc.h"

#include <cstdlib>
#include <cstring>

#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"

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
  Size(width, height);
  SetEventMask(7);
  SetPaintProc(nullptr, this);
}

QBC::~QBC() {
  delete attached;
}

// Repainting marks the gels dirty once the gel list exists.
void QBC::Paint(int) {}

bool QBC::Motion(int, int) {
  return false;
}

bool QBC::SwitchToAlpha() {
  qdbg("QBC:SwitchToAlpha\n");
  qerr("QBC:SwitchToAlpha() only supported on SGI");
  return false;
}

void QBC::Swap() {
  if (alphaBuffer) qerr("QBC as alphabuffer not supported on anything but SGI");
  if (QXWindow* xw = GetXWindow()) xw->Swap();
}
