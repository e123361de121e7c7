// QWindow: the base of every widget, dialog and top-level surface. A window
// is a rectangle inside an OS window: a "soft" window draws with its canvas
// into the OS window of an ancestor, one marked MakeRealX gets an OS window of
// its own (QXWindow) at Create. Windows form a tree through their parents and
// register with the window manager, which routes events to them and paints
// them. The base gives geometry, visibility, enabled state, tab order,
// texture painting and default event handlers. The window owns its canvas
// and its OS window.
#pragma once

#include "naxo/app/qdrawable.h"
#include "naxo/core/qrect.h"

class DTexture;
class QCanvas;
class QXWindow;
struct QEvent;

// The texture services of the graphics library, which sits above this one:
// it fills them in when it is linked. Without them PaintTexture draws
// untextured.
struct QWindowTextureHooks {
  void (*select)(DTexture* texture) = nullptr;
  int (*width)(const DTexture* texture) = nullptr;
  int (*height)(const DTexture* texture) = nullptr;
};

void QSetWindowTextureHooks(const QWindowTextureHooks& hooks);

class QWindow : public QDrawable {
 public:
  enum {
    HIDDEN = 1,
    DISABLED = 2,
    REAL_X = 4,
    CREATED = 8,
    COALESCE_MOTION = 0x10,
    WIDGET = 0x20,
    FORCE_BACKGROUND = 0x40,
    PREF_WM = 0x80,
    FULL_SCREEN = 0x100,
    NO_BACKGROUND = 0x400,
    MODAL_CANDIDATE = 0x800,
  };
  enum { EVENT_MASK_SHORTCUTS = 8 };

  QWindow(QWindow* parent, int x, int y, int width, int height);
  ~QWindow() override;

  const char* GetClassName() const override { return "QWindow"; }
  bool Create() override;
  void Destroy() override;
  int GetWidth() const override { return rect.width; }
  int GetHeight() const override { return rect.height; }
  virtual void Hide();
  virtual void Show();
  virtual void Paint(int arg);
  virtual bool ProcessEvent(QEvent* event);
  virtual bool ButtonPress(int button, int x, int y);
  virtual bool ButtonRelease(int button, int x, int y);
  virtual bool KeyPress(int code, int x, int y);
  virtual bool KeyRelease(int code, int x, int y);
  virtual bool Motion(int x, int y);
  virtual bool Expose(int x, int y, int width, int height);
  virtual bool Resize(int width, int height);
  virtual bool FocusIn();
  virtual bool FocusOut();
  virtual bool Enter();
  virtual bool Leave();

  void MakeRealX();
  void MakeSoftWindow();
  void PrefWM(bool on);
  void PrefFullScreen();
  void SetIcon(void* iconHolder) { icon = iconHolder; }

  // Relative to the parent (children of the shell and top-level windows:
  // inside the OS window).
  bool Move(int x, int y, bool repaint = true);
  bool MoveBy(int dx, int dy, bool repaint = true);
  // Moves again to the stored relative position, after the parent moved.
  bool UpdatePosition(bool repaint = true);
  bool Size(int width, int height);
  QRect GetRect() const { return rect; }
  QRect GetRelativeRect() const { return QRect(relativeX, relativeY, rect.width, rect.height); }
  // The position on the desktop.
  QRect GetRootRect() const;

  bool IsVisible() const { return (flags & HIDDEN) == 0; }
  bool IsEnabled() const;
  bool IsRealX() const { return (flags & REAL_X) != 0; }
  bool IsCreated() const { return (flags & CREATED) != 0; }
  bool HasFocus() const;
  bool AcceptsEvents(int mask) const;
  // The real window of this window or of its nearest ancestor that has one.
  QXWindow* GetXWindow() const;
  QXWindow* GetRealWindow() const { return realWindow; }
  QWindow* GetParent() const { return parentWindow; }
  QWindow* GetOwner() const { return owner; }
  // A dialog is its own owner.
  void SetOwner(QWindow* w) { owner = w; }
  QWindow* GetCompoundOwner() const { return compoundOwner; }
  void SetCompoundOwner(QWindow* w) { compoundOwner = w; }
  QCanvas* GetCanvas() const;
  int GetFlags() const { return flags; }
  void SetFlags(int f) { flags |= f; }
  void ClearFlags(int f) { flags &= ~f; }
  void SetEventMask(int mask) { eventMask = mask; }
  int GetEventMask() const { return eventMask; }
  // -2: one more than the largest index registered with the window manager.
  void SetTabIndex(int index);
  int GetTabIndex() const { return tabIndex; }
  void RemoveFromTabOrder() { tabIndex = -1; }
  void SetUserWord(int v) { userWord = v; }
  int GetUserWord() const { return userWord; }

  // The texture (not owned) and its grid: width and height of one cell in
  // texels; the cells form a row at the top of the texture.
  void SetTexture(DTexture* texture, const QRect* grid);
  DTexture* GetTexture() const { return texture; }
  void SetTextureCell(int cell) { texCell = cell; }
  void SetTextureOffset(int x, int y) {
    texOffsetX = x;
    texOffsetY = y;
  }
  void PaintTexture();
  // A region of a texture (in texels, v upwards) over the whole window.
  void PaintTexture(DTexture* tex, const QRect* source);
  // Clear or set the disabled flag, and repaint.
  void Enable();
  void Disable();
  void PaintBackground();

  void Invalidate(const QRect* r = nullptr);
  void PushEvent(QEvent* event);

 private:
  QRect rect;
  int relativeX = 0;
  int relativeY = 0;
  void* icon = nullptr;
  QXWindow* realWindow = nullptr;
  QWindow* parentWindow;
  QWindow* owner = nullptr;
  QWindow* compoundOwner = nullptr;
  int flags = 0;
  int eventMask = 0;
  int tabIndex = -1;
  int userWord = 0;
  DTexture* texture = nullptr;
  QRect texGrid;
  int texCell = 0;
  int texOffsetX = 0;
  int texOffsetY = 0;
};
