/*
 * Drains SDL's event queue and turns the events the layer cares about into OsMessage values.
 * osPumpMessages polls, Translate sorts by event type, and the Dispatch helpers fill in a message
 * and hand it to the window's procedure, or to osDefWindowProc when the window has none. The
 * osInject calls build SDL events and push them on the same queue, so nothing reaches a procedure
 * until the queue is pumped. The one piece of state kept between events is whether the application
 * counts as active.
 */
#include "platform/os/osevent.h"

#include <SDL.h>

#include "platform/os/oskey.h"
#include "platform/os/oswindow.h"

namespace {

constexpr int kWheelUnit = 120;
// Starts false, so the first focus gain is reported. It changes just before kOsMsgActivateApp is
// sent, which keeps those messages strictly alternating between true and false.
bool appActive = false;

void Dispatch(const OsMessage& message) {
  OsWindowProc proc = osGetWindowProc(message.window);
  if (proc)
    proc(message);
  else
    osDefWindowProc(message);
}

void DispatchKey(const SDL_KeyboardEvent& key) {
  OsMessage m;
  m.window = osFindWindow(key.windowID);
  // A key event whose window is not one of ours goes to the first window instead of being lost;
  // without a window it is dropped.
  if (!m.window) m.window = osFirstWindow();
  if (!m.window) return;
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  const bool down = key.type == SDL_KEYDOWN;
  m.kind = down ? (alt ? kOsMsgSysKeyDown : kOsMsgKeyDown) : (alt ? kOsMsgSysKeyUp : kOsMsgKeyUp);
  m.virtualKey = osScancodeToVirtualKey(key.keysym.scancode);
  m.scanCode = osScancodeToScanCode(key.keysym.scancode);
  // Keys that have no virtual key code are dropped here, even if they have a scan code.
  if (m.virtualKey == 0) return;
  Dispatch(m);
}

void DispatchWindowEvent(const SDL_WindowEvent& event) {
  OsMessage m;
  m.window = osFindWindow(event.windowID);
  if (!m.window) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      m.kind = kOsMsgClose;
      Dispatch(m);
      break;
    case SDL_WINDOWEVENT_MOVED:
      // A move produces no message; the children are placed anew to follow their parent.
      osPlaceChildren(m.window);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      m.kind = kOsMsgPaint;
      Dispatch(m);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // With the application already active, focus has merely moved between our windows, and no
      // second activation is sent.
      if (!appActive) {
        appActive = true;
        m.kind = kOsMsgActivateApp;
        m.active = true;
        Dispatch(m);
      }
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST: {
      // Focus moving between two of our windows is no change of the application.
      SDL_Window* focus = SDL_GetKeyboardFocus();
      // The window losing the focus must not count as its own successor: SDL may still name it as
      // focused, as it does when the loss was injected, and the deactivation would then be
      // swallowed.
      const bool ours =
          focus && osFindWindow(SDL_GetWindowID(focus)) && SDL_GetWindowID(focus) != event.windowID;
      if (appActive && !ours) {
        appActive = false;
        m.kind = kOsMsgActivateApp;
        m.active = false;
        Dispatch(m);
      }
      break;
    }
    default:
      break;
  }
}

void DispatchButton(const SDL_MouseButtonEvent& event) {
  OsMessage m;
  m.window = osFindWindow(event.windowID);
  if (!m.window) return;
  if (event.button == SDL_BUTTON_LEFT)
    m.button = 1;
  else if (event.button == SDL_BUTTON_MIDDLE)
    m.button = 2;
  else if (event.button == SDL_BUTTON_RIGHT)
    m.button = 3;
  else
    return;
  m.kind = event.type == SDL_MOUSEBUTTONDOWN ? kOsMsgButtonDown : kOsMsgButtonUp;
  m.x = event.x;
  m.y = event.y;
  Dispatch(m);
}

void Translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      DispatchKey(event.key);
      break;
    case SDL_WINDOWEVENT:
      DispatchWindowEvent(event.window);
      break;
    case SDL_QUIT: {
      OsMessage m;
      m.kind = kOsMsgQuit;
      // Quitting belongs to no window, so the first one speaks for the application; with no window
      // open the event is ignored.
      m.window = osFirstWindow();
      if (m.window) Dispatch(m);
      break;
    }
    case SDL_MOUSEMOTION: {
      OsMessage m;
      m.kind = kOsMsgMouseMove;
      m.window = osFindWindow(event.motion.windowID);
      m.x = event.motion.x;
      m.y = event.motion.y;
      if (m.window) Dispatch(m);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      DispatchButton(event.button);
      break;
    case SDL_MOUSEWHEEL: {
      OsMessage m;
      m.kind = kOsMsgWheel;
      m.window = osFindWindow(event.wheel.windowID);
      if (!m.window) m.window = osFirstWindow();
      int notches = event.wheel.y;
      // SDL marks a reversed scroll direction instead of correcting the sign. A flipped y of -2
      // becomes 2 notches and a wheelDelta of 240.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      m.wheelDelta = notches * kWheelUnit;
      // A purely horizontal scroll has y = 0 and sends nothing.
      if (m.window && notches != 0) Dispatch(m);
      break;
    }
    default:
      break;
  }
}

void Push(SDL_Event& event) {
  // SDL's video part must be up before an event can be queued; if it cannot be started, the
  // synthetic event is dropped without a report.
  if (!osVideoInit()) return;
  SDL_PushEvent(&event);
}

}  // namespace

void osPumpMessages() {
  // Before video is initialised there is no queue to poll, so pumping early does nothing.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_Event event;
  while (SDL_PollEvent(&event))
    Translate(event);
}

long osDefWindowProc(const OsMessage& message) {
  // The close request is queued, not dispatched from here, so the procedure sees kOsMsgClose after
  // the current message is done. When this runs inside osPumpMessages, the same loop still picks
  // it up.
  if (message.kind == kOsMsgSysKeyDown && message.virtualKey == 0x73 && message.window)
    osInjectClose(message.window);
  return 0;
}

void osInjectKey(OsWindow* window, int sdlScancode, bool down, unsigned sdlModState) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.type = event.type;
  event.key.windowID = osGetWindowId(window);
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = static_cast<SDL_Scancode>(sdlScancode);
  event.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sdlScancode));
  // DispatchKey reads Alt from this state, not from the keyboard: KMOD_ALT must be passed here for
  // the key to arrive as a system key.
  event.key.keysym.mod = static_cast<Uint16>(sdlModState);
  Push(event);
}

void osInjectMouseMove(OsWindow* window, int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = osGetWindowId(window);
  event.motion.x = x;
  event.motion.y = y;
  Push(event);
}

void osInjectMouseButton(OsWindow* window, int button, bool down, int x, int y) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = osGetWindowId(window);
  // The reverse of the mapping in DispatchButton, except that a number other than 2 or 3 counts as
  // the left button.
  event.button.button = static_cast<Uint8>(button == 2   ? SDL_BUTTON_MIDDLE
                                           : button == 3 ? SDL_BUTTON_RIGHT
                                                         : SDL_BUTTON_LEFT);
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = x;
  event.button.y = y;
  Push(event);
}

void osInjectWheel(OsWindow* window, int notches) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.windowID = osGetWindowId(window);
  event.wheel.y = notches;
  event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  Push(event);
}

void osInjectClose(OsWindow* window) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  event.window.windowID = osGetWindowId(window);
  Push(event);
}

void osInjectFocus(OsWindow* window, bool gained) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  // The event still passes the appActive test in DispatchWindowEvent, so a gain while already
  // active sends no message.
  event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  event.window.windowID = osGetWindowId(window);
  Push(event);
}
