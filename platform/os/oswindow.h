// Native windows of the platform layer, over SDL2. A window is made with an
// OpenGL pixel format chosen up front (SDL picks the visual when the window is
// created) and belongs to a registered window class whose procedure receives
// the window's messages (osevent.h). A child window is a borderless window
// kept at its offset over the parent, since SDL has no child windows.
// Everything here runs on the main thread.
#pragma once

struct OsWindow;
struct OsMessage;

using OsWindowProc = long (*)(const OsMessage& message);

enum OsWindowStyle : int {
  kOsWindowFramed = 0,      // caption, system menu, minimize and maximize box; no sizing border
  kOsWindowPopup = 1,       // no frame
  kOsWindowFullScreen = 2,  // no frame, the whole display in the mode of osSetFullScreenMode
  kOsWindowChild = 3,       // inside the parent, at the offset given
};

struct OsPixelFormat {
  int colorBits = 24;
  int alphaBits = 8;
  int depthBits = 24;
  int stencilBits = 8;
  bool doubleBuffer = true;
};

struct OsWindowParams {
  const char* className = "";
  const char* title = "";
  int x = 0, y = 0, width = 0, height = 0;  // outer position; client size
  OsWindowStyle style = kOsWindowFramed;
  bool topmost = false;
  OsWindow* parent = nullptr;
  OsPixelFormat pixelFormat;
};

// Starts SDL's video part once; false (with osWindowError) when there is no
// display to open.
bool osVideoInit();
const char* osWindowError();

// Registers a class name with its procedure (at most 8 classes); a class
// registered again gets the new procedure. False when the table is full.
bool osRegisterWindowClass(const char* className, OsWindowProc proc);

// Null (with osWindowError) when the class is unknown or SDL refuses.
OsWindow* osCreateWindow(const OsWindowParams& params);
void osDestroyWindow(OsWindow* window);

// A child is moved relative to its parent; moving a window takes its children along.
void osMoveWindow(OsWindow* window, int x, int y);
// Puts the children back at their offsets after the parent moved.
void osPlaceChildren(OsWindow* window);
void osSizeWindow(OsWindow* window, int width, int height);
void osShowWindow(OsWindow* window);
// Brings the window to the top and gives it the keyboard focus.
void osRaiseWindow(OsWindow* window);
// SDL cannot change the frame buttons of a live window; the wish is kept and
// reported by osHasMaximizeBox / osHasMinimizeBox.
void osSetMaximizeBox(OsWindow* window, bool on);
void osSetMinimizeBox(OsWindow* window, bool on);
bool osHasMaximizeBox(const OsWindow* window);
bool osHasMinimizeBox(const OsWindow* window);

void osGetWindowPosition(const OsWindow* window, int* x, int* y);
void osGetWindowSize(const OsWindow* window, int* width, int* height);
OsWindowProc osGetWindowProc(const OsWindow* window);
OsWindow* osGetWindowParent(const OsWindow* window);

// The window with SDL's window id, or null.
OsWindow* osFindWindow(unsigned sdlWindowId);
unsigned osGetWindowId(const OsWindow* window);
// The SDL_Window* behind the window, for the rest of the layer.
void* osGetSdlWindow(const OsWindow* window);
// Any window of the process (the first still open), or null.
OsWindow* osFirstWindow();

// Checks that the display offers a mode of width x height x bits (refresh
// rate free) and makes it the mode of the next full-screen window. False when
// no such mode exists.
bool osSetFullScreenMode(int width, int height, int bits);

// The desktop area not covered by task bars.
void osGetWorkArea(int* width, int* height);
// The pointer position on the desktop.
void osGetGlobalMouse(int* x, int* y);
