/*
 * Wraps one OS window together with its OpenGL context. The constructor only records parent and
 * rectangle; Create picks style and pixel format from the application's mode, makes the window,
 * then the context on it, and leaves it cleared with drawing directed to the back buffer. Flags
 * such as full screen must therefore be set before Create. Moving and sizing go to the OS window
 * and are mirrored in the stored rectangle, from which the getters answer.
 */
#include "naxo/app/qxwindow.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "naxo/app/qapp.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qglcontext.h"
#include "naxo/core/qdebug.h"
#include "platform/os/osgl.h"
#include "platform/os/oswindow.h"

namespace {

// Shared by all QXWindow objects: the first Create registers the class for the later ones.
bool classRegistered = false;

// Null without an application or without a mode, so each caller brings its own defaults.
const QAppMode* AppMode() {
  QApp* app = QCurrentApp();
  return app ? app->GetMode() : nullptr;
}

}  // namespace

QXWindow::QXWindow(QXWindow* pparent, int x, int y, int width, int height)
    : parent(pparent), rect(x, y, width, height) {}

QXWindow::~QXWindow() {
  // The context was made on the OS window, so it goes first. The device context is just another
  // pointer to that window and needs no release of its own.
  delete context;
  context = nullptr;
  deviceContext = nullptr;
  // SDL gives the display its own mode back when a full-screen window goes.
  osDestroyWindow(handle);
  handle = nullptr;
}

bool QXWindow::Create() {
  if (!classRegistered) {
    if (!osRegisterWindowClass("OpenGL", QWndProc)) qerr("Can't register window class");
    classRegistered = true;
  }
  const QAppMode* mode = AppMode();
  const int modeFlags = mode ? mode->flags : 0;
  const bool fullScreen = (flags & FULL_SCREEN) != 0;
  int clientHeight = rect.height;
  // Leaves one row of the screen free: a height of 1080 gives a window and viewport of 1079 rows,
  // while rect and GetHeight stay at 1080.
  if (fullScreen && (modeFlags & QAppMode::NEAR_FULL_SCREEN)) clientHeight--;
  // The display mode is switched before the window is made, and its size comes from the
  // application's mode, not from rect.
  if (fullScreen) SetFullScreenMode();

  OsWindowParams params;
  params.className = "OpenGL";
  QApp* app = QCurrentApp();
  params.title = app ? app->GetTitle() : "";
  params.x = rect.x;
  params.y = rect.y;
  params.width = rect.width;
  params.height = clientHeight;
  params.parent = parent ? parent->handle : nullptr;
  // The order decides: a parent makes the window a child even if it is marked full screen, and
  // full screen wins over a borderless mode. Only the borderless popup is set topmost here.
  if (parent)
    params.style = kOsWindowChild;
  else if (fullScreen)
    params.style = kOsWindowFullScreen;
  else if (modeFlags & QAppMode::NO_BORDER) {
    params.style = kOsWindowPopup;
    params.topmost = true;
  } else {
    params.style = kOsWindowFramed;
  }
  params.pixelFormat.colorBits = 24;
  params.pixelFormat.alphaBits = mode ? mode->alphaBits : 8;
  params.pixelFormat.depthBits = mode ? mode->depthBits : 24;
  params.pixelFormat.stencilBits = mode ? mode->stencilBits : 8;
  params.pixelFormat.doubleBuffer = true;
  handle = osCreateWindow(params);
  if (!handle) {
    // SDL chooses the pixel format as it makes the window: with the video
    // system up, a window that cannot be made found no format to match.
    if (osVideoInit()) qerr("(QXWindow) ChoosePixelFormat() failed");
    qerr("(QXWindow) Can't create window (%s)", osWindowError());
    return true;
  }

  EnableOpenGL(handle, &deviceContext);
  // The parent must have been through Create already; before that its handle and context are still
  // null.
  context = new QGLContext(this, parent ? parent->context : nullptr);
  if (!context->GetHandle()) {
    // The format is applied when the context is made on the window.
    qerr("(QXWindow) SetPixelFormat() failed");
    qerr("(QXWindow) Can't create the OpenGL context (%s)", osGLError());
  }

  context->Select(nullptr, nullptr, 0);
  osShowWindow(handle);
  osRaiseWindow(handle);
  glViewport(0, 0, rect.width, clientHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The divisor falls back to 1 because the height can be 0, for instance when a height of 1 loses
  // its row above.
  gluPerspective(45.0, static_cast<double>(rect.width) / (clientHeight ? clientHeight : 1), 0.1,
                 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  context->Select(this, nullptr, 0);
  context->Setup2D();
  // Clearing the front buffer blanks the visible window without waiting for a Swap; later drawing
  // then goes to the back buffer.
  context->DrawBuffer(GL_FRONT);
  context->Clear(GL_COLOR_BUFFER_BIT);
  context->DrawBuffer(GL_BACK);
  return true;
}

void QXWindow::Destroy() {
  qerr("QXWindow:Destroy NYI");
}

// Does nothing until Create has made a context.
void QXWindow::Swap() {
  if (context) context->Swap();
}

void QXWindow::EnableOpenGL(OsWindow* window, OsWindow** out) {
  // The pixel format was fixed when the window was made (SDL needs it then).
  if (!window) {
    qerr("(QXWindow) EnableOpenGL() can't get HDC for window");
    return;
  }
  // The caller's pointer is written only for a valid window; otherwise it keeps its old value.
  if (out) *out = window;
}

void QXWindow::SetFullScreenMode() {
  const QAppMode* mode = AppMode();
  // Declared outside the test so that mode can point to it for the rest of the function.
  const QAppMode fallback;
  if (!mode) mode = &fallback;
  // A refused mode gives only a warning, and Create goes on to make the window in the display's
  // present mode.
  if (!osSetFullScreenMode(mode->width, mode->height, mode->bits))
    qwarn("QXWindow: Can't set fullscreen mode %dx%dx%d", mode->width, mode->height, mode->bits);
}

void QXWindow::Move(int x, int y) {
  osMoveWindow(handle, x, y);
  rect.SetPos(x, y);
}

// Only the window and the stored size change; the viewport and projection set up in Create are not
// touched here.
void QXWindow::Size(int width, int height) {
  osSizeWindow(handle, width, height);
  rect.SetSize(width, height);
}

void QXWindow::Raise() {
  osRaiseWindow(handle);
}

void QXWindow::AddMinimizeBox() {
  osSetMinimizeBox(handle, true);
}
void QXWindow::RemoveMinimizeBox() {
  osSetMinimizeBox(handle, false);
}
void QXWindow::AddMaximizeBox() {
  osSetMaximizeBox(handle, true);
}
void QXWindow::RemoveMaximizeBox() {
  osSetMaximizeBox(handle, false);
}

void QXWindow::SetPrefWM(bool on) {
  if (on)
    flags |= PREF_WM;
  else
    flags &= ~PREF_WM;
}

void QXWindow::SetTitle(const char*) {
  qerr("QXWindow::SetTitle() nyi on Win32/Mac");
}
void QXWindow::SetIconName(const char*) {
  qerr("QXWindow::SetIconName() nyi/win32/Mac");
}
void QXWindow::Lower() {
  qerr("QXWindow::Lower() nyi/win32");
}
void QXWindow::FocusKeys() {
  qerr("QXWindow::FocusKeys() nyi/win32");
}
void QXWindow::Map() {
  qerr("QXWindow::Map() nyi/win32");
}
void QXWindow::Unmap() {
  qerr("QXWindow::Unmap() nyi/win32");
}
void QXWindow::SetCursor(QCursor*) {}
