/*
 * Turns operating system messages into events and keeps them in a fixed-size ring until the
 * program takes them. QWndProc translates a message into a raw event, QEventConvert finds the
 * target window and makes coordinates relative to it, and QEventPush stores the result for
 * QEventNext. QEventInit must run first: without storage, pushes are dropped and QEventNext
 * returns a cleared event. The ring, the double-click memory and the pending accent share one
 * file-level object that has no locking.
 */
#include "naxo/app/qevent.h"

#include "naxo/app/qapp.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qwindow.h"
#include "naxo/app/qwindowmanager.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qtimer.h"
#include "platform/os/osevent.h"

namespace {

// readPos equals writePos both when the ring is empty and when it is full, so count tells the two
// apart. A lastPressTime of 0 means there is no press to pair with, and a pendingAccent of 0 means
// no accent is waiting.
struct EventQueue {
  QEvent* storage = nullptr;
  int count = 0;
  int readPos = 0;
  int writePos = 0;
  QTimer clock;
  int lastPressTime = 0;
  int lastPressButton = 0;
  int pendingAccent = 0;
};

EventQueue queue;

int Advance(int pos) {
  return pos + 1 >= QEVENT_QUEUE_SIZE ? 0 : pos + 1;
}

struct AccentRow {
  int trigger;
  int letters[6][2];  // letter, resulting code; 0 ends the row
};

// Pending accent n uses row n - 1.
constexpr AccentRow kAccents[] = {
    {0x800BA, {{'A', 260}, {'E', 266}, {'I', 270}, {'O', 275}, {'U', 281}, {'Y', 283}}},
    {0x800C0, {{'A', 256}, {'E', 263}, {'I', 267}, {'O', 272}, {'U', 278}, {0, 0}}},
    {0x800DE, {{'A', 257}, {'E', 264}, {'I', 268}, {'O', 273}, {'U', 279}, {'Y', 282}}},
    {0x90036, {{'A', 258}, {'E', 265}, {'I', 269}, {'O', 274}, {'U', 280}, {0, 0}}},
    {0x900C0, {{'A', 259}, {'N', 271}, {'O', 276}, {0, 0}, {0, 0}, {0, 0}}},
    {0x800BE, {{'A', 261}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    {0x800BC, {{'C', 262}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    {0x800BF, {{'O', 277}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
};

// A trigger key is passed on unchanged and its row remembered; the next key that is not a modifier
// uses the accent up, whether or not it combines. After trigger 0x800DE, 'A' finds row 2 and
// becomes 257, with its modifier bits kept.
int TranslateDeadKey(int code) {
  for (int i = 0; i < 8; i++) {
    if (code == kAccents[i].trigger) {
      queue.pendingAccent = i + 1;
      return code;
    }
  }
  const int key = code & 0xFFFF;
  // Modifier keys do not use up the accent, so Shift can be pressed between the accent and its
  // letter.
  if (key == 16 || key == 17 || key == 18) return code;
  const int accent = queue.pendingAccent;
  queue.pendingAccent = 0;
  if (accent == 0) return code;
  for (const auto& letter : kAccents[accent - 1].letters) {
    if (letter[0] != 0 && letter[0] == key) return (code & ~0xFFFF) | letter[1];
  }
  return code;
}

QWindowManager* Manager() {
  QApp* app = QCurrentApp();
  return app ? app->GetWindowManager() : nullptr;
}

QWindow* Shell() {
  QApp* app = QCurrentApp();
  return app ? app->GetShell() : nullptr;
}

// A real X window can be treated as its own origin, since its coordinates already count from its
// corner; other windows give the position from their rectangle.
int PositionInOsWindow(const QWindow* w, bool realCountsFromZero, int* y) {
  if (realCountsFromZero && w->IsRealX()) {
    *y = 0;
    return 0;
  }
  const QRect r = w->GetRect();
  *y = r.y;
  return r.x;
}

}  // namespace

void QEventInit() {
  if (queue.storage) return;
  queue.storage = static_cast<QEvent*>(qcalloc(sizeof(QEvent) * QEVENT_QUEUE_SIZE));
  if (!queue.storage) {
    qerr("No memory for Q event buffer\n");
    // A program without its event queue cannot run; say so in the exit code.
    QExit(1);
  }
  queue.count = 0;
  queue.readPos = 0;
  queue.writePos = 0;
  queue.clock.Restart();
}

// Waiting events are discarded, and QEventInit may be called again afterwards.
void QEventFree() {
  if (queue.storage) qfree(queue.storage);
  queue.storage = nullptr;
  queue.count = 0;
  queue.readPos = 0;
  queue.writePos = 0;
}

bool QEventQueueExists() {
  return queue.storage != nullptr;
}
int QEventCount() {
  return queue.count;
}
int QEventClockMs() {
  return queue.clock.GetMilliSeconds();
}

void QEventPump() {
  osPumpMessages();
}

bool QEventPending() {
  QEventPump();
  return queue.count > 0;
}

void QEventNext(QEvent* out) {
  if (!queue.storage) {
    // Nothing could ever arrive; do not spin for ever.
    out->Clear();
    return;
  }
  // Blocks until a message produces an event, pumping all the while.
  while (queue.count == 0)
    QEventPump();
  *out = queue.storage[queue.readPos];
  queue.readPos = Advance(queue.readPos);
  queue.count--;
}

// Looks only at what is already queued, without pumping; type 0 means nothing is waiting.
void QEventPeek(QEvent* out) {
  if (queue.count == 0 || !queue.storage) {
    out->type = 0;
    return;
  }
  *out = queue.storage[queue.readPos];
}

void QEventPush(const QEvent* event) {
  if (event->type == QEVENT_EXPOSE) return;
  if (!queue.storage) return;
  // When the ring is full, the new event is dropped and the waiting ones stay.
  if (queue.count == QEVENT_QUEUE_SIZE) {
    qwarn("QEventPush(); out of space");
    return;
  }
  // For windows that ask for it, a waiting motion event takes over the new position and keeps its
  // place in the queue, so fast pointer movement does not fill the ring.
  if (event->type == QEVENT_MOTION && event->target &&
      (event->target->GetFlags() & QWindow::COALESCE_MOTION)) {
    int pos = queue.readPos;
    for (int i = 0; i < queue.count; i++, pos = Advance(pos)) {
      QEvent& waiting = queue.storage[pos];
      if (waiting.type == QEVENT_MOTION && waiting.target == event->target) {
        waiting.x = event->x;
        waiting.y = event->y;
        return;
      }
    }
  }
  queue.storage[queue.writePos] = *event;
  queue.writePos = Advance(queue.writePos);
  queue.count++;
}

// Queued events hold plain window pointers, so this has to run before a window is deleted. The
// entries are voided in place, which leaves count and the order of the others intact.
void QEventPurgeWindow(QWindow* window) {
  if (!queue.storage || !window) return;
  int pos = queue.readPos;
  for (int i = 0; i < queue.count; i++, pos = Advance(pos)) {
    QEvent& waiting = queue.storage[pos];
    if (waiting.target == window) {
      waiting.target = nullptr;
      waiting.type = QEVENT_VOID;
    }
  }
}

void QEventConvert(const QRawEvent* raw) {
  QEvent e;
  switch (raw->kind) {
    case QRAW_BUTTON_PRESS:
    case QRAW_BUTTON_RELEASE:
      e.type = raw->kind == QRAW_BUTTON_PRESS ? QEVENT_BUTTON_PRESS : QEVENT_BUTTON_RELEASE;
      e.code = raw->code;
      e.x = raw->x;
      e.y = raw->y;
      e.rootX = raw->rootX;
      e.rootY = raw->rootY;
      break;
    case QRAW_KEY_PRESS:
      e.type = QEVENT_KEY_PRESS;
      e.code = TranslateDeadKey((raw->state << 16) | raw->code);
      break;
    case QRAW_KEY_RELEASE:
      e.type = QEVENT_KEY_RELEASE;
      // Releases skip TranslateDeadKey, since a release could use up the accent before its letter
      // is pressed.
      e.code = (raw->state << 16) | raw->code;
      break;
    case QRAW_MOTION:
      e.type = QEVENT_MOTION;
      e.x = raw->x;
      e.y = raw->y;
      e.rootX = raw->rootX;
      e.rootY = raw->rootY;
      break;
    case QRAW_WHEEL:
      e.type = QEVENT_WHEEL;
      // The wheel step is stored in both x and y, and no target window is looked up.
      e.x = e.y = raw->code;
      break;
    case QRAW_ENTER:
      e.type = QEVENT_ENTER;
      break;
    case QRAW_LEAVE:
      e.type = QEVENT_LEAVE;
      break;
    case QRAW_CONFIGURE:
      e.type = QEVENT_RESIZE;
      e.x = raw->x;
      e.y = raw->y;
      e.width = raw->width;
      e.height = raw->height;
      break;
    case QRAW_EXPOSE:
      if (QWindowManager* wm = Manager()) wm->FindByHandle(raw->window);
      return;
    default:
      return;
  }

  QWindowManager* wm = Manager();
  if (e.type == QEVENT_KEY_PRESS || e.type == QEVENT_KEY_RELEASE) {
    // Keys go to the focus window, or without one to the window at the origin of the OS window.
    QWindow* target = wm ? wm->GetFocus() : nullptr;
    if (!target && wm) target = wm->WindowAtPoint(raw->window, 0, 0);
    if (target) {
      e.target = target;
      int ty = 0;
      const int tx = PositionInOsWindow(target, false, &ty);
      e.x -= tx;
      e.y -= ty;
    }
  } else if (e.type == QEVENT_BUTTON_PRESS || e.type == QEVENT_BUTTON_RELEASE ||
             e.type == QEVENT_MOTION) {
    // A grab overrides the window under the pointer, so a drag keeps receiving events outside its
    // window.
    QWindow* target = wm ? wm->GetGrab() : nullptr;
    if (!target && wm) target = wm->WindowAtPoint(raw->window, e.x, e.y);
    if (target) {
      e.target = target;
      if (!target->IsRealX()) {
        int ty = 0;
        const int tx = PositionInOsWindow(target, true, &ty);
        e.x -= tx;
        e.y -= ty;
      }
      // The pointer has reached another window, so an enter for it and a leave for the previous
      // one are queued ahead of the event itself. The leave has a null target when no window held
      // the pointer before.
      if (target != wm->GetPointerWindow()) {
        QEvent enter = e;
        enter.type = QEVENT_ENTER;
        QEvent leave = e;
        leave.type = QEVENT_LEAVE;
        leave.target = wm->GetPointerWindow();
        QEventPush(&enter);
        QEventPush(&leave);
        wm->SetPointerWindow(target);
      }
    }
  } else if (e.type == QEVENT_ENTER || e.type == QEVENT_LEAVE || e.type == QEVENT_RESIZE) {
    e.target = wm ? wm->FindByHandle(raw->window) : nullptr;
  }

  if (e.type == QEVENT_BUTTON_PRESS) {
    // A press of the same button within the time limit, with no motion between, becomes a double
    // click. The time is stored again each time, so a quick third press is also reported as a
    // double click.
    if (queue.lastPressTime != 0 && e.code == queue.lastPressButton &&
        raw->timeMs - queue.lastPressTime < QEVENT_DOUBLE_CLICK_MS)
      e.type = QEVENT_DOUBLE_CLICK;
    if (queue.lastPressButton != e.code || queue.lastPressTime == 0) queue.lastPressButton = e.code;
    queue.lastPressTime = raw->timeMs;
  } else if (e.type == QEVENT_MOTION) {
    queue.lastPressTime = 0;
  }
  QEventPush(&e);
}

long QWndProc(const OsMessage& m) {
  QApp* app = QCurrentApp();
  // The modifiers sit in the upper half of the word; QEventConvert shifts them back up when it
  // builds the key code.
  const int state = app ? (app->GetKeyModifiers() >> 16) : 0;
  QRawEvent raw;
  raw.window = m.window;
  switch (m.kind) {
    case kOsMsgPaint:
      raw.kind = QRAW_EXPOSE;
      raw.width = 1280;
      raw.height = 1024;
      QEventConvert(&raw);
      return osDefWindowProc(m);
    case kOsMsgClose:
    case kOsMsgQuit: {
      qdbg("WM_CLOSE/QUIT\n");
      // Closing is left to the shell, which receives an event; the default handler is not called.
      QEvent e;
      e.type = QEVENT_CLOSE;
      e.target = Shell();
      QEventPush(&e);
      return 0;
    }
    case kOsMsgActivateApp: {
      QEvent e;
      e.type = QEVENT_ACTIVATE;
      e.target = Shell();
      QEventPush(&e);
      return 0;
    }
    case kOsMsgKeyDown:
    case kOsMsgSysKeyDown:
    case kOsMsgKeyUp:
    case kOsMsgSysKeyUp: {
      const bool down = m.kind == kOsMsgKeyDown || m.kind == kOsMsgSysKeyDown;
      raw.kind = down ? QRAW_KEY_PRESS : QRAW_KEY_RELEASE;
      // Either scan code gives 13, the code QEdit takes as Enter, whatever the virtual key is.
      raw.code = (m.scanCode == 28 || m.scanCode == 284) ? 13 : m.virtualKey;
      raw.state = state;
      QEventConvert(&raw);
      // Alt+F4 goes on to the OS, which then asks the window to close.
      if (down && raw.code == 115 && state == 8) return osDefWindowProc(m);
      return 0;
    }
    case kOsMsgSysCommand:
      // Returning 0 keeps these two commands from the default handler; the others reach it.
      if (m.command == 0xF140 || m.command == 0xF170) return 0;
      return osDefWindowProc(m);
    case kOsMsgMouseMove:
      raw.kind = QRAW_MOTION;
      raw.x = raw.rootX = m.x;
      raw.y = raw.rootY = m.y;
      QEventConvert(&raw);
      return 0;
    case kOsMsgButtonDown:
    case kOsMsgButtonUp:
      raw.kind = m.kind == kOsMsgButtonDown ? QRAW_BUTTON_PRESS : QRAW_BUTTON_RELEASE;
      raw.code = m.button;
      raw.x = raw.rootX = m.x;
      raw.y = raw.rootY = m.y;
      // Only button events need a time, for the double-click test; it comes from the clock that
      // QEventInit restarts.
      raw.timeMs = QEventClockMs();
      QEventConvert(&raw);
      return 0;
    case kOsMsgWheel:
      raw.kind = QRAW_WHEEL;
      raw.code = m.wheelDelta;
      QEventConvert(&raw);
      return 0;
    default:
      return osDefWindowProc(m);
  }
}
