// QXWindow: a real OS window of class "OpenGL" with an OpenGL pixel format and
// its own rendering context. The shell is one; the back canvas is a child of
// it. The window owns its context. Main thread only.
#pragma once

#include "naxo/app/qdrawable.h"
#include "naxo/core/qrect.h"

class QGLContext;
class QCursor;
struct OsWindow;

class QXWindow : public QDrawable {
 public:
  enum { PREF_WM = 1, FULL_SCREEN = 8 };

  QXWindow(QXWindow* parent, int x, int y, int width, int height);
  ~QXWindow() override;

  const char* GetClassName() const override { return "QXWindow"; }
  bool Create() override;
  void Destroy() override;
  int GetWidth() const override { return rect.width; }
  int GetHeight() const override { return rect.height; }
  virtual void Swap();

  // The platform has no device contexts: the "device context" is the window.
  void EnableOpenGL(OsWindow* window, OsWindow** deviceContext);
  void SetFullScreenMode();
  void Move(int x, int y);
  void Size(int width, int height);
  void Raise();
  void AddMinimizeBox();
  void RemoveMinimizeBox();
  void AddMaximizeBox();
  void RemoveMaximizeBox();
  void SetPrefWM(bool on);
  void SetFullScreen() { flags |= FULL_SCREEN; }
  void SetIcon(void* iconHolder) { icon = iconHolder; }
  int GetX() const { return rect.x; }
  int GetY() const { return rect.y; }

  void SetTitle(const char* title);
  void SetIconName(const char* name);
  void Lower();
  void FocusKeys();
  void Map();
  void Unmap();
  void SetCursor(QCursor* cursor);

  OsWindow* GetHandle() const { return handle; }
  OsWindow* GetDeviceContext() const { return deviceContext; }
  QXWindow* GetParent() const { return parent; }
  QGLContext* GetGLContext() const { return context; }
  int GetFlags() const { return flags; }

 private:
  OsWindow* deviceContext = nullptr;
  OsWindow* handle = nullptr;
  QXWindow* parent;
  QGLContext* context = nullptr;
  int flags = 4;
  void* icon = nullptr;
  QRect rect;
};
