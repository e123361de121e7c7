// QWindowManager: the registry of all created windows of the application,
// in stacking order (index 0 is the front). It finds the window under a
// point, holds the keyboard focus, the mouse grab, the window under the
// pointer and the modal dialog, routes each event to the right window, walks
// the tab order and paints the windows and their background. Owned by QApp;
// it owns its background image, not the windows.
#pragma once

#include <deque>
#include <memory>

#include "naxo/core/qcolor.h"
#include "naxo/core/qobject.h"

class QImage;
class QWindow;
struct OsWindow;
struct QEvent;
class QRect;

class QWindowManager : public QObject {
 public:
  using AddProc = void (*)(QWindow* window);
  enum { NO_TAB_FOCUS = 2 };

  QWindowManager();
  ~QWindowManager() override;

  const char* GetClassName() const override { return "QWindowManager"; }

  // Inserts at the front; the modal dialog's windows stay in front.
  bool AddWindow(QWindow* window);
  bool RemoveWindow(QWindow* window);
  bool BringToFront(QWindow* window);
  bool Contains(const QWindow* window) const;
  int GetCount() const { return static_cast<int>(windows.size()); }
  QWindow* GetWindow(int index) const;

  // Focus changes reach the windows as queued focus events.
  bool SetFocus(QWindow* window);
  QWindow* GetFocus() const { return focusWindow; }
  void FocusFirst();
  void FocusLast();
  void FocusNext();
  void FocusPrev();
  int GetMaxTabIndex() const;
  void DisableTabFocus() { flags |= NO_TAB_FOCUS; }
  void EnableTabFocus() { flags &= ~NO_TAB_FOCUS; }
  bool IsTabFocusEnabled() const { return (flags & NO_TAB_FOCUS) == 0; }

  void SetGrab(QWindow* window) { grabWindow = window; }
  void ReleaseGrab() { grabWindow = nullptr; }
  QWindow* GetGrab() const { return grabWindow; }
  QWindow* GetPointerWindow() const { return pointerWindow; }
  void SetPointerWindow(QWindow* window) { pointerWindow = window; }

  // Only a window that may become the modal dialog does; anything else
  // clears it.
  void SetModalDialog(QWindow* dialog, bool raise = true);
  QWindow* GetModalDialog() const { return modalDialog; }
  // Brings the modal dialog's windows in front, in their order.
  bool RaiseModal();
  void UpdateChildPositions(QWindow* window, bool repaint);

  QWindow* WindowAtPoint(const OsWindow* handle, int x, int y) const;
  QWindow* FindByHandle(const OsWindow* handle) const;

  bool ProcessEvent(QEvent* event);
  void PushEvent(QEvent* event);

  // From the back to the front, every visible window but the shell; nothing
  // with fewer than three windows registered.
  void PaintWindows();
  // The background image tiled over the rect (window-relative; null: the
  // whole window), or the panel colour.
  void PaintBackground(QWindow* window, const QRect* rect);
  void SetBackgroundColor(const QColor& color);
  const QColor& GetBackgroundColor() const { return background; }
  // An image that cannot be read leaves none.
  void SetBackgroundImage(const char* fileName);
  QImage* GetBackgroundImage() const { return backgroundImage.get(); }
  void SetAddProc(AddProc proc) { addProc = proc; }
  int GetFlags() const { return flags; }

 private:
  // The registered window with the tab index `better` prefers, among the
  // visible and enabled ones; null for none.
  template <typename Better>
  QWindow* FindTab(Better better) const;

  std::deque<QWindow*> windows;
  QWindow* focusWindow = nullptr;
  QWindow* grabWindow = nullptr;
  QWindow* pointerWindow = nullptr;
  QColor background{0, 0, 0, 255};
  std::unique_ptr<QImage> backgroundImage;
  int flags = 0;
  AddProc addProc = nullptr;
  QWindow* modalDialog = nullptr;
};
