// QBasicGel: a movable picture on the back canvas with a position, a size and
// state flags. It draws nothing itself; programs derive what it shows.
#pragma once

#include "naxo/core/qobject.h"

class QCanvas;

class QBasicGel : public QObject {
 public:
  enum { HISTORY = 1, HIDDEN = 2, DIRTY = 8, DIRTY_AGAIN = 0x10 };

  explicit QBasicGel(int flags = 0);
  ~QBasicGel() override = default;

  const char* GetClassName() const override { return "QBasicGel"; }
  virtual void SetPosition(int px, int py, int pz);
  virtual int GetWidth() const { return width; }
  virtual int GetHeight() const { return height; }
  virtual int Query() const { return 0; }
  virtual void Paint();
  virtual void Repaint() { Paint(); }

  int GetX() const { return x; }
  int GetY() const { return y; }
  int GetZ() const { return z; }
  void SetX(int v) { x = v; }
  void SetY(int v) { y = v; }
  void SetZ(int v) { z = v; }
  void SetSize(int w, int h) {
    width = w;
    height = h;
  }
  int GetGelFlags() const { return gelFlags; }
  void SetGelFlags(int bits) { gelFlags |= bits; }
  void ClearGelFlags(int bits) { gelFlags &= ~bits; }
  int GetGroup() const { return group; }
  void SetGroup(int g) { group = g; }
  QCanvas* GetCanvas() const { return canvas; }
  void SetCanvas(QCanvas* cv) { canvas = cv; }

 private:
  int x = 0;
  int y = 0;
  int z = 0;
  int width = 0;
  int height = 0;
  int gelFlags;
  int group;
  QCanvas* canvas = nullptr;
};

// The group new gels get.
void QGelSetDefaultGroup(int group);
