/*
 * Creates, selects and deletes OpenGL contexts on the layer's windows through SDL. An OsGLContext
 * wraps one SDL context, and the window's SDL handle is fetched anew on each call that needs it.
 * Creating a context leaves the thread's earlier selection in place, so osGLMakeCurrent has to
 * follow before anything is drawn with the new one. Failures to create or select through SDL leave
 * its message for osGLError.
 */
#include "platform/os/osgl.h"

#include <SDL.h>

#include <cstring>
#include <string>

#include "platform/os/oswindow.h"

struct OsGLContext {
  SDL_GLContext sdl = nullptr;
};

namespace {

std::string lastError;
std::string unresolvedNames;

// Finds the name as a whole word. Looking for "glFoo" in "glFooARB glFoo", the hit at 0 is refused
// because an 'A' follows, and the search goes on to the hit at 9.
bool IsListed(const std::string& list, const char* name) {
  const size_t length = strlen(name);
  size_t pos = 0;
  while ((pos = list.find(name, pos)) != std::string::npos) {
    const bool starts = pos == 0 || list[pos - 1] == ' ';
    const bool ends = pos + length == list.size() || list[pos + length] == ' ';
    if (starts && ends) return true;
    pos += 1;
  }
  return false;
}

}  // namespace

OsGLContext* osGLCreateContext(OsWindow* window, OsGLContext* share) {
  auto* sdlWindow = static_cast<SDL_Window*>(osGetSdlWindow(window));
  if (!sdlWindow) {
    lastError = "no window";
    return nullptr;
  }
  // Remembered because both sharing and creation change what is current on this thread.
  SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext previous = SDL_GL_GetCurrentContext();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  // SDL shares with the context current at creation time.
  if (share && share->sdl) {
    SDL_GL_MakeCurrent(sdlWindow, share->sdl);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  } else {
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  }
  SDL_GLContext created = SDL_GL_CreateContext(sdlWindow);
  // Read at once, because the SDL calls below may replace the error text.
  if (!created) lastError = SDL_GetError();
  // SDL keeps attributes for later creations, so sharing is switched off again.
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  // Creation makes the new context current; the caller selects explicitly.
  if (previous)
    SDL_GL_MakeCurrent(previousWindow, previous);
  else
    SDL_GL_MakeCurrent(sdlWindow, nullptr);
  if (!created) return nullptr;
  auto* context = new OsGLContext;
  context->sdl = created;
  return context;
}

void osGLDeleteContext(OsGLContext* context) {
  if (!context) return;
  // A context that is current here is released from the thread before it is destroyed.
  if (SDL_GL_GetCurrentContext() == context->sdl)
    SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
  SDL_GL_DeleteContext(context->sdl);
  delete context;
}

const char* osGLError() {
  return lastError.c_str();
}

bool osGLMakeCurrent(OsWindow* window, OsGLContext* context) {
  auto* sdlWindow = static_cast<SDL_Window*>(osGetSdlWindow(window));
  if (!sdlWindow || !context) return false;
  if (SDL_GL_MakeCurrent(sdlWindow, context->sdl) != 0) {
    lastError = SDL_GetError();
    return false;
  }
  return true;
}

void osGLClearCurrent() {
  if (SDL_GL_GetCurrentContext()) SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
}

void* osGLCurrentHandle() {
  return SDL_GL_GetCurrentContext();
}

void osGLSwap(OsWindow* window) {
  auto* sdlWindow = static_cast<SDL_Window*>(osGetSdlWindow(window));
  if (sdlWindow) SDL_GL_SwapWindow(sdlWindow);
}

bool osGLSetSwapInterval(int interval) {
  return SDL_GL_SetSwapInterval(interval) == 0;
}

void* osGLGetProcAddress(const char* name) {
  if (!name || !*name) return nullptr;
  // The test list is asked before the driver, so a listed name looks absent even where the entry
  // point exists.
  if (!unresolvedNames.empty() && IsListed(unresolvedNames, name)) return nullptr;
  return SDL_GL_GetProcAddress(name);
}

void osGLSetUnresolvedForTests(const char* names) {
  unresolvedNames = names ? names : "";
}
