/*
 * Keeps a linked list of SDL windows, each with a procedure, an optional parent and an offset,
 * beside a small table of window classes. Creation looks up the class, starts SDL video, sets the
 * GL attributes and only then makes the window, which stays hidden until osShowWindow. Moving a
 * child adds the parent's screen position to the stored offset, and a move then walks the list to
 * bring descendants along. The list, the class table, the last error and the full-screen mode are
 * globals without a lock and rely on the single main thread.
 */
#include "platform/os/oswindow.h"

#include <SDL.h>

#include <array>
#include <cstring>
#include <string>

struct OsWindow {
  SDL_Window* sdl = nullptr;
  OsWindowProc proc = nullptr;
  OsWindow* parent = nullptr;
  int offsetX = 0;  // position inside the parent, for child windows
  int offsetY = 0;
  bool minimizeBox = true;
  bool maximizeBox = true;
  OsWindow* next = nullptr;
};

namespace {

struct WindowClass {
  std::string name;
  OsWindowProc proc = nullptr;
};

constexpr int kMaxClasses = 8;
std::array<WindowClass, kMaxClasses> classes;
int classCount = 0;
OsWindow* windows = nullptr;  // every open window, newest first
std::string lastError;
bool fullScreenModeSet = false;
SDL_DisplayMode fullScreenMode{};

void SetGLAttributes(const OsPixelFormat& format) {
  // Bits per channel: 16 gives 5, while 24 and 32 both give 8 because alpha is asked for
  // separately.
  const int channel = format.colorBits >= 24 ? 8 : format.colorBits / 3;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, format.alphaBits);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depthBits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.stencilBits);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.doubleBuffer ? 1 : 0);
  // Fixed-function OpenGL 1.x must work.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

}  // namespace

bool osVideoInit() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  // Closing the last window is a close request, not an end of the program.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    lastError = SDL_GetError();
    return false;
  }
  return true;
}

const char* osWindowError() {
  // Points into lastError, so the text holds only until a later failure replaces it; success does
  // not clear it.
  return lastError.c_str();
}

bool osRegisterWindowClass(const char* className, OsWindowProc proc) {
  if (!className) return false;
  for (int i = 0; i < classCount; i++) {
    if (classes[i].name == className) {
      // Affects only windows created later, since each window copies the procedure when it is
      // made.
      classes[i].proc = proc;
      return true;
    }
  }
  if (classCount >= kMaxClasses) return false;
  classes[classCount].name = className;
  classes[classCount].proc = proc;
  classCount++;
  return true;
}

OsWindow* osCreateWindow(const OsWindowParams& params) {
  OsWindowProc proc = nullptr;
  bool known = false;
  for (int i = 0; i < classCount; i++) {
    if (params.className && classes[i].name == params.className) {
      proc = classes[i].proc;
      known = true;
    }
  }
  if (!known) {
    lastError = "unknown window class";
    return nullptr;
  }
  if (!osVideoInit()) return nullptr;
  SetGLAttributes(params.pixelFormat);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  int x = params.x, y = params.y;
  switch (params.style) {
    case kOsWindowFramed:
      break;
    case kOsWindowPopup:
      flags |= SDL_WINDOW_BORDERLESS;
      if (params.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
      break;
    case kOsWindowFullScreen:
      flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN;
      break;
    case kOsWindowChild:
      flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
      // SDL places windows in screen coordinates, so the offset is added to the parent's position:
      // 10 in a parent at 200 gives 210.
      if (params.parent) {
        int px = 0, py = 0;
        osGetWindowPosition(params.parent, &px, &py);
        x += px;
        y += py;
      }
      break;
  }
  const int width = params.width > 0 ? params.width : 1;
  const int height = params.height > 0 ? params.height : 1;
  SDL_Window* sdl = SDL_CreateWindow(params.title ? params.title : "", x, y, width, height, flags);
  if (!sdl) {
    lastError = SDL_GetError();
    return nullptr;
  }
  // Until osSetFullScreenMode has succeeded, SDL's own choice of mode stands.
  if (params.style == kOsWindowFullScreen && fullScreenModeSet)
    SDL_SetWindowDisplayMode(sdl, &fullScreenMode);

  auto* window = new OsWindow;
  window->sdl = sdl;
  window->proc = proc;
  window->parent = params.style == kOsWindowChild ? params.parent : nullptr;
  // Keeps the values as passed, not the screen position, so that a child can be placed again after
  // its parent moves.
  window->offsetX = params.x;
  window->offsetY = params.y;
  window->next = windows;
  windows = window;
  // Lets code that holds only the SDL_Window find this object through SDL_GetWindowData with the
  // same key.
  SDL_SetWindowData(sdl, "osWindow", window);
  return window;
}

void osDestroyWindow(OsWindow* window) {
  if (!window) return;
  // link addresses the pointer that leads to the window, so the head and later entries are
  // unlinked the same way.
  for (OsWindow** link = &windows; *link; link = &(*link)->next) {
    if (*link == window) {
      *link = window->next;
      break;
    }
  }
  // Children stay open as windows without a parent; otherwise their pointer would lead to freed
  // memory on the next move.
  for (OsWindow* w = windows; w; w = w->next)
    if (w->parent == window) w->parent = nullptr;
  SDL_DestroyWindow(window->sdl);
  delete window;
}

void osPlaceChildren(OsWindow* window) {
  int px = 0, py = 0;
  osGetWindowPosition(window, &px, &py);
  for (OsWindow* w = windows; w; w = w->next) {
    if (w->parent != window) continue;
    SDL_SetWindowPosition(w->sdl, px + w->offsetX, py + w->offsetY);
    // Grandchildren follow too, and only after this window was placed, because the call reads its
    // position.
    osPlaceChildren(w);
  }
}

void osMoveWindow(OsWindow* window, int x, int y) {
  if (!window) return;
  // For a child x and y are still relative here; they are stored before the parent's position is
  // added below.
  window->offsetX = x;
  window->offsetY = y;
  if (window->parent) {
    int px = 0, py = 0;
    osGetWindowPosition(window->parent, &px, &py);
    x += px;
    y += py;
  }
  SDL_SetWindowPosition(window->sdl, x, y);
  osPlaceChildren(window);
}

void osSizeWindow(OsWindow* window, int width, int height) {
  if (window) SDL_SetWindowSize(window->sdl, width > 0 ? width : 1, height > 0 ? height : 1);
}

void osShowWindow(OsWindow* window) {
  if (window) SDL_ShowWindow(window->sdl);
}

void osRaiseWindow(OsWindow* window) {
  if (!window) return;
  SDL_RaiseWindow(window->sdl);
  // Children stay in front of their parent.
  for (OsWindow* w = windows; w; w = w->next)
    if (w->parent == window) SDL_RaiseWindow(w->sdl);
}

void osSetMaximizeBox(OsWindow* window, bool on) {
  if (window) window->maximizeBox = on;
}
void osSetMinimizeBox(OsWindow* window, bool on) {
  if (window) window->minimizeBox = on;
}
bool osHasMaximizeBox(const OsWindow* window) {
  return window && window->maximizeBox;
}
bool osHasMinimizeBox(const OsWindow* window) {
  return window && window->minimizeBox;
}

void osGetWindowPosition(const OsWindow* window, int* x, int* y) {
  int wx = 0, wy = 0;
  if (window) SDL_GetWindowPosition(window->sdl, &wx, &wy);
  if (x) *x = wx;
  if (y) *y = wy;
}

void osGetWindowSize(const OsWindow* window, int* width, int* height) {
  int w = 0, h = 0;
  if (window) SDL_GetWindowSize(window->sdl, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

OsWindowProc osGetWindowProc(const OsWindow* window) {
  return window ? window->proc : nullptr;
}
OsWindow* osGetWindowParent(const OsWindow* window) {
  return window ? window->parent : nullptr;
}

OsWindow* osFindWindow(unsigned sdlWindowId) {
  for (OsWindow* w = windows; w; w = w->next)
    if (SDL_GetWindowID(w->sdl) == sdlWindowId) return w;
  return nullptr;
}

unsigned osGetWindowId(const OsWindow* window) {
  return window ? SDL_GetWindowID(window->sdl) : 0;
}
void* osGetSdlWindow(const OsWindow* window) {
  return window ? window->sdl : nullptr;
}

OsWindow* osFirstWindow() {
  // New windows go in at the head, so the last entry is the one open longest.
  OsWindow* oldest = windows;
  while (oldest && oldest->next)
    oldest = oldest->next;
  return oldest;
}

bool osSetFullScreenMode(int width, int height, int bits) {
  if (!osVideoInit()) return false;
  const int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; i++) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
    // Accepts up to 8 bits less than asked, because SDL counts a 32-bit pixel without alpha as 24
    // bits: a request for 32 takes 24 to 32. The first match wins, and no match leaves an earlier
    // choice in place.
    if (mode.w == width && mode.h == height &&
        static_cast<int>(SDL_BITSPERPIXEL(mode.format)) >= bits - 8 &&
        static_cast<int>(SDL_BITSPERPIXEL(mode.format)) <= bits) {
      fullScreenMode = mode;
      fullScreenModeSet = true;
      return true;
    }
  }
  return false;
}

void osGetWorkArea(int* width, int* height) {
  SDL_Rect r{0, 0, 0, 0};
  // Falls back to the full display bounds when the usable area cannot be read; without video both
  // sizes are 0.
  if (osVideoInit() && SDL_GetDisplayUsableBounds(0, &r) != 0) SDL_GetDisplayBounds(0, &r);
  if (width) *width = r.w;
  if (height) *height = r.h;
}

void osGetGlobalMouse(int* x, int* y) {
  int mx = 0, my = 0;
  if (osVideoInit()) SDL_GetGlobalMouseState(&mx, &my);
  if (x) *x = mx;
  if (y) *y = my;
}
