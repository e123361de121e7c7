// QDraw: a real-X window whose painting is delegated to a callback; the base
// of the shell and the back canvas.
#pragma once

#include "naxo/app/qwindow.h"

class QDraw : public QWindow {
 public:
  using PaintProc = void (*)(QDraw* draw, QDraw* arg);

  QDraw(QWindow* parent, int x, int y, int width, int height, PaintProc proc = nullptr,
        QDraw* arg = nullptr);
  ~QDraw() override = default;

  const char* GetClassName() const override { return "QDraw"; }
  void Paint(int arg) override;
  virtual void Swap();

  void SetPaintProc(PaintProc proc, QDraw* arg) {
    paintProc = proc;
    paintArg = arg;
  }

 private:
  int reserved = 0;
  PaintProc paintProc;
  QDraw* paintArg;
};
