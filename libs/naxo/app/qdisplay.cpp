/*
 * Checks on request that the window system starts, and frees its buffers at destruction.
 */
#include "naxo/app/qdisplay.h"

#include "naxo/core/qmemory.h"
#include "platform/os/oswindow.h"

QDisplay::QDisplay() : buffer(static_cast<char*>(qcalloc(1))) {}

QDisplay::~QDisplay() {
  if (buffer) qfree(buffer);
  if (second) qfree(second);
}

int QDisplay::Open() {
  return osVideoInit() ? 1234 : 0;
}
