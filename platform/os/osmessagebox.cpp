#include "platform/os/osmessagebox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool HasText(const char* name) {
  const char* value = getenv(name);
  return value && *value;
}

// A box needs a window system; the offscreen and dummy video drivers have
// none, and an unattended run must never wait for a click.
bool CanShowBox() {
  if (HasText("TOVIK_NO_MESSAGEBOX")) return false;
  if (!HasText("DISPLAY") && !HasText("WAYLAND_DISPLAY")) return false;
  const char* driver = getenv("SDL_VIDEODRIVER");
  if (driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)) return false;
  return true;
}

Uint32 SdlFlags(OsMessageBoxKind kind) {
  switch (kind) {
    case kOsMessageBoxWarning:
      return SDL_MESSAGEBOX_WARNING;
    case kOsMessageBoxError:
      return SDL_MESSAGEBOX_ERROR;
    case kOsMessageBoxInfo:
      break;
  }
  return SDL_MESSAGEBOX_INFORMATION;
}

}  // namespace

bool osMessageBox(const char* title, const char* text, OsMessageBoxKind kind) {
  if (!title) title = "";
  if (!text) text = "";
  if (CanShowBox() && SDL_ShowSimpleMessageBox(SdlFlags(kind), title, text, nullptr) == 0)
    return true;
  const size_t length = strlen(text);
  const bool endsInLine = length > 0 && text[length - 1] == '\n';
  fprintf(stderr, "%s: %s%s", title, text, endsInLine ? "" : "\n");
  fflush(stderr);
  return false;
}
