// QGC: the graphics context of the canvas's X-style drawing mode. The mode
// exists for the canvas's interface; on this platform its drawing hooks do
// nothing. Made by the canvas on first use of the mode and owned by it.
#pragma once

#include "naxo/core/qobject.h"

class QColor;
class QDrawable;
class QFont;

class QGC : public QObject {
 public:
  // The drawable is ignored.
  explicit QGC(QDrawable* drawable) { (void)drawable; }
  ~QGC() override = default;

  const char* GetClassName() const override { return "QGC"; }

  void SetFlags(int bits) { flags |= bits; }
  void ClearFlags(int bits) { flags &= ~bits; }
  int GetFlags() const { return flags; }
  void SetFont(QFont* f) { font = f; }
  QFont* GetFont() const { return font; }

  void SetColor(int preset) { (void)preset; }
  void Text(const char* text, int x, int y, int len) {
    (void)text;
    (void)x;
    (void)y;
    (void)len;
  }
  void Rectfill(int x, int y, int w, int h, const QColor* c1, const QColor* c2, const QColor* c3,
                const QColor* c4) {
    (void)x;
    (void)y;
    (void)w;
    (void)h;
    (void)c1;
    (void)c2;
    (void)c3;
    (void)c4;
  }
  void Triangle(int x1, int y1, int x2, int y2, int x3, int y3) {
    (void)x1;
    (void)y1;
    (void)x2;
    (void)y2;
    (void)x3;
    (void)y3;
  }
  void Flush() {}

 private:
  int flags = 0;
  QFont* font = nullptr;
};
