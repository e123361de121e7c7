/*
 * Sets up a program's top-level objects, offers events to their takers and tears everything down
 * on exit. The constructor opens the display and makes the object current; Create then reads the
 * options, so they must be set before it, and makes the event queue, window manager, shell and
 * back canvas in that order. Run and RunPending start a state and call ProcessEvent, which updates
 * the key, mouse and button state before it offers the event around. Exit runs the registered
 * callbacks and, unless cancelled, deletes the object.
 */
#include "naxo/app/qapp.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "naxo/app/qbc.h"
#include "naxo/app/qfxmanager.h"
#include "naxo/app/qgellist.h"
#include "naxo/app/qstate.h"
#include "naxo/app/qstatemanager.h"
#include "naxo/app/qbitmap.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qcursor.h"
#include "naxo/app/qdisplay.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qstate.h"
#include "naxo/app/qwindowmanager.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qlanguage.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qsystem.h"
#include "platform/os/oswindow.h"

namespace {

// Set by the constructor and cleared when that application is destroyed; it does not own the
// object.
QApp* currentApp = nullptr;

// Stays installed as the log's hook after the application is gone, hence the null case.
const char* AppNameForLog() {
  return currentApp ? currentApp->GetAppName() : nullptr;
}

// Makes every folder on the way to the file.
void MakeFolders(const char* path) {
  char buffer[1024];
  snprintf(buffer, sizeof(buffer), "%s", path);
  // Starts at the second character, so that the leading slash of an absolute path is not cut to an
  // empty name. For "c:/t/bc00001.tga" it makes "c:" and then "c:/t"; the last part has no slash
  // after it and is left to the writer of the file.
  for (char* p = buffer + 1; *p; p++) {
    if (*p != '/') continue;
    *p = '\0';
    if (!QFileExists(buffer)) QMakeDir(buffer);
    *p = '/';
  }
}

void SaveWindow(QWindow* window, const char* name) {
  QCanvas* canvas = window->GetCanvas();
  QGLContext* context = canvas ? canvas->GetGLContext() : nullptr;
  if (!context) return;
  QBitMap bitmap(32, window->GetWidth(), window->GetHeight());
  if (!bitmap.GetBuffer()) return;
  canvas->Select();
  // The front buffer holds the picture on the screen. Reading is set back to the back buffer
  // below, as the context is shared with the normal drawing.
  context->ReadBuffer(GL_FRONT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Both count rows from the bottom: the bitmap's first row is OpenGL's row 0.
  glReadPixels(0, 0, bitmap.GetWidth(), bitmap.GetHeight(), GL_RGBA, GL_UNSIGNED_BYTE,
               bitmap.GetBuffer());
  // The alpha read from the window is replaced, so that the picture is opaque throughout.
  bitmap.SetAlpha(255);
  context->ReadBuffer(GL_BACK);
  // The dump folder may not exist yet in a fresh working folder.
  char path[1024];
  snprintf(path, sizeof(path), "%s", QExpandFilename(name));
  MakeFolders(path);
  bitmap.Write(name, QBitMap::FORMAT_TGA, 80);
}

}  // namespace

QApp* QCurrentApp() {
  return currentApp;
}

QApp::QApp(const char* applicationName, const char* ptitle) : title(qstring::kDefaultSize) {
  title = ptitle ? ptitle : "Naxo";
  currentEvent.Clear();
  currentApp = this;
  appName = qstrdup(applicationName ? applicationName : "");
  qlog_set_app_name_hook(AppNameForLog);
  language = new QLanguage();
  display = new QDisplay();
  if (!display->Open()) {
    qerr("Can't open X11 display (%s)", title.cstr());
    // Without a display nothing can run: fail visibly to the caller.
    QExit(1);
  }
}

QApp::~QApp() {
  // The fonts first, while the window whose context holds their lists lives.
  SetUIFont(nullptr);
  SetFixedFont(nullptr);
  // The state manager's buttons live on the shell: it goes first.
  delete stateManager;
  stateManager = nullptr;
  // The effects and gels go before the back canvas they draw on.
  delete gelList;
  gelList = nullptr;
  for (QFXManager*& fx : fxManagers) {
    delete fx;
    fx = nullptr;
  }
  // The back canvas was made with the shell as its parent, so it goes before the shell. Each
  // cursor goes after the window it was set on.
  delete bc;
  bc = nullptr;
  delete shell;
  shell = nullptr;
  delete shellCursor;
  shellCursor = nullptr;
  delete bcCursor;
  bcCursor = nullptr;
  QEventFree();
  delete language;
  language = nullptr;
  delete windowManager;
  windowManager = nullptr;
  if (appName) qfree(appName);
  appName = nullptr;
  delete display;
  display = nullptr;
  // A second application made in the meantime stays the current one.
  if (currentApp == this) currentApp = nullptr;
}

void QApp::PrefWM(bool on) {
  if (on)
    options |= OPT_PREF_WM;
  else
    options &= ~OPT_PREF_WM;
}

void QApp::SetWindowRect(const QRect* rect) {
  if (!rect) return;
  windowRect = *rect;
  // Each axis is centred on its own. A 1280 x 1024 window on a 1920 x 1080 work area gets x =
  // (1920 - 1280) / 2 = 320 and y = 28.
  if (windowRect.x == -1 || windowRect.y == -1) {
    int workWidth = 0, workHeight = 0;
    osGetWorkArea(&workWidth, &workHeight);
    if (windowRect.x == -1) windowRect.x = (workWidth - windowRect.width) / 2;
    if (windowRect.y == -1) windowRect.y = (workHeight - windowRect.height) / 2;
  }
}

void QApp::Create() {
  QEventInit();
  windowManager = new QWindowManager();
  windowManager->SetBackgroundColor(QColor(94, 94, 94, 255));

  if (!(options & OPT_DISABLE_SHELL)) {
    auto* newShell =
        new QShell(nullptr, windowRect.x, windowRect.y, windowRect.width, windowRect.height);
    // The preferences and the icon are handed over before the shell's Create, which makes the
    // window.
    if (options & OPT_PREF_WM) newShell->PrefWM(true);
    if (options & OPT_PREF_FULL_SCREEN) newShell->PrefFullScreen();
    if (icon) newShell->SetIcon(icon);
    newShell->Create();
    QXWindow* xw = newShell->GetXWindow();
    if (!xw || !xw->GetHandle() || !xw->GetGLContext() || !xw->GetGLContext()->GetHandle()) {
      // The programs cannot run without their window; end with a failure code.
      qerr("QApp::Create(); can't create the main window");
      QExit(1);
    }
    if (newShell->GetCanvas()) newShell->GetCanvas()->SetDoubleBuffer(1);
    shellCursor = new QCursor(1, 1);
    xw->SetCursor(shellCursor);
    if (options & OPT_NO_MAXIMIZE_BOX) xw->RemoveMaximizeBox();
    SetShell(newShell);
    // Until the first motion event the pointer counts as being in the middle of the shell, 640,
    // 512 for the default size.
    mouseX = newShell->GetWidth() / 2;
    mouseY = newShell->GetHeight() / 2;
  }

  if (!(options & OPT_DISABLE_BC)) {
    // bcRect is the caller's own rectangle, kept as a pointer and read only here, so it must live
    // until Create. The parent is null when the shell is disabled.
    QBC* newBC = bcRect ? new QBC(shell, 5, bcRect->x, bcRect->y, bcRect->width, bcRect->height)
                        : new QBC(shell, 1, 45, 45, 320, 256);
    newBC->Create();
    if (newBC->GetCanvas()) newBC->GetCanvas()->SetDoubleBuffer(1);
    bcCursor = new QCursor(0, 1);
    if (QXWindow* xw = newBC->GetXWindow()) xw->SetCursor(bcCursor);
    SetBC(newBC);
  }

  // Returns at once when SetShell or SetBC above has already made the fonts.
  CreateDefaultFonts();
}

// Takes the first free slot, so a handler added after a removal may be asked before older ones.
// Adding the same handler twice uses two slots and needs two removals.
bool QApp::AddKeyboardHandler(KeyboardHandler handler) {
  for (auto& slot : keyboardHandlers) {
    if (!slot) {
      slot = handler;
      return true;
    }
  }
  qwarn("QApp::AddKeyboardHandler(); out of handlers");
  return false;
}

bool QApp::RemoveKeyboardHandler(KeyboardHandler handler) {
  for (auto& slot : keyboardHandlers) {
    if (slot && slot == handler) {
      // The slot is emptied and the others stay in place, so a handler may remove itself while
      // ProcessEvent walks the array.
      slot = nullptr;
      return true;
    }
  }
  qwarn("QApp::RemoveKeyboardHandler(); can't find handler (%p)", reinterpret_cast<void*>(handler));
  return false;
}

bool QApp::AddCleanupProc(CleanupProc proc) {
  if (cleanupCount >= kMaxCleanupProcs) {
    qerr("QApp::AddCleanupProc(); out of space - memory leaks WILL occur!");
    return false;
  }
  cleanupProcs[cleanupCount++] = proc;
  return true;
}

void QApp::SaveScreenshot(const char* prefix) {
  const bool backCanvas = strcmp(prefix, "bc") == 0;
  QWindow* window = backCanvas ? static_cast<QWindow*>(bc) : static_cast<QWindow*>(shell);
  if (!window) {
    if (backCanvas)
      qdbg("> No BC present.\n");
    else
      qdbg("> No UI present.\n");
    return;
  }
  char fileName[64];
  // Looks for the first unused number: with bc00001.tga present the next is bc00002.tga. At 99999
  // the search stops and that file is written even if it exists.
  for (int n = 1;; n++) {
    snprintf(fileName, sizeof(fileName), "c:/t/%s%05d.tga", prefix, n);
    if (!QFileExists(fileName) || n >= 99999) break;
  }
  if (backCanvas)
    qdbg("> Saving screenshot of BC in '%s'\n", fileName);
  else
    qdbg("> Saving screenshot of UI in '%s'\n", fileName);
  SaveWindow(window, fileName);
}

int QApp::ProcessEvent() {
  if (!QEventPending()) {
    if (idleProc) idleProc();
    return 2;
  }
  QEventNext(&currentEvent);
  QEvent* e = &currentEvent;
  // The low 16 bits are the key; the modifiers are added above them.
  const int key = e->code & 0xFFFF;
  switch (e->type) {
    case QEVENT_KEY_PRESS:
      if (key == 16) keyModifiers |= QKEY_SHIFT;
      if (key == 17) keyModifiers |= QKEY_CTRL;
      if (key == 18) keyModifiers |= QKEY_ALT;
      // The modifiers are updated first, so pressing Shift reports a code with the Shift bit and
      // releasing it one without. Later takers and GetCurrentEvent see this rewritten code.
      e->code = key | keyModifiers;
      if (e->code == 122) SaveScreenshot("bc");
      // 0xC007A is key 122 (0x7A) with the modifier bits 0xC0000; the test above matches the same
      // key with no modifier held.
      if (e->code == 0xC007A) SaveScreenshot("ui");
      break;
    case QEVENT_KEY_RELEASE:
      if (key == 16) keyModifiers &= ~QKEY_SHIFT;
      if (key == 17) keyModifiers &= ~QKEY_CTRL;
      if (key == 18) keyModifiers &= ~QKEY_ALT;
      e->code = key | keyModifiers;
      break;
    case QEVENT_BUTTON_PRESS:
      // Codes of 31 and up are left out, as the shift would reach the sign bit of an int or go
      // past it.
      if (e->code >= 0 && e->code < 31) buttonState |= 1 << e->code;
      break;
    case QEVENT_BUTTON_RELEASE:
      if (e->code >= 0 && e->code < 31) buttonState &= ~(1 << e->code);
      break;
    case QEVENT_MOTION:
      mouseX = e->rootX;
      mouseY = e->rootY;
      break;
    case QEVENT_ACTIVATE:
      keyModifiers &= ~(QKEY_SHIFT | QKEY_ALT);
      break;
    default:
      break;
  }

  int result = 1;
  bool taken = false;
  if (e->type == QEVENT_KEY_PRESS || e->type == QEVENT_KEY_RELEASE) {
    for (KeyboardHandler handler : keyboardHandlers) {
      if (handler && handler(e)) {
        taken = true;
        break;
      }
    }
  }
  // The order is keyboard handlers, window manager, event callback, state manager; the first to
  // take the event keeps it from the rest.
  if (!taken && windowManager && windowManager->ProcessEvent(e)) taken = true;
  if (!taken && eventProc && eventProc(e)) taken = true;
  if (!taken && stateManager && stateManager->ProcessEvent(e)) taken = true;
  if (taken) {
    result = 0;
  } else if (e->type == QEVENT_CLOSE && shell && e->target == static_cast<QWindow*>(shell)) {
    // Comes back only when the exit was cancelled; the event then counts as not taken.
    Exit(0);
  }
  if (QCurrentGLContext()) glFlush();
  return result;
}

void QApp::StartState(QState* state, void* userData) {
  // Without a state manager the state's start callback runs all the same.
  if (stateManager) {
    stateManager->SetUserData(userData);
    if (state) stateManager->SetState(state, false);
  }
  if (state) state->Start();
}

void QApp::SetStateManager(QStateManager* manager) {
  // Setting the same manager again must not delete it.
  if (manager == stateManager) return;
  delete stateManager;
  stateManager = manager;
}

void QApp::SetState(QState* state) {
  if (stateManager) stateManager->SetState(state, false);
}

void QApp::Run(QState* state, void* userData) {
  StartState(state, userData);
  if (stateManager) stateManager->Paint(0);
  for (;;)
    ProcessEvent();
}

void QApp::RunPending(QState* state, void* userData) {
  StartState(state, userData);
  // Events queued by the handlers are taken too, so this ends only once the queue is empty.
  while (QEventPending())
    ProcessEvent();
}

void QApp::Exit(int code) {
  // Runs first, so that it can still call CancelExit. The cleanup procedures run in the order they
  // were added, even when the exit is cancelled.
  if (exitProc) exitProc();
  // The procedures free what they registered; running one twice (after a
  // cancelled exit) would free it twice, so each runs once.
  const int count = cleanupCount;
  cleanupCount = 0;
  for (int i = 0; i < count; i++) {
    CleanupProc proc = cleanupProcs[i];
    cleanupProcs[i] = nullptr;
    qdbg("QApp: calling cleanup proc %d...\n", i);
    if (proc) proc();
    qdbg("  cleanup %d returned.\n", i);
  }
  if (stateFlags & STATE_EXIT_CANCELLED) {
    stateFlags &= ~STATE_EXIT_CANCELLED;
    return;
  }
  // No member may be touched after this; code is a parameter and currentApp a global, so both
  // remain usable.
  delete this;
  currentApp = nullptr;
  QExit(code);
}

void QApp::GetMouseXY(int* x, int* y) const {
  osGetGlobalMouse(x, y);
}

void QApp::SetLanguage(const char* path) {
  delete language;
  language = new QLanguage(path, QLanguage::GROUPS);
}

void QApp::SetUIFont(QFont* font) {
  // Only a font made by CreateDefaultFonts is owned and deleted here; one passed in stays the
  // caller's.
  if (stateFlags & STATE_OWN_UI_FONT) delete uiFont;
  stateFlags &= ~STATE_OWN_UI_FONT;
  uiFont = font;
}

void QApp::SetFixedFont(QFont* font) {
  if (stateFlags & STATE_OWN_FIXED_FONT) delete fixedFont;
  stateFlags &= ~STATE_OWN_FIXED_FONT;
  fixedFont = font;
}

void QApp::CreateDefaultFonts() {
  // A UI font already set, by the program or an earlier call, stops the creation of both fonts.
  // Without a shell there are none yet.
  if (uiFont || !shell) return;
  uiFont = new QFont("ms sans serif", 10, 0, 0, 0);
  uiFont->Create();
  // An owned fixed font left from an earlier call is not lost.
  SetFixedFont(new QFont("courier", 8, 1, 1, 0));
  fixedFont->Create();
  // Set last, because SetFixedFont clears its ownership flag.
  stateFlags |= STATE_OWN_UI_FONT | STATE_OWN_FIXED_FONT;
}

void QApp::SetShell(QShell* newShell) {
  shell = newShell;
  CreateDefaultFonts();
}

QFXManager* QApp::GetFXManager(int index) const {
  return index >= 0 && index < static_cast<int>(fxManagers.size())
             ? fxManagers[static_cast<size_t>(index)]
             : nullptr;
}

void QApp::RunFX() {
  QFXManager* fx = fxManagers[0];
  if (!fx) return;
  fx->Run();
  if (!bc) return;
  // Step repaints the gels, so the loop runs until none is dirty.
  while (gelList && gelList->AnyDirty())
    fx->Step(0);
}

void QApp::SetBC(QBC* newBC) {
  bc = newBC;
  if (!bc) return;
  CreateDefaultFonts();
  for (QFXManager*& fx : fxManagers) {
    // Managers from an earlier call are kept and pointed at the new canvas. Only the first one
    // gets the gel list, which is the one RunFX uses.
    if (!fx) fx = new QFXManager;
    fx->SetBC(bc);
  }
  if (!gelList) gelList = new QGelList(0);
  fxManagers[0]->SetGelList(gelList);
}

int QApp::GetEventFD() {
  qerr("QApp:GetEventFD() not supported on this platform.");
  return 0;
}

int QApp::AddTimer() {
  qerr("QApp:AddTimer() not supported on Win32/Linux");
  return 0;
}

int QApp::GetVTraceCount() {
  qfatal("QApp:GetVTraceCount() no longer supported");
}
