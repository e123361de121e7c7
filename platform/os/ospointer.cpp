/*
 * Shows, hides and queries the mouse cursor through SDL_ShowCursor, whose SDL_QUERY argument reads
 * the state without changing it.
 */
#include "platform/os/ospointer.h"

#include <SDL.h>

void osShowPointer(bool show) {
  SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool osIsPointerShown() {
  return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}
