// QShell: the program's main OS window, on which all widgets live. Made and
// owned by QApp::Create.
#pragma once

#include "naxo/app/qdraw.h"

class QShell : public QDraw {
 public:
  QShell(QWindow* parent, int x, int y, int width, int height);
  ~QShell() override = default;

  const char* GetClassName() const override { return "QShell"; }
  void Paint(int arg) override;
  bool Expose(int x, int y, int width, int height) override;
};
