// The application's shell window size, 0 x 0 without one: what the projector
// tools take as the screen when they are made.
#pragma once

#include "naxo/app/qapp.h"
#include "naxo/app/qshell.h"

inline void zqShellSize(int* width, int* height) {
  *width = *height = 0;
  if (QApp* app = QCurrentApp())
    if (QShell* shell = app->GetShell()) {
      *width = shell->GetWidth();
      *height = shell->GetHeight();
    }
}
