#include "naxo/app/qcanvas.h"

#include <GL/gl.h>

#include "naxo/app/qdrawable.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qglcontext.h"
#include "naxo/core/qdebug.h"

QCanvas::QCanvas(QDrawable* pdrawable) : drawable(pdrawable) {}

QCanvas::QCanvas(QCanvas* parent)
    : drawable(parent ? parent->drawable : nullptr),
      glContext(parent ? parent->glContext : nullptr),
      doubleBuffer(parent ? parent->doubleBuffer : 1),
      font(parent ? parent->font : nullptr),
      textStyle(parent ? parent->textStyle : 0) {
  if (parent) colour.Set(parent->colour);
}

void QCanvas::Select() {
  if (!glContext) return;
  glContext->Select(nullptr, nullptr, 0);
  glContext->DrawBuffer(doubleBuffer ? GL_BACK : GL_FRONT);
}

void QCanvas::Set2D() {
  flags &= ~FLAG_3D;
  Select();
  if (glContext) glContext->Setup2D();
}

void QCanvas::Set3D() {
  flags |= FLAG_3D;
  if (glContext) glContext->SetPixelPerspective(1000.0f);
}

float QCanvas::TextBaseline(int y) const {
  const int height = drawable ? drawable->GetHeight() : 0;
  const int baseline = static_cast<int>(font->GetAscent() + static_cast<float>(y + originY));
  return static_cast<float>(height - baseline);
}

void QCanvas::Text(const char* text, int x, int y, int len) {
  if (!font) {
    qerr("QCanvas:Text(); no font selected");
    return;
  }
  if (!text) return;
  Select();
  if (textStyle) {
    qerr("QCanvas:Text(); can't handle styles nyi/win32");
    return;
  }
  font->PaintText(colour, text, static_cast<float>(x + originX), TextBaseline(y), len);
}

void QCanvas::Text(const char16_t* text, int x, int y, int len) {
  if (!font || !text) return;
  Select();
  if (textStyle) {
    qerr("QCanvas:Text(); can't handle styles nyi/win32");
    return;
  }
  font->PaintText(colour, text, static_cast<float>(x + originX), TextBaseline(y), len);
}
