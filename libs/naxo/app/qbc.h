// QBC: the back canvas, a fixed-size child OS window of the shell into which
// the programs' gels and effects are drawn. Made and owned by QApp::Create.
#pragma once

#include "naxo/app/qdraw.h"

class QObject;

class QBC : public QDraw {
 public:
  // Size types: 1 = 768 x 576, 2 = 640 x 480, 3 = 720 x 576, 4 = 1280 x 1024,
  // any other keeps the given size.
  QBC(QWindow* shell, int sizeType, int x, int y, int width, int height);
  ~QBC() override;

  const char* GetClassName() const override { return "QBC"; }
  void Paint(int arg) override;
  bool Motion(int x, int y) override;
  void Swap() override;

  bool HasAlphaBuffer() const { return false; }
  bool SwitchToAlpha();
  int GetDisplayFlags() const { return displayFlags; }

 private:
  QObject* attached = nullptr;
  int displayFlags = 0;
  int alphaBuffer = 0;
};
