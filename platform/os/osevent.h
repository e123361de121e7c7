// The message source of the platform layer: SDL events become window
// messages in the manner of a native message loop and go to the procedure of
// the window's class (oswindow.h). The injection calls put synthetic input on
// SDL's own queue, so that it takes the same road as real input. Main thread.
#pragma once

struct OsWindow;

enum OsMessageKind : int {
  kOsMsgNone = 0,
  kOsMsgPaint,
  kOsMsgClose,
  kOsMsgQuit,
  kOsMsgActivateApp,  // active: the application gained (true) or lost the focus
  kOsMsgKeyDown,
  kOsMsgSysKeyDown,  // a key pressed while Alt is held
  kOsMsgKeyUp,
  kOsMsgSysKeyUp,
  kOsMsgSysCommand,  // command: 0xF140 screen saver, 0xF170 monitor power
  kOsMsgMouseMove,
  kOsMsgButtonDown,  // button: 1 left, 2 middle, 3 right
  kOsMsgButtonUp,
  kOsMsgWheel,  // wheelDelta: multiples of 120 per notch, positive away from the user
};

struct OsMessage {
  OsMessageKind kind = kOsMsgNone;
  OsWindow* window = nullptr;
  int virtualKey = 0;  // key messages
  int scanCode = 0;    // Windows scan code (28 Enter, 284 keypad Enter, else 0)
  int x = 0, y = 0;    // pointer messages, client coordinates
  int button = 0;
  int wheelDelta = 0;
  int command = 0;
  bool active = false;
};

// Takes every waiting SDL event, turns it into messages and calls the
// window procedures; returns when none is left.
void osPumpMessages();

// What the OS does with a message nobody handled: Alt+F4 (a system key down
// of F4) asks the window to close; every other message is ignored. Returns 0.
long osDefWindowProc(const OsMessage& message);

// Synthetic input for the window (delivered by the next osPumpMessages).
void osInjectKey(OsWindow* window, int sdlScancode, bool down, unsigned sdlModState = 0);
void osInjectMouseMove(OsWindow* window, int x, int y);
void osInjectMouseButton(OsWindow* window, int button, bool down, int x, int y);
void osInjectWheel(OsWindow* window, int notches);
void osInjectClose(OsWindow* window);
void osInjectFocus(OsWindow* window, bool gained);
