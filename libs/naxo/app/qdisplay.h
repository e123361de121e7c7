// QDisplay: the application's connection to the display. Opening it checks
// that the window system can be reached. Owned by QApp.
#pragma once

#include "naxo/core/qobject.h"

class QDisplay : public QObject {
 public:
  QDisplay();
  QDisplay(const QDisplay&) = delete;
  QDisplay& operator=(const QDisplay&) = delete;
  ~QDisplay() override;

  const char* GetClassName() const override { return "QDisplay"; }
  // Non-zero (1234) when the display is usable, 0 when there is none.
  int Open();

 private:
  char* buffer = nullptr;
  char* second = nullptr;
};
