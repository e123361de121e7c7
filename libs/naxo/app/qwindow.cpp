/*
 * Implements the base window, either a real one with its own OS window and GL context, or a soft
 * one drawn inside the nearest real window above it. The constructor sets up position and canvas,
 * the preference calls choose the kind, and Create makes it final and registers the window with
 * the manager. Soft windows repaint by queuing expose events, which come back through ProcessEvent
 * and Expose to Paint. rect holds the place within the OS window, while relativeX and relativeY
 * keep the place the caller asked for.
 */
#include "naxo/app/qwindow.h"

#include <GL/gl.h>

#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qwindowmanager.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"

namespace {

// Starts out empty, so each hook is tested before it is called.
QWindowTextureHooks textureHooks;

QWindowManager* Manager() {
  QApp* app = QCurrentApp();
  return app ? app->GetWindowManager() : nullptr;
}

bool IsShell(const QWindow* w) {
  QApp* app = QCurrentApp();
  return app && w && static_cast<const QWindow*>(app->GetShell()) == w;
}

}  // namespace

void QSetWindowTextureHooks(const QWindowTextureHooks& hooks) {
  textureHooks = hooks;
}

QWindow::QWindow(QWindow* pparent, int x, int y, int width, int height)
    : rect(x, y, width, height), parentWindow(pparent) {
  // A child's canvas is built on its parent's, and the child takes over the parent's owner. A
  // window without a parent gets a canvas of its own.
  if (parentWindow) {
    SetOwnedObject(new QCanvas(parentWindow->GetCanvas()));
    owner = parentWindow->owner;
  } else {
    SetOwnedObject(new QCanvas(this));
  }
  // Turns the caller's position into the final rect and canvas origin. The window is not created
  // yet, so nothing is repainted.
  Move(x, y, true);
}

QWindow::~QWindow() {
  // The window leaves the manager first, then its queued events are purged, so none is delivered
  // to a dead target. The canvas goes before the OS window whose GL context it may use.
  if (QWindowManager* wm = Manager(); wm && wm->Contains(this)) wm->RemoveWindow(this);
  QEventPurgeWindow(this);
  SetOwnedObject(nullptr);
  delete realWindow;
}

QCanvas* QWindow::GetCanvas() const {
  return static_cast<QCanvas*>(GetOwnedObject());
}

// Create reads this flag to pick the kind of window, so a later change would leave the flag at
// odds with what exists. The setters below refuse for the same reason.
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
  // The parent's place is added unless the parent is the shell, whose children keep their
  // coordinates as given. Under a parent at 100, 150 a child at 12, 100 lands at 112, 250.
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
    // The old place has to be invalidated before rect changes, or the area left behind would keep
    // its stale picture.
    if (repaint && parentWindow) parentWindow->Invalidate(&rect);
    rect.SetPos(x, y);
    if (canvas) canvas->SetOrigin(x, y);
    if (repaint) Invalidate();
  }
  return true;
}

bool QWindow::MoveBy(int dx, int dy, bool repaint) {
  return Move(relativeX + dx, relativeY + dy, repaint);
}

// Move does not touch child windows. After a parent has moved, this call works out a child's rect
// again from its stored relative position.
bool QWindow::UpdatePosition(bool repaint) {
  if (parentWindow) Move(relativeX, relativeY, repaint);
  return true;
}

// A soft window at 20, 30 in a top-level OS window at 100, 50 gives 120, 80. A real window starts
// from its OS parent, since its rect already holds its own offset.
QRect QWindow::GetRootRect() const {
  QRect r = rect;
  // A real window's own position is its rect's; the OS windows above it add
  // theirs. A soft window adds the OS window it draws into as well.
  const QXWindow* xw = realWindow ? realWindow->GetParent() : GetXWindow();
  for (; xw; xw = xw->GetParent()) {
    r.x += xw->GetX();
    r.y += xw->GetY();
  }
  return r;
}

bool QWindow::HasFocus() const {
  QWindowManager* wm = Manager();
  return wm && wm->GetFocus() == this;
}

void QWindow::SetTabIndex(int index) {
  // -2 asks for the next index: after a highest index of 4 it gives 5, and without a manager it
  // gives 0.
  if (index == -2) {
    QWindowManager* wm = Manager();
    index = (wm ? wm->GetMaxTabIndex() : -1) + 1;
  }
  tabIndex = index;
}

bool QWindow::Size(int width, int height) {
  if (!IsCreated()) {
    rect.SetSize(width, height);
  } else if (IsRealX()) {
    if (realWindow) realWindow->Size(width, height);
    rect.SetSize(width, height);
  } else {
    // Uses the old size, so that a shrinking window has the strip it gives up repainted by the
    // parent.
    if (parentWindow) parentWindow->Invalidate(&rect);
    rect.SetSize(width, height);
    Invalidate();
  }
  return true;
}

// The search starts at the window itself, so a real window finds its own OS window and a soft one
// finds the nearest above.
QXWindow* QWindow::GetXWindow() const {
  for (const QWindow* w = this; w; w = w->parentWindow)
    if (w->realWindow) return w->realWindow;
  return nullptr;
}

bool QWindow::IsEnabled() const {
  if (flags & DISABLED) return false;
  // Disabling an owner disables the windows that belong to it, along the whole chain. The test
  // against this stops a window that owns itself from recursing forever.
  if (owner && owner != this) return owner->IsEnabled();
  return true;
}

// Looks at this window's own flags alone; unlike IsEnabled, it does not ask the owner.
bool QWindow::AcceptsEvents(int mask) const {
  return !(flags & (HIDDEN | DISABLED)) && (eventMask & mask) != 0;
}

bool QWindow::Create() {
  if (IsRealX()) {
    QXWindow* parentReal = parentWindow ? parentWindow->GetXWindow() : nullptr;
    realWindow = new QXWindow(parentReal, rect.x, rect.y, rect.width, rect.height);
    // The preferences are handed over before the OS window is created.
    realWindow->SetPrefWM((flags & PREF_WM) != 0);
    if (flags & FULL_SCREEN) realWindow->SetFullScreen();
    realWindow->SetIcon(icon);
    realWindow->Create();
    // Replaces the constructor's canvas, which for a child was built on the parent's. The GL
    // context is fetched after realWindow->Create().
    auto* canvas = new QCanvas(this);
    SetOwnedObject(canvas);
    canvas->SetGLContext(realWindow->GetGLContext());
    // Widgets paint into the back buffer, shown by the program's swap:
    // what is drawn into the front buffer of an offscreen or composited
    // window may never appear.
    canvas->SetDoubleBuffer(1);
  } else if (!GetXWindow()) {
    qerr("QWindow::Create() without a parent real X window");
    return false;
  }
  // From here on Move and Size repaint or move the OS window, and the preference setters refuse.
  flags |= CREATED;
  if (QWindowManager* wm = Manager()) wm->AddWindow(this);
  return true;
}

// For a soft window this does nothing. The QWindow object lives on in either case.
void QWindow::Destroy() {
  if (realWindow) realWindow->Destroy();
}

void QWindow::Hide() {
  if (!IsVisible()) return;
  if (IsRealX()) {
    qwarn("Can't hide X QWindow");
    return;
  }
  // The parent paints over the place where the window was.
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

// Hands each basic event to its own virtual handler, and the result tells whether it was taken.
// Widget events such as QEVENT_CLICK and QEVENT_CLOSE end in the default case, so a class that
// wants them overrides this method and passes the rest on here.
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
// Tab (9) and Shift+Tab move the focus when the manager allows it. A class overriding this must
// call it for keys it does not use, or Tab stops working there.
bool QWindow::KeyPress(int code, int, int) {
  QWindowManager* wm = Manager();
  if (!wm || !wm->IsTabFocusEnabled()) return false;
  if (code == 9) {
    wm->FocusNext();
    return true;
  }
  if (code == (9 | QKEY_SHIFT)) {
    wm->FocusPrev();
    return true;
  }
  return false;
}
bool QWindow::KeyRelease(int, int, int) {
  return false;
}
bool QWindow::Motion(int, int) {
  return false;
}
bool QWindow::Expose(int, int, int, int) {
  // The exposed rectangle is ignored and the whole window is painted.
  Paint(0);
  return true;
}
bool QWindow::Resize(int, int) {
  return false;
}
bool QWindow::FocusIn() {
  // Queues a repaint so that the window can show its new focus state; false leaves the event
  // untaken.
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

// Queues an expose event instead of painting, so the change appears when the queue is processed.
// Real windows return at once, and without a queue the request is dropped.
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

void QWindow::SetTexture(DTexture* tex, const QRect* grid) {
  texture = tex;
  // A null grid keeps the earlier cell size. The texture is borrowed: the destructor does not free
  // it.
  if (grid) texGrid = *grid;
}

void QWindow::PaintTexture() {
  if (!texture) {
    qwarn("QWindow:PaintTexture(); no texture");
    return;
  }
  // A zero width means that no grid has been set, and the quad would have no texture width.
  if (texGrid.width == 0) {
    qwarn("QWindow:PaintTexture(); texGrid.wid=0");
    return;
  }
  QCanvas* canvas = GetCanvas();
  if (!canvas) return;
  canvas->Blend(true);
  canvas->Set3D();
  canvas->Set2D();
  if (textureHooks.select) textureHooks.select(texture);
  glEnable(GL_TEXTURE_2D);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  // A window that is disabled, itself or through its owner, is drawn at 30% opacity.
  const bool faded = (flags & DISABLED) || (owner && owner != this && !owner->IsEnabled());
  glColor4f(1.0f, 1.0f, 1.0f, faded ? 0.3f : 1.0f);

  const int texW = textureHooks.width ? textureHooks.width(texture) : 0;
  const int texH = textureHooks.height ? textureHooks.height(texture) : 0;
  // Cells lie side by side along the top of the texture. With cells 32 wide in a texture 128 wide
  // the step is 0.25, so cell 2 covers u from 0.5 to 0.75. A cell 32 high in a texture 64 high
  // covers v from 0.5 to 1.
  const float uStep = texW > 0 ? static_cast<float>(texGrid.width) / static_cast<float>(texW) : 0;
  const float vBottom =
      texH > 0 ? 1.0f - static_cast<float>(texGrid.height) / static_cast<float>(texH) : 0;
  const float uLeft = static_cast<float>(texCell) * uStep;
  const float uRight = static_cast<float>(texCell + 1) * uStep;
  const float halfW = static_cast<float>(rect.width) / 2.0f;
  const float halfH = static_cast<float>(rect.height) / 2.0f;
  // The canvas origin is the window's place in the OS window it draws into
  // (0, 0 for a window with its own); y counts from that window's top.
  const float cx = static_cast<float>(canvas->GetOriginX() + texOffsetX) + halfW;
  // GL counts y upwards, so the window's y is flipped. With a canvas 600 high, origin y 100, no
  // offset and height 40, the centre is 599 - 120 = 479.
  const float cy = static_cast<float>(canvas->GetHeight() - 1) -
                   (static_cast<float>(canvas->GetOriginY() + texOffsetY) + halfH);
  glBegin(GL_QUADS);
  glTexCoord2f(uRight, 1.0f);
  glVertex2f(cx + halfW, cy + halfH);
  glTexCoord2f(uLeft, 1.0f);
  glVertex2f(cx - halfW, cy + halfH);
  glTexCoord2f(uLeft, vBottom);
  glVertex2f(cx - halfW, cy - halfH);
  glTexCoord2f(uRight, vBottom);
  glVertex2f(cx + halfW, cy - halfH);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

// Stretches the source rectangle over the whole window, independently of the texture and grid set
// by SetTexture.
void QWindow::PaintTexture(DTexture* tex, const QRect* source) {
  if (!tex) {
    qwarn("QWindow:PaintTexture(); no texture");
    return;
  }
  QCanvas* canvas = GetCanvas();
  if (!canvas || !source) return;
  canvas->Blend(true);
  canvas->Set3D();
  canvas->Set2D();
  if (textureHooks.select) textureHooks.select(tex);
  glEnable(GL_TEXTURE_2D);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // With blending off and replace mode on, the texture covers what lies beneath, and a disabled
  // window is not faded.
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  const float tw = textureHooks.width ? static_cast<float>(textureHooks.width(tex)) : 0.0f;
  const float th = textureHooks.height ? static_cast<float>(textureHooks.height(tex)) : 0.0f;
  // Texture coordinates are fractions of the full size: x 32 and width 32 in a texture 128 wide
  // give 0.25 to 0.5. Without a size hook they stay 0.
  const float u0 = tw > 0 ? static_cast<float>(source->x) / tw : 0.0f;
  const float u1 = tw > 0 ? static_cast<float>(source->x + source->width) / tw : 0.0f;
  const float v0 = th > 0 ? static_cast<float>(source->y) / th : 0.0f;
  const float v1 = th > 0 ? static_cast<float>(source->y + source->height) / th : 0.0f;
  const float x = static_cast<float>(canvas->GetOriginX());
  const float y = static_cast<float>(canvas->GetOriginY());
  const float w = static_cast<float>(rect.width);
  const float h = static_cast<float>(rect.height);
  const float hc = static_cast<float>(canvas->GetHeight());
  glBegin(GL_QUADS);
  // source->y belongs to the window's lower edge, and v grows upwards. With a canvas 600 high, y
  // 100 and height 40, the quad runs from 460 up to 500.
  glTexCoord2f(u1, v0);
  glVertex2f(x + w, hc - y - h);
  glTexCoord2f(u0, v0);
  glVertex2f(x, hc - y - h);
  glTexCoord2f(u0, v1);
  glVertex2f(x, hc - y);
  glTexCoord2f(u1, v1);
  glVertex2f(x + w, hc - y);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

void QWindow::Enable() {
  flags &= ~DISABLED;
  Invalidate();
}

void QWindow::Disable() {
  flags |= DISABLED;
  Invalidate();
}

void QWindow::PaintBackground() {
  if (flags & NO_BACKGROUND) return;
  QCanvas* canvas = GetCanvas();
  // A GC canvas is filled here with the plain face colour. Otherwise the manager paints the
  // background, and without a manager nothing is drawn.
  if (canvas && canvas->IsGC()) {
    canvas->SetColor(QCanvas::PX_FACE);
    canvas->Rectfill(0, 0, rect.width, rect.height);
    return;
  }
  const QRect r(0, 0, rect.width, rect.height);
  if (QWindowManager* wm = Manager()) wm->PaintBackground(this, &r);
}

void QWindow::PushEvent(QEvent* event) {
  // The manager comes first if there is one; otherwise the event goes straight into the queue.
  if (QWindowManager* wm = Manager())
    wm->PushEvent(event);
  else
    QEventPush(event);
}
