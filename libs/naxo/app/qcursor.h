// QCursor: the description of a mouse cursor (32 x 32). Attaching it to a
// window changes nothing on this platform. Owned by QApp.
#pragma once

#include "naxo/core/qobject.h"

class QCursor : public QObject {
 public:
  // Both arguments are ignored.
  QCursor(int a, int b) {
    (void)a;
    (void)b;
  }
  ~QCursor() override = default;

  const char* GetClassName() const override { return "QCursor"; }
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }

 private:
  int width = 32;
  int height = 32;
};
