/*
 * Keeps one deque of window pointers, front first, and does most work by walking it: hit tests and
 * shortcuts start at the front, painting at the back. Stacking changes go through AddWindow, which
 * keeps the modal dialog's windows ahead of the others. An event needs a registered target; the
 * focus or grab window, the shortcut windows and then the target with its parents are offered it
 * until one handles it. Handlers may change the deque, so the loops that call them walk a copy and
 * check Contains before handing control to a window.
 */
#include "naxo/app/qwindowmanager.h"

#include <algorithm>

#include <GL/gl.h>

#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qimage.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qwindow.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qrect.h"

QWindowManager::QWindowManager() = default;
QWindowManager::~QWindowManager() = default;

bool QWindowManager::AddWindow(QWindow* window) {
  windows.push_front(window);
  if (modalDialog && window->GetOwner() != modalDialog) RaiseModal();
  if (addProc) addProc(window);
  return true;
}

// Erases and adds again, so the modal rule of AddWindow applies here too: a window the modal
// dialog does not own ends up behind the dialog's windows. The add callback also runs again for a
// window that was already known.
bool QWindowManager::BringToFront(QWindow* window) {
  auto it = std::find(windows.begin(), windows.end(), window);
  if (it == windows.end()) return false;
  windows.erase(it);
  return AddWindow(window);
}

bool QWindowManager::RemoveWindow(QWindow* window) {
  auto it = std::find(windows.begin(), windows.end(), window);
  if (it == windows.end()) {
    qwarn("QWindowManager:RemoveWindow: win %p was NOT found (%s)\n", static_cast<void*>(window),
          window ? window->GetClassName() : "");
    return false;
  }
  // Every role the window may hold is dropped with it, so no later event goes through a stale
  // pointer. The focus is cleared directly, without a focus-out event, since the window is
  // leaving.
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
  // The focus changes at once while both events wait in the queue, so GetFocus already gives the
  // new window when the old one handles its focus-out.
  focusWindow = window;
  if (window) {
    QEvent in;
    in.type = QEVENT_FOCUS_IN;
    in.target = window;
    QEventPush(&in);
  }
  return true;
}

// Calls better(index, best, any) for each candidate; any is false until one is found, and best is
// then a meaningless 0. The callers compare strictly, so among equal indexes the window nearest
// the front wins.
template <typename Better>
QWindow* QWindowManager::FindTab(Better better) const {
  QWindow* found = nullptr;
  for (QWindow* w : windows) {
    if (!w->IsVisible() || !w->IsEnabled()) continue;
    const int index = w->GetTabIndex();
    if (better(index, found ? found->GetTabIndex() : 0, found != nullptr)) found = w;
  }
  return found;
}

// Negative indexes are outside the tab order. An index of 999999999 or more cannot be chosen here,
// though FocusLast and FocusNext can still reach it.
void QWindowManager::FocusFirst() {
  QWindow* w = FindTab(
      [](int i, int best, bool any) { return i >= 0 && i < 999999999 && (!any || i < best); });
  if (w) SetFocus(w);
}

void QWindowManager::FocusLast() {
  QWindow* w = FindTab([](int i, int best, bool any) { return i > -1 && (!any || i > best); });
  if (w) SetFocus(w);
}

// Takes the smallest index above the current one, else wraps. With indexes 1, 3 and 7, focus on 3
// goes to 7, and from 7 to 1. A window sharing the current index is passed over, because the
// comparison is strict.
void QWindowManager::FocusNext() {
  const int current = focusWindow ? focusWindow->GetTabIndex() : -1;
  QWindow* w =
      FindTab([current](int i, int best, bool any) { return i > current && (!any || i < best); });
  if (w)
    SetFocus(w);
  else
    FocusFirst();
}

void QWindowManager::FocusPrev() {
  // Without a focus window current is -1, no index fits between, and the search falls through to
  // FocusLast.
  const int current = focusWindow ? focusWindow->GetTabIndex() : -1;
  QWindow* w = FindTab(
      [current](int i, int best, bool any) { return i < current && i > -1 && (!any || i > best); });
  if (w)
    SetFocus(w);
  else
    FocusLast();
}

// Hidden and disabled windows count here, unlike in FindTab, so an index derived from the result
// does not collide with theirs once they are shown.
int QWindowManager::GetMaxTabIndex() const {
  int best = -1;
  for (const QWindow* w : windows)
    best = std::max(best, w->GetTabIndex());
  return best;
}

void QWindowManager::SetModalDialog(QWindow* dialog, bool raise) {
  if (!dialog || !(dialog->GetFlags() & QWindow::MODAL_CANDIDATE)) {
    modalDialog = nullptr;
    return;
  }
  modalDialog = dialog;
  if (raise) RaiseModal();
}

bool QWindowManager::RaiseModal() {
  if (!modalDialog) return false;
  // The partition must be stable to keep the order within both groups: A, D1, B, D2 with D1 and D2
  // owned by the dialog becomes D1, D2, A, B.
  std::stable_partition(windows.begin(), windows.end(),
                        [this](const QWindow* w) { return w->GetOwner() == modalDialog; });
  return true;
}

void QWindowManager::UpdateChildPositions(QWindow* window, bool repaint) {
  // Copy: moving a window may repaint, and painting may add windows.
  const std::deque<QWindow*> order = windows;
  for (QWindow* w : order) {
    if (w->GetParent() != window || !Contains(w)) continue;
    // The window moves before its own children, whose positions are relative to it.
    w->UpdatePosition(repaint);
    UpdateChildPositions(w, repaint);
  }
}

QWindow* QWindowManager::WindowAtPoint(const OsWindow* handle, int x, int y) const {
  for (QWindow* w : windows) {
    QXWindow* xw = w->GetXWindow();
    // Soft windows share the OS window of an ancestor, so several entries can match one handle;
    // the first hit is the frontmost.
    if (!xw || xw->GetHandle() != handle) continue;
    if (!w->IsVisible() || !w->IsEnabled()) continue;
    QRect r = w->GetRect();
    // The point is relative to the OS window, and a window with its own OS window fills it from
    // (0, 0) wherever it stands.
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
  // A queued event can outlive its window, so the target is looked up before it is used.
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
  // The focus window was offered the key above; it does not see it twice.
  QWindow* const offered = key ? focusWindow : nullptr;
  QWindow* w = event->target;
  // A disabled window stops the event and also its way up to the parents. Expose is exempt, as a
  // disabled window still has to be drawn.
  while (w && (type == QEVENT_EXPOSE || w->IsEnabled())) {
    // Checked again at each parent, so an event cannot climb out of the modal dialog's windows
    // into the rest of the tree.
    if (modalDialog && w->GetOwner() != modalDialog) break;
    if (w != offered && w->ProcessEvent(event)) return true;
    // Key, button, motion and click events climb to the parent when unhandled; others, such as
    // focus and expose, end at the target.
    const bool bubbles = key || pointer || type == QEVENT_DOUBLE_CLICK || type == QEVENT_CLICK;
    if (!bubbles) break;
    w = w->GetParent();
  }
  return false;
}

void QWindowManager::PushEvent(QEvent* event) {
  QEventPush(event);
}

void QWindowManager::PaintWindows() {
  if (GetCount() < 3) return;
  QApp* app = QCurrentApp();
  const QWindow* shell = app ? app->GetShell() : nullptr;
  // Copy: a paint handler may add or remove windows.
  const std::deque<QWindow*> order = windows;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    QWindow* w = *it;
    if (w && w != shell && Contains(w) && w->IsVisible()) w->Paint(0);
  }
}

void QWindowManager::PaintBackground(QWindow* window, const QRect* rect) {
  if (!window) return;
  QCanvas* canvas = window->GetCanvas();
  if (!canvas) return;
  const QRect r = rect ? *rect : QRect(0, 0, window->GetWidth(), window->GetHeight());
  QImage* image = backgroundImage.get();
  // The size test also protects the divisions by the tile size below.
  if (!image || (window->GetFlags() & QWindow::FORCE_BACKGROUND) || image->GetWidth() <= 0 ||
      image->GetHeight() <= 0) {
    canvas->Select();
    canvas->SetColor(QCanvas::PX_FACE);
    canvas->Rectfill(&r);
    return;
  }
  if (r.width <= 0 || r.height <= 0) return;
  canvas->Select();
  canvas->Blend(false);
  glDisable(GL_BLEND);
  const int tileW = image->GetWidth();
  const int tileH = image->GetHeight();
  // Tiles are anchored at the window's origin, not at the rect, so a partial repaint lines up with
  // a full one. With 64-pixel tiles, x = 100 and width 50 give columns 1 and 2: column 1 draws 100
  // to 127 from image column 36, column 2 draws 128 to 149 from column 0.
  for (int i = r.x / tileW; i <= (r.x + r.width - 1) / tileW; i++) {
    for (int j = r.y / tileH; j <= (r.y + r.height - 1) / tileH; j++) {
      QRect part(i * tileW, j * tileH, tileW, tileH);
      part.Intersect(r);
      if (part.IsEmpty()) continue;
      canvas->DrawPixels(image, part.x, part.y, part.width, part.height, part.x - i * tileW,
                         part.y - j * tileH, false);
    }
  }
}

void QWindowManager::SetBackgroundImage(const char* fileName) {
  backgroundImage.reset();
  if (!fileName) return;
  auto image = std::make_unique<QImage>(fileName);
  if (image->IsRead() && image->GetBuffer()) backgroundImage = std::move(image);
}

void QWindowManager::SetBackgroundColor(const QColor& color) {
  // Red is in the top byte, and the alpha passed in is replaced by 255: 0x11223380 is stored as
  // 0x11, 0x22, 0x33, 255.
  const unsigned rgba = color.GetRGBA();
  background.SetRGBA(static_cast<int>(rgba >> 24), static_cast<int>((rgba >> 16) & 0xFF),
                     static_cast<int>((rgba >> 8) & 0xFF), 255);
}
