// An application whose shell window (no back canvas) has its OpenGL context
// made current, for tests that need the real window and context classes.
// SDL's offscreen driver unless the caller chose another.
#pragma once

#include <GL/gl.h>

#include <cstdlib>

#include "naxo/app/qapp.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qrect.h"

// Makes *app and returns the shell's context, or null when the window or its
// context could not be made. The caller deletes *app.
inline QGLContext* tsOpenShellContext(QApp** app, const char* name, int width, int height) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  *app = new QApp(name, name);
  QRect rect(0, 0, width, height);
  (*app)->SetWindowRect(&rect);
  (*app)->DisableBC();
  (*app)->Create();
  QShell* shell = (*app)->GetShell();
  if (!shell || !shell->GetXWindow()) return nullptr;
  QGLContext* context = shell->GetXWindow()->GetGLContext();
  if (!context) return nullptr;
  context->Select(nullptr, nullptr, 0);
  // Errors left by the window's creation are not the test's.
  while (glGetError() != GL_NO_ERROR) {
  }
  return context;
}
