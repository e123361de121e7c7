// QWindowManager: the registry of all created windows of the application,
// in stacking order (index 0 is the front). It finds the window under a
// point, holds the keyboard focus, the mouse grab, the window under the
// pointer and the modal dialog, and routes each event to the right window.
// Owned by QApp. This holds the registry and the routing; the widget set
// adds the tab order and painting.
#pragma once

#include <deque>

#include "naxo/core/qcolor.h"
#include "naxo/core/qobject.h"

class QWindow;
struct OsWindow;
struct QEvent;

class QWindowManager : public QObject {
 public:
  QWindowManager() = default;
  ~QWindowManager() override = default;

  const char* GetClassName() const override { return "QWindowManager"; }

  bool AddWindow(QWindow* window);
  bool RemoveWindow(QWindow* window);
  bool Contains(const QWindow* window) const;
  int GetCount() const { return static_cast<int>(windows.size()); }
  QWindow* GetWindow(int index) const;

  bool SetFocus(QWindow* window);
  QWindow* GetFocus() const { return focusWindow; }
  void SetGrab(QWindow* window) { grabWindow = window; }
  void ReleaseGrab() { grabWindow = nullptr; }
  QWindow* GetGrab() const { return grabWindow; }
  QWindow* GetPointerWindow() const { return pointerWindow; }
  void SetPointerWindow(QWindow* window) { pointerWindow = window; }
  void SetModalDialog(QWindow* dialog) { modalDialog = dialog; }
  QWindow* GetModalDialog() const { return modalDialog; }

  QWindow* WindowAtPoint(const OsWindow* handle, int x, int y) const;
  QWindow* FindByHandle(const OsWindow* handle) const;

  bool ProcessEvent(QEvent* event);
  void PushEvent(QEvent* event);

  void SetBackgroundColor(const QColor& color);
  const QColor& GetBackgroundColor() const { return background; }

 private:
  std::deque<QWindow*> windows;
  QWindow* focusWindow = nullptr;
  QWindow* grabWindow = nullptr;
  QWindow* pointerWindow = nullptr;
  QColor background{0, 0, 0, 255};
  QWindow* modalDialog = nullptr;
};
