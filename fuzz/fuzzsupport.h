// Shared by the fuzz targets: the library's messages sent nowhere, and the
// offscreen application whose GL context the targets that draw need.
#pragma once

#include <cstdlib>

#include "naxo/app/qapp.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qrect.h"

namespace fuzzsupport {

inline void Quiet(const char*) {}

// qdbg, qmsg, qwarn and qerr print nothing from here on.
inline void QuietMessages() {
  qdbg_set_handler(Quiet);
  qmsg_set_handler(Quiet);
  qwarn_set_handler(Quiet);
  qerr_set_handler(Quiet);
}

// A size x size application window through SDL's offscreen driver (no display
// needed), its GL context made current; null when it has none.
inline QGLContext* OpenOffscreenApp(const char* name, const char* title, int size) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("TOVIK_NO_MESSAGEBOX", "1", 0);
  auto* app = new QApp(name, title);
  QRect rect(0, 0, size, size);
  app->SetWindowRect(&rect);
  app->DisableBC();
  app->Create();
  QXWindow* window = app->GetShell() ? app->GetShell()->GetXWindow() : nullptr;
  QGLContext* context = window ? window->GetGLContext() : nullptr;
  if (context) context->Select(nullptr, nullptr, 0);
  return context;
}

}  // namespace fuzzsupport
