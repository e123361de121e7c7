// QCanvas: the 2D drawing surface that every window owns (top-left origin,
// y down, pixels). This is the part that window creation, screenshots and
// text need: the drawable, its OpenGL context, the buffer drawn into, the
// origin, the 2D/3D projection switch, the colour and the font. Owned by its
// window (through QDrawable).
#pragma once

#include "naxo/core/qcolor.h"
#include "naxo/core/qobject.h"

class QDrawable;
class QFont;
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

  enum { FLAG_3D = 0x40 };
  int GetFlags() const { return flags; }
  bool Is3D() const { return (flags & FLAG_3D) != 0; }
  bool Is2D() const { return !Is3D(); }
  // The pixel projection over the drawable (GL origin at the lower left).
  void Set2D();
  // A perspective projection for distance 1000.
  void Set3D();

  void SetFont(QFont* f) { font = f; }  // not owned
  QFont* GetFont() const { return font; }
  void SetColor(int r, int g, int b, int a) { colour.SetRGBA(r, g, b, a); }
  void SetColor(const QColor& c) { colour.Set(c); }
  const QColor& GetColor() const { return colour; }
  // Non-zero styles are refused by Text.
  void SetTextStyle(int style) { textStyle = style; }
  int GetTextStyle() const { return textStyle; }

  // 8-bit text with its top-left at (x, y) plus the origin, in the current
  // colour and font; len -1 means up to the terminator.
  virtual void Text(const char* text, int x, int y, int len = -1);
  // The UCS-2 form; silent without a font.
  void Text(const char16_t* text, int x, int y, int len = -1);

 private:
  // Top-down y of a text's top to the GL y of its bottom (the baseline of a
  // texture font).
  float TextBaseline(int y) const;

  QDrawable* drawable;
  QGLContext* glContext = nullptr;
  int doubleBuffer = 1;
  int flags = 0;
  QFont* font = nullptr;
  int originX = 0;
  int originY = 0;
  QColor colour{255, 255, 255, 255};
  int textStyle = 0;
};
