// QCanvas: the 2D drawing surface that every window owns (top-left origin,
// y down, pixels). This is the part that window creation and screenshots
// need: the drawable, its OpenGL context, the buffer drawn into and the
// origin. Owned by its window (through QDrawable).
#pragma once

#include "naxo/core/qobject.h"

class QDrawable;
class QGLContext;

class QCanvas : public QObject {
 public:
  explicit QCanvas(QDrawable* drawable);
  // A child canvas shares the parent canvas's drawable and context.
  explicit QCanvas(QCanvas* parent);
  ~QCanvas() override = default;

  const char* GetClassName() const override { return "QCanvas"; }

  void SetGLContext(QGLContext* context) { glContext = context; }
  QGLContext* GetGLContext() const { return glContext; }
  // 1: draw into the back buffer; 0: into the front buffer.
  void SetDoubleBuffer(int on) { doubleBuffer = on; }
  int GetDoubleBuffer() const { return doubleBuffer; }
  void SetOrigin(int x, int y) {
    originX = x;
    originY = y;
  }
  int GetOriginX() const { return originX; }
  int GetOriginY() const { return originY; }
  QDrawable* GetDrawable() const { return drawable; }

  // Makes the context current and sets the draw buffer of the mode.
  void Select();

 private:
  QDrawable* drawable;
  QGLContext* glContext = nullptr;
  int doubleBuffer = 1;
  int originX = 0;
  int originY = 0;
};
