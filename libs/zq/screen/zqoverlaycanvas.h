// The canvas the projector tools paint their overlays on: the back canvas
// window's when the application has one, else the shell's; null without an
// application.
#pragma once

#include "naxo/app/qapp.h"
#include "naxo/app/qbc.h"
#include "naxo/app/qshell.h"

class QCanvas;

inline QCanvas* zqOverlayCanvas() {
  QApp* app = QCurrentApp();
  if (!app) return nullptr;
  if (QBC* bc = app->GetBC())
    if (QCanvas* c = bc->GetCanvas()) return c;
  QShell* shell = app->GetShell();
  return shell ? shell->GetCanvas() : nullptr;
}
