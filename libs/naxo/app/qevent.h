// QEvent: the input record of the system, and the one process-wide queue of
// 3072 of them. The window procedure of the "OpenGL" window class turns OS
// messages into raw window-system events, the converter turns those into
// QEvents (target window, window-relative coordinates, dead-key accents,
// double clicks, enter and leave) and queues them; widgets push their own.
// Types follow the X Window System numbering. Main thread only.
#pragma once

struct OsMessage;
struct OsWindow;
class QWindow;

enum {
  QEVENT_NONE = 0,
  QEVENT_VOID = 1,
  QEVENT_KEY_PRESS = 2,
  QEVENT_KEY_RELEASE = 3,
  QEVENT_BUTTON_PRESS = 4,
  QEVENT_BUTTON_RELEASE = 5,
  QEVENT_MOTION = 6,
  QEVENT_ENTER = 7,
  QEVENT_LEAVE = 8,
  QEVENT_EXPOSE = 12,
  QEVENT_RESIZE = 22,
  QEVENT_WHEEL = 30,
  QEVENT_ACTIVATE = 31,
  QEVENT_DOUBLE_CLICK = 50,
  QEVENT_CLICK = 100,
  QEVENT_FOCUS_IN = 102,
  QEVENT_FOCUS_OUT = 103,
  QEVENT_VALUE_CHANGED = 104,
  QEVENT_CLOSE = 105,
};

// Modifier bits in the high half of a key code.
enum { QKEY_SHIFT = 0x10000, QKEY_CTRL = 0x40000, QKEY_ALT = 0x80000 };

constexpr int QEVENT_QUEUE_SIZE = 3072;
// Presses of one button closer than this are a double click.
constexpr int QEVENT_DOUBLE_CLICK_MS = 260;

struct QEvent {
  int type = 0;
  int x = 0, y = 0;  // window-relative for pointer events; wheel delta for wheel events
  int width = 0, height = 0;
  int code = 0;              // key code with modifier bits, or button number
  int rootX = 0, rootY = 0;  // position in the OS window's client area
  int extra = 0;             // marker word; 0 for OS input
  QWindow* target = nullptr;

  void Clear() { *this = QEvent(); }
};

// Kinds of raw window-system events.
enum {
  QRAW_BUTTON_PRESS = 2,
  QRAW_BUTTON_RELEASE = 3,
  QRAW_KEY_PRESS = 4,
  QRAW_KEY_RELEASE = 5,
  QRAW_MOTION = 6,
  QRAW_ENTER = 7,
  QRAW_LEAVE = 8,
  QRAW_EXPOSE = 12,
  QRAW_CONFIGURE = 22,
  QRAW_WHEEL = 30,
};

// What the window procedure builds from one OS message.
struct QRawEvent {
  int kind = 0;
  OsWindow* window = nullptr;
  int x = 0, y = 0;
  int width = 0, height = 0;  // expose and configure
  int timeMs = 0;             // button events, on the event clock
  int pointerX = 0, pointerY = 0;
  int rootX = 0, rootY = 0;
  int state = 0;  // modifier word >> 16: 1 Shift, 4 Ctrl, 8 Alt
  int code = 0;   // virtual-key code or button number; the delta for the wheel
};

// Allocates the queue once; without memory the process ends (non-zero code).
void QEventInit();
void QEventFree();
bool QEventQueueExists();
// Handles every waiting OS message.
void QEventPump();
bool QEventPending();
// Waits (pumping) for an event and takes it.
void QEventNext(QEvent* out);
// Copies the next event without taking it; on an empty queue only out->type
// becomes 0.
void QEventPeek(QEvent* out);
void QEventPush(const QEvent* event);
// Waiting events for the window become QEVENT_VOID without target.
void QEventPurgeWindow(QWindow* window);
int QEventCount();
// Milliseconds on the event clock (restarted by QEventInit).
int QEventClockMs();

// Turns a raw event into queued QEvents.
void QEventConvert(const QRawEvent* raw);

// The procedure of the "OpenGL" window class.
long QWndProc(const OsMessage& message);
