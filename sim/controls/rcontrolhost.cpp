/*
 * Gives controllers working services when no race is around them, with text going to the debug
 * output and the pointer read from the current application.
 */
#include "sim/controls/rcontrolhost.h"

#include <cstdio>

#include "naxo/app/qapp.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"

void RControlHost::Print(const char* text) {
  qdbg("%s", text);
}

const char* RControlHost::FindFile(const char* name, const char* folder) const {
  // Each thread has its own buffer; its next call overwrites the path.
  static thread_local char path[256];
  snprintf(path, sizeof(path), "%s/%s", folder, name);
  return path;
}

void RControlHost::GetPointer(int* x, int* y, int* buttons) const {
  const QApp* app = QCurrentApp();
  *x = app ? app->GetMouseX() : 0;
  *y = app ? app->GetMouseY() : 0;
  *buttons = app ? app->GetButtonState() : 0;
}

void RControlHost::Sleep(int ms) {
  QSleep(ms);
}
