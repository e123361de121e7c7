#include "naxo/app/qwindow.h"

#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qwindowmanager.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"

namespace {

QWindowManager* Manager() {
  QApp* app = QCurrentApp();
  return app ? app->GetWindowManager() : nullptr;
}

bool IsShell(const QWindow* w) {
  QApp* app = QCurrentApp();
  return app && w && static_cast<const QWindow*>(app->GetShell()) == w;
}

}  // namespace

QWindow::QWindow(QWindow* pparent, int x, int y, int width, int height)
    : rect(x, y, width, height), parentWindow(pparent) {
  if (parentWindow) {
    SetOwnedObject(new QCanvas(parentWindow->GetCanvas()));
    owner = parentWindow->owner;
  } else {
    SetOwnedObject(new QCanvas(this));
  }
  Move(x, y, true);
}

QWindow::~QWindow() {
  if (QWindowManager* wm = Manager(); wm && wm->Contains(this)) wm->RemoveWindow(this);
  QEventPurgeWindow(this);
  SetOwnedObject(nullptr);
  delete realWindow;
}

QCanvas* QWindow::GetCanvas() const {
  return static_cast<QCanvas*>(GetOwnedObject());
}

void QWindow::MakeRealX() {
  if (IsCreated())
    qwarn("QWindow:MakeRealX() called after window was created");
  else
    flags |= REAL_X;
}

void QWindow::MakeSoftWindow() {
  if (IsCreated())
    qwarn("QWindow:MakeSoftWindow() called after window was created");
  else
    flags &= ~REAL_X;
}

void QWindow::PrefWM(bool on) {
  if (IsCreated())
    qwarn("QWindow:PrefWM() called after window was created");
  else if (on)
    flags |= PREF_WM;
  else
    flags &= ~PREF_WM;
}

void QWindow::PrefFullScreen() {
  if (IsCreated())
    qwarn("QWindow:PrefFullScreen() called after window was created");
  else
    flags |= FULL_SCREEN;
}

bool QWindow::Move(int x, int y, bool repaint) {
  relativeX = x;
  relativeY = y;
  if (parentWindow && !IsShell(parentWindow)) {
    x += parentWindow->rect.x;
    y += parentWindow->rect.y;
  }
  QCanvas* canvas = GetCanvas();
  if (!IsCreated()) {
    rect.SetPos(x, y);
    if (canvas) canvas->SetOrigin(x, y);
  } else if (IsRealX()) {
    if (realWindow) realWindow->Move(x, y);
    rect.SetPos(x, y);
  } else {
    if (repaint && parentWindow) parentWindow->Invalidate(&rect);
    rect.SetPos(x, y);
    if (canvas) canvas->SetOrigin(x, y);
    if (repaint) Invalidate();
  }
  return true;
}

bool QWindow::Size(int width, int height) {
  if (!IsCreated()) {
    rect.SetSize(width, height);
  } else if (IsRealX()) {
    if (realWindow) realWindow->Size(width, height);
    rect.SetSize(width, height);
  } else {
    if (parentWindow) parentWindow->Invalidate(&rect);
    rect.SetSize(width, height);
    Invalidate();
  }
  return true;
}

QXWindow* QWindow::GetXWindow() const {
  for (const QWindow* w = this; w; w = w->parentWindow)
    if (w->realWindow) return w->realWindow;
  return nullptr;
}

bool QWindow::IsEnabled() const {
  if (flags & DISABLED) return false;
  if (owner && owner != this) return owner->IsEnabled();
  return true;
}

bool QWindow::AcceptsEvents(int mask) const {
  return !(flags & (HIDDEN | DISABLED)) && (eventMask & mask) != 0;
}

bool QWindow::Create() {
  if (IsRealX()) {
    QXWindow* parentReal = parentWindow ? parentWindow->GetXWindow() : nullptr;
    realWindow = new QXWindow(parentReal, rect.x, rect.y, rect.width, rect.height);
    realWindow->SetPrefWM((flags & PREF_WM) != 0);
    if (flags & FULL_SCREEN) realWindow->SetFullScreen();
    realWindow->SetIcon(icon);
    realWindow->Create();
    auto* canvas = new QCanvas(this);
    SetOwnedObject(canvas);
    canvas->SetGLContext(realWindow->GetGLContext());
    canvas->SetDoubleBuffer(0);
  } else if (!GetXWindow()) {
    qerr("QWindow::Create() without a parent real X window");
    return false;
  }
  flags |= CREATED;
  if (QWindowManager* wm = Manager()) wm->AddWindow(this);
  return true;
}

void QWindow::Destroy() {
  if (realWindow) realWindow->Destroy();
}

void QWindow::Hide() {
  if (!IsVisible()) return;
  if (IsRealX()) {
    qwarn("Can't hide X QWindow");
    return;
  }
  if (parentWindow) parentWindow->Invalidate(&rect);
  flags |= HIDDEN;
}

void QWindow::Show() {
  if (IsVisible()) return;
  flags &= ~HIDDEN;
  Invalidate();
}

void QWindow::Paint(int arg) {
  (void)arg;
}

bool QWindow::ProcessEvent(QEvent* e) {
  switch (e->type) {
    case QEVENT_KEY_PRESS:
      return KeyPress(e->code, e->x, e->y);
    case QEVENT_KEY_RELEASE:
      return KeyRelease(e->code, e->x, e->y);
    case QEVENT_BUTTON_PRESS:
      return ButtonPress(e->code, e->x, e->y);
    case QEVENT_BUTTON_RELEASE:
      return ButtonRelease(e->code, e->x, e->y);
    case QEVENT_MOTION:
      return Motion(e->x, e->y);
    case QEVENT_ENTER:
      return Enter();
    case QEVENT_LEAVE:
      return Leave();
    case QEVENT_EXPOSE:
      return Expose(e->x, e->y, e->width, e->height);
    case QEVENT_RESIZE:
      return Resize(e->width, e->height);
    case QEVENT_FOCUS_IN:
      return FocusIn();
    case QEVENT_FOCUS_OUT:
      return FocusOut();
    default:
      return false;
  }
}

bool QWindow::ButtonPress(int, int, int) {
  return false;
}
bool QWindow::ButtonRelease(int, int, int) {
  return false;
}
bool QWindow::KeyPress(int, int, int) {
  return false;
}
bool QWindow::KeyRelease(int, int, int) {
  return false;
}
bool QWindow::Motion(int, int) {
  return false;
}
bool QWindow::Expose(int, int, int, int) {
  Paint(0);
  return true;
}
bool QWindow::Resize(int, int) {
  return false;
}
bool QWindow::FocusIn() {
  Invalidate();
  return false;
}
bool QWindow::FocusOut() {
  Invalidate();
  return false;
}
bool QWindow::Enter() {
  return true;
}
bool QWindow::Leave() {
  return true;
}

void QWindow::Invalidate(const QRect* r) {
  if (IsRealX()) return;
  QEvent e;
  e.type = QEVENT_EXPOSE;
  if (r) {
    e.x = r->x;
    e.y = r->y;
    e.width = r->width;
    e.height = r->height;
  } else {
    e.width = rect.width;
    e.height = rect.height;
  }
  e.target = this;
  if (QEventQueueExists()) QEventPush(&e);
}

void QWindow::PushEvent(QEvent* event) {
  if (QWindowManager* wm = Manager())
    wm->PushEvent(event);
  else
    QEventPush(event);
}
