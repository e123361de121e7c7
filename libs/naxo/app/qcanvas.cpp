#include "naxo/app/qcanvas.h"

#include <GL/gl.h>

#include "naxo/app/qglcontext.h"

QCanvas::QCanvas(QDrawable* pdrawable) : drawable(pdrawable) {}

QCanvas::QCanvas(QCanvas* parent)
    : drawable(parent ? parent->drawable : nullptr),
      glContext(parent ? parent->glContext : nullptr) {}

void QCanvas::Select() {
  if (!glContext) return;
  glContext->Select(nullptr, nullptr, 0);
  glContext->DrawBuffer(doubleBuffer ? GL_BACK : GL_FRONT);
}
