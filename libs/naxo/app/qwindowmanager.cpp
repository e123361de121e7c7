#include "naxo/app/qwindowmanager.h"

#include <algorithm>

#include "naxo/app/qevent.h"
#include "naxo/app/qwindow.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"

bool QWindowManager::AddWindow(QWindow* window) {
  windows.push_front(window);
  return true;
}

bool QWindowManager::RemoveWindow(QWindow* window) {
  auto it = std::find(windows.begin(), windows.end(), window);
  if (it == windows.end()) {
    qwarn("QWindowManager:RemoveWindow: win %p was NOT found (%s)\n", static_cast<void*>(window),
          window ? window->GetClassName() : "");
    return false;
  }
  if (focusWindow == window) focusWindow = nullptr;
  if (grabWindow == window) grabWindow = nullptr;
  if (pointerWindow == window) pointerWindow = nullptr;
  if (modalDialog == window) modalDialog = nullptr;
  windows.erase(it);
  return true;
}

bool QWindowManager::Contains(const QWindow* window) const {
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

QWindow* QWindowManager::GetWindow(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return windows[static_cast<size_t>(index)];
}

bool QWindowManager::SetFocus(QWindow* window) {
  if (window == focusWindow) return true;
  if (focusWindow) {
    QEvent out;
    out.type = QEVENT_FOCUS_OUT;
    out.target = focusWindow;
    QEventPush(&out);
  }
  focusWindow = window;
  if (window) {
    QEvent in;
    in.type = QEVENT_FOCUS_IN;
    in.target = window;
    QEventPush(&in);
  }
  return true;
}

QWindow* QWindowManager::WindowAtPoint(const OsWindow* handle, int x, int y) const {
  for (QWindow* w : windows) {
    QXWindow* xw = w->GetXWindow();
    if (!xw || xw->GetHandle() != handle) continue;
    if (!w->IsVisible() || !w->IsEnabled()) continue;
    QRect r = w->GetRect();
    if (w->IsRealX()) r.SetPos(0, 0);
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return w;
  }
  return nullptr;
}

QWindow* QWindowManager::FindByHandle(const OsWindow* handle) const {
  for (QWindow* w : windows)
    if (w->IsRealX() && w->GetRealWindow() && w->GetRealWindow()->GetHandle() == handle) return w;
  return nullptr;
}

bool QWindowManager::ProcessEvent(QEvent* event) {
  if (!event->target || !Contains(event->target)) return false;
  const int type = event->type;
  const bool key = type == QEVENT_KEY_PRESS || type == QEVENT_KEY_RELEASE;
  const bool pointer =
      type == QEVENT_BUTTON_PRESS || type == QEVENT_BUTTON_RELEASE || type == QEVENT_MOTION;
  if (key && focusWindow && focusWindow->ProcessEvent(event)) return true;
  if (pointer && grabWindow && grabWindow->ProcessEvent(event)) return true;
  // A handler above may have destroyed the target.
  if (!Contains(event->target)) return false;
  if (type == QEVENT_KEY_PRESS) {
    // Copy: a handler may add or remove windows.
    const std::deque<QWindow*> order = windows;
    for (QWindow* w : order)
      if (Contains(w) && w->AcceptsEvents(QWindow::EVENT_MASK_SHORTCUTS) &&
          w->KeyPress(event->code, event->x, event->y))
        return true;
  }
  QWindow* w = event->target;
  while (w && (type == QEVENT_EXPOSE || w->IsEnabled())) {
    if (modalDialog && w->GetOwner() != modalDialog) break;
    if (w->ProcessEvent(event)) return true;
    const bool bubbles = key || pointer || type == QEVENT_DOUBLE_CLICK || type == QEVENT_CLICK;
    if (!bubbles) break;
    w = w->GetParent();
  }
  return false;
}

void QWindowManager::PushEvent(QEvent* event) {
  QEventPush(event);
}

void QWindowManager::SetBackgroundColor(const QColor& color) {
  const unsigned rgba = color.GetRGBA();
  background.SetRGBA(static_cast<int>(rgba >> 24), static_cast<int>((rgba >> 16) & 0xFF),
                     static_cast<int>((rgba >> 8) & 0xFF), 255);
}
