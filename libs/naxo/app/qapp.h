// QApp: the single application object of a program. It holds the display
// and window options, creates the fixed set of top-level objects (event
// queue, window manager, shell, back canvas) and runs the event step. The
// current application is reached through QCurrentApp(). Made with new: an
// exit that is not cancelled deletes it. Main thread only.
#pragma once

#include <array>

#include "naxo/app/qappmode.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qvirtualscreen.h"
#include "naxo/core/qobject.h"
#include "naxo/core/qrect.h"
#include "naxo/core/qstring.h"

class QBC;
class QCursor;
class QDisplay;
class QFont;
class QFXManager;
class QGelList;
class QLanguage;
class QShell;
class QState;
class QStateManager;
class QWindow;
class QWindowManager;

class QApp : public QObject {
 public:
  using IdleProc = void (*)();
  using EventProc = bool (*)(QEvent* event);
  using ExitProc = void (*)();
  using KeyboardHandler = bool (*)(QEvent* event);
  using CleanupProc = void (*)();

  enum {
    OPT_DISABLE_SHELL = 1,
    OPT_DISABLE_BC = 2,
    OPT_DISABLE_STATE_MANAGER = 4,
    OPT_PREF_WM = 8,
    OPT_PREF_FULL_SCREEN = 0x10,
    OPT_NO_MAXIMIZE_BOX = 0x40,
  };
  enum { STATE_EXIT_CANCELLED = 1, STATE_OWN_UI_FONT = 2, STATE_OWN_FIXED_FONT = 4 };
  static constexpr int kMaxKeyboardHandlers = 5;
  static constexpr int kMaxCleanupProcs = 100;

  QApp(const char* appName, const char* title);
  QApp(const QApp&) = delete;
  QApp& operator=(const QApp&) = delete;
  ~QApp() override;

  const char* GetClassName() const override { return "QApp"; }

  // Options, before Create.
  void DisableShell() { options |= OPT_DISABLE_SHELL; }
  void DisableBC() { options |= OPT_DISABLE_BC; }
  void DisableStateManager() { options |= OPT_DISABLE_STATE_MANAGER; }
  void PrefWM(bool on);
  void PrefFullScreen() { options |= OPT_PREF_FULL_SCREEN; }
  void NoMaximizeBox() { options |= OPT_NO_MAXIMIZE_BOX; }
  // x or y of -1 centres the window on the work area.
  void SetWindowRect(const QRect* rect);
  void SetBCRect(QRect* rect) { bcRect = rect; }
  void SetIcon(void* iconHolder) { icon = iconHolder; }
  QAppMode* GetMode() { return &mode; }

  void Create();

  void SetIdleProc(IdleProc proc) { idleProc = proc; }
  IdleProc GetIdleProc() const { return idleProc; }
  void SetEventProc(EventProc proc) { eventProc = proc; }
  EventProc GetEventProc() const { return eventProc; }
  void SetExitProc(ExitProc proc) { exitProc = proc; }
  bool AddKeyboardHandler(KeyboardHandler handler);
  bool RemoveKeyboardHandler(KeyboardHandler handler);
  bool AddCleanupProc(CleanupProc proc);

  // 2: nothing pending (the idle callback ran); 0: taken; 1: nobody took it.
  int ProcessEvent();
  // Both start the given state (its start callback) first; Run then takes
  // events forever, RunPending until none is pending.
  [[noreturn]] void Run(QState* state, void* userData);
  void RunPending(QState* state, void* userData);

  // Runs the exit callback and the cleanup procedures; ends the process
  // unless the exit was cancelled (then it returns).
  void Exit(int code);
  void CancelExit() { stateFlags |= STATE_EXIT_CANCELLED; }

  int GetKeyModifiers() const { return keyModifiers; }
  void SetKeyModifiers(int modifiers) { keyModifiers = modifiers; }
  // The pointer position on the screen now.
  void GetMouseXY(int* x, int* y) const;
  int GetMouseX() const { return mouseX; }
  int GetMouseY() const { return mouseY; }
  int GetButtonState() const { return buttonState; }

  QDisplay* GetDisplay() const { return display; }
  // Replaces the language table by the one read from path (groups of key=value).
  void SetLanguage(const char* path);
  QLanguage* GetLanguage() const { return language; }
  QWindowManager* GetWindowManager() const { return windowManager; }
  QShell* GetShell() const { return shell; }
  QBC* GetBC() const { return bc; }
  // The three effect managers (null without a back canvas; index 0..2).
  QFXManager* GetFXManager(int index) const;
  QGelList* GetGelList() const { return gelList; }
  QStateManager* GetStateManager() const { return stateManager; }
  // Gives the application a state manager (it takes it; null deletes the one
  // it has). Create makes none, as the state manager option is always off.
  void SetStateManager(QStateManager* manager);
  // Makes the state current through the state manager, when there is one.
  void SetState(QState* state);
  // Runs the first effect manager until its effects are done, then steps it
  // while gels wait to be repainted.
  void RunFX();
  QFont* GetUIFont() const { return uiFont; }
  QFont* GetFixedFont() const { return fixedFont; }
  QVirtualScreen* GetVirtualScreen() { return &virtualScreen; }
  const QEvent* GetCurrentEvent() const { return &currentEvent; }
  const char* GetAppName() const { return appName; }
  const char* GetTitle() const { return title.cstr(); }
  int GetOptions() const { return options; }
  int GetStateFlags() const { return stateFlags; }
  const QRect& GetWindowRect() const { return windowRect; }
  void* GetIcon() const { return icon; }
  void SetProgramPointer(void* p) { programPointer = p; }
  void* GetProgramPointer() const { return programPointer; }
  int GetCleanupCount() const { return cleanupCount; }

  void SetUIFont(QFont* font);
  void SetFixedFont(QFont* font);
  void CreateDefaultFonts();
  void SetShell(QShell* newShell);
  void SetBC(QBC* newBC);

  int GetEventFD();
  int AddTimer();
  [[noreturn]] int GetVTraceCount();

 private:
  void SaveScreenshot(const char* prefix);
  void StartState(QState* state, void* userData);

  QRect windowRect{0, 0, 1280, 1024};
  QRect* bcRect = nullptr;
  int options = OPT_DISABLE_STATE_MANAGER;
  void* icon = nullptr;
  int stateFlags = 0;
  char* appName = nullptr;
  qstring title;
  IdleProc idleProc = nullptr;
  EventProc eventProc = nullptr;
  ExitProc exitProc = nullptr;
  std::array<KeyboardHandler, kMaxKeyboardHandlers> keyboardHandlers{};
  std::array<CleanupProc, kMaxCleanupProcs> cleanupProcs{};
  int cleanupCount = 0;
  QDisplay* display = nullptr;
  QAppMode mode;
  QWindowManager* windowManager = nullptr;
  QFont* uiFont = nullptr;
  QFont* fixedFont = nullptr;
  QShell* shell = nullptr;
  QVirtualScreen virtualScreen{800, 600};
  QCursor* shellCursor = nullptr;
  QEvent currentEvent;
  int keyModifiers = 0;
  int mouseX = 0;
  int mouseY = 0;
  int buttonState = 0;
  QLanguage* language = nullptr;
  void* programPointer = nullptr;
  QBC* bc = nullptr;
  QCursor* bcCursor = nullptr;
  std::array<QFXManager*, 3> fxManagers{};
  QGelList* gelList = nullptr;
  QStateManager* stateManager = nullptr;
};

// The current application, or null.
QApp* QCurrentApp();
