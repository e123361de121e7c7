#include "platform/joystick/jssubsystem.h"

#include <SDL.h>

#include <atomic>

namespace {

// Whether each start also started the haptic subsystem, so that JsQuit stops what it started.
std::atomic<int> hapticStarts{0};

}  // namespace

bool JsInit() {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
  // A machine without haptic support still reads its controllers.
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0) hapticStarts++;
  return true;
}

void JsQuit() {
  if (hapticStarts > 0) {
    hapticStarts--;
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  }
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

const char* JsError() {
  return SDL_GetError();
}
