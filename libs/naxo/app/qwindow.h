// QWindow: the base of every widget, dialog and top-level surface. A window
// is a rectangle inside an OS window; one marked MakeRealX gets an OS window
// of its own (QXWindow) at Create. Windows register with the window manager,
// which routes events to them. This holds what creation and event routing
// need; the widget set adds painting and texture support.
#pragma once

#include "naxo/app/qdrawable.h"
#include "naxo/core/qrect.h"

class QCanvas;
class QXWindow;
struct QEvent;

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

  bool Move(int x, int y, bool repaint = true);
  bool Size(int width, int height);
  QRect GetRect() const { return rect; }

  bool IsVisible() const { return (flags & HIDDEN) == 0; }
  bool IsEnabled() const;
  bool IsRealX() const { return (flags & REAL_X) != 0; }
  bool IsCreated() const { return (flags & CREATED) != 0; }
  bool AcceptsEvents(int mask) const;
  // The real window of this window or of its nearest ancestor that has one.
  QXWindow* GetXWindow() const;
  QXWindow* GetRealWindow() const { return realWindow; }
  QWindow* GetParent() const { return parentWindow; }
  QWindow* GetOwner() const { return owner; }
  QCanvas* GetCanvas() const;
  int GetFlags() const { return flags; }
  void SetFlags(int f) { flags |= f; }
  void ClearFlags(int f) { flags &= ~f; }
  void SetEventMask(int mask) { eventMask = mask; }
  int GetEventMask() const { return eventMask; }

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
  int flags = 0;
  int eventMask = 0;
};
