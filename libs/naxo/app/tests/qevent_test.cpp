/*
 * The event queue is tested together with the two stages that feed it: QWndProc turns system
 * messages into raw events, and QEventConvert turns raw events into queued ones, working out
 * double clicks and accented letters on the way. The helpers convert one raw event and take the
 * result straight off again, so the queue stays empty between steps while the conversion keeps its
 * memory of earlier presses. Tests of capacity, merging and window destruction push finished
 * events directly. The queue must be initialised first; the last test covers what happens when it
 * is not.
 */
#include "naxo/app/qevent.h"

#include <gtest/gtest.h>

#include "testsupport/warningcapture.h"
#include "naxo/app/qwindow.h"
#include "platform/os/osevent.h"

namespace {

class QEventTest : public ::testing::Test {
 protected:
  // A new queue for every test keeps leftover events of one from reaching the next.
  void SetUp() override { QEventInit(); }
  void TearDown() override { QEventFree(); }

  static QEvent Take() {
    QEvent e;
    QEventNext(&e);
    return e;
  }
  static void PushCode(int type, int code, QWindow* target = nullptr) {
    QEvent e;
    e.type = type;
    e.code = code;
    e.target = target;
    QEventPush(&e);
  }
  // A key press as the window procedure hands it on: modifier state and key.
  static int KeyPressCode(int state, int key) {
    // Take() returns the oldest event, so this helper gives the right code only if the queue was
    // empty before the call. The accent state survives from one call to the next, which the dead
    // key tests rely on.
    QRawEvent raw;
    raw.kind = QRAW_KEY_PRESS;
    raw.state = state;
    raw.code = key;
    QEventConvert(&raw);
    return Take().code;
  }
  static int ButtonPressType(int button, int timeMs) {
    QRawEvent raw;
    raw.kind = QRAW_BUTTON_PRESS;
    raw.code = button;
    raw.timeMs = timeMs;
    QEventConvert(&raw);
    return Take().type;
  }
  // The event is taken off at once; what remains is its effect on double click detection.
  static void Motion() {
    QRawEvent raw;
    raw.kind = QRAW_MOTION;
    QEventConvert(&raw);
    Take();
  }
};

TEST_F(QEventTest, QueueHolds3072AndRefusesTheNextUntilOneIsTaken) {
  WarningCapture messages;
  for (int i = 0; i < QEVENT_QUEUE_SIZE; i++)
    PushCode(QEVENT_CLICK, i);
  EXPECT_EQ(QEventCount(), 3072);
  // The refused event must not overwrite a queued one. Its code of -1 never turns up when the
  // queue is emptied below.
  PushCode(QEVENT_CLICK, -1);
  EXPECT_EQ(QEventCount(), 3072);
  EXPECT_EQ(messages.Count("QEventPush(); out of space"), 1);

  EXPECT_EQ(Take().code, 0);
  PushCode(QEVENT_CLICK, 9999);  // lands in slot 0: the ring wraps
  for (int i = 1; i < QEVENT_QUEUE_SIZE; i++)
    ASSERT_EQ(Take().code, i);
  EXPECT_EQ(Take().code, 9999);
  EXPECT_EQ(QEventCount(), 0);
  EXPECT_EQ(messages.Count("out of space"), 1);
}

TEST_F(QEventTest, ReadAndWritePositionsWrapWithoutLossOrReordering) {
  int next = 0;
  // The 6000 events pass through 3072 slots, so the positions cross the end of the ring during the
  // second round, after 1072 of its events.
  for (int round = 0; round < 3; round++) {
    for (int i = 0; i < 2000; i++)
      PushCode(QEVENT_CLICK, round * 2000 + i);
    for (int i = 0; i < 2000; i++)
      ASSERT_EQ(Take().code, next++);
  }
}

TEST_F(QEventTest, ExposeIsDroppedAndPeekOnEmptyClearsOnlyTheType) {
  PushCode(QEVENT_EXPOSE, 1);
  EXPECT_EQ(QEventCount(), 0);
  QEvent e;
  // These values show which fields an empty peek touches: the type becomes 0 and the code stays 5.
  e.type = 77;
  e.code = 5;
  QEventPeek(&e);
  EXPECT_EQ(e.type, 0);
  EXPECT_EQ(e.code, 5);
  PushCode(QEVENT_KEY_PRESS, 65);
  QEventPeek(&e);
  EXPECT_EQ(e.type, QEVENT_KEY_PRESS);
  // Peeking leaves the event in the queue.
  EXPECT_EQ(QEventCount(), 1);
}

TEST_F(QEventTest, MotionIsCoalescedOnlyForWindowsThatAskForIt) {
  QWindow coalescing(nullptr, 0, 0, 100, 100);
  coalescing.SetFlags(QWindow::COALESCE_MOTION);
  QWindow plain(nullptr, 0, 0, 100, 100);
  // Both windows get the same pair of motions. The first window's pair becomes one event and the
  // second's stays two, which makes 3.
  for (QWindow* w : {&coalescing, &plain}) {
    QEvent first;
    first.type = QEVENT_MOTION;
    first.x = 1;
    first.y = 2;
    first.rootX = 11;
    first.rootY = 12;
    first.target = w;
    QEventPush(&first);
    QEvent second = first;
    second.x = 3;
    second.y = 4;
    second.rootX = 13;
    second.rootY = 14;
    QEventPush(&second);
  }
  ASSERT_EQ(QEventCount(), 3);
  const QEvent merged = Take();
  EXPECT_EQ(merged.target, &coalescing);
  EXPECT_EQ(merged.x, 3);
  EXPECT_EQ(merged.y, 4);
  // The merged event has the newer x and y but the root position of the first motion.
  EXPECT_EQ(merged.rootX, 11);
  EXPECT_EQ(merged.rootY, 12);
  EXPECT_EQ(Take().x, 1);
  EXPECT_EQ(Take().x, 3);
}

TEST_F(QEventTest, DestroyedWindowsPendingEventsBecomeVoid) {
  auto* doomed = new QWindow(nullptr, 0, 0, 10, 10);
  QWindow kept(nullptr, 0, 0, 10, 10);
  PushCode(QEVENT_KEY_PRESS, 1, doomed);
  PushCode(QEVENT_KEY_PRESS, 2, &kept);
  PushCode(QEVENT_BUTTON_PRESS, 3, doomed);
  // Deleting the window rewrites its pending events in place. They keep their position and code
  // but lose type and target, so no later dispatch can reach the freed window.
  delete doomed;
  const QEvent a = Take(), b = Take(), c = Take();
  EXPECT_EQ(a.type, QEVENT_VOID);
  EXPECT_EQ(a.target, nullptr);
  EXPECT_EQ(a.code, 1);
  EXPECT_EQ(b.type, QEVENT_KEY_PRESS);
  EXPECT_EQ(b.target, &kept);
  EXPECT_EQ(c.type, QEVENT_VOID);
  EXPECT_EQ(c.target, nullptr);
}

// The limit is exclusive: a gap of 259 ms makes a double click and one of 260 ms does not. Motion
// or a different button in between also prevents it.
TEST_F(QEventTest, DoubleClicksNeedTheSameButtonWithin260Ms) {
  struct Case {
    int firstButton, secondButton, gapMs;
    bool motionBetween;
    int secondType;
  } cases[] = {
      {1, 1, 259, false, QEVENT_DOUBLE_CLICK}, {1, 1, 260, false, QEVENT_BUTTON_PRESS},
      {1, 1, 100, true, QEVENT_BUTTON_PRESS},  {1, 3, 100, false, QEVENT_BUTTON_PRESS},
      {2, 2, 0, false, QEVENT_DOUBLE_CLICK},
  };
  int t = 1000;
  for (const Case& c : cases) {
    Motion();  // forget the previous case
    EXPECT_EQ(ButtonPressType(c.firstButton, t), QEVENT_BUTTON_PRESS);
    if (c.motionBetween) Motion();
    EXPECT_EQ(ButtonPressType(c.secondButton, t + c.gapMs), c.secondType) << c.gapMs;
    // The time moves on far beyond the limit, so a press cannot pair with one from the previous
    // case.
    t += 10000;
  }
  // A third quick press is a double click again.
  Motion();
  EXPECT_EQ(ButtonPressType(1, t), QEVENT_BUTTON_PRESS);
  EXPECT_EQ(ButtonPressType(1, t + 100), QEVENT_DOUBLE_CLICK);
  // The gap is measured from the previous press, which was itself a double click: 100 ms, not 200.
  EXPECT_EQ(ButtonPressType(1, t + 200), QEVENT_DOUBLE_CLICK);
}

TEST_F(QEventTest, DeadKeysGiveTheTwentyEightAccentedLetters) {
  // The state is a bit mask with Shift as 1 and Alt as 8. It sits above the low 16 bits of an
  // event code.
  constexpr int kAlt = 8, kAltShift = 9;
  // The expected codes run from 256 to 283 in table order, above the range of 8-bit characters, so
  // an accented letter cannot be mistaken for a plain key.
  struct Case {
    int state, key;  // the trigger
    char letter;
    int code;
  } cases[] = {
      {kAlt, 0xC0, 'A', 256},      {kAlt, 0xDE, 'A', 257},     {kAltShift, '6', 'A', 258},
      {kAltShift, 0xC0, 'A', 259}, {kAlt, 0xBA, 'A', 260},     {kAlt, 0xBE, 'A', 261},
      {kAlt, 0xBC, 'C', 262},      {kAlt, 0xC0, 'E', 263},     {kAlt, 0xDE, 'E', 264},
      {kAltShift, '6', 'E', 265},  {kAlt, 0xBA, 'E', 266},     {kAlt, 0xC0, 'I', 267},
      {kAlt, 0xDE, 'I', 268},      {kAltShift, '6', 'I', 269}, {kAlt, 0xBA, 'I', 270},
      {kAltShift, 0xC0, 'N', 271}, {kAlt, 0xC0, 'O', 272},     {kAlt, 0xDE, 'O', 273},
      {kAltShift, '6', 'O', 274},  {kAlt, 0xBA, 'O', 275},     {kAltShift, 0xC0, 'O', 276},
      {kAlt, 0xBF, 'O', 277},      {kAlt, 0xC0, 'U', 278},     {kAlt, 0xDE, 'U', 279},
      {kAltShift, '6', 'U', 280},  {kAlt, 0xBA, 'U', 281},     {kAlt, 0xDE, 'Y', 282},
      {kAlt, 0xBA, 'Y', 283},
  };
  for (const Case& c : cases) {
    // The trigger itself comes through unchanged.
    EXPECT_EQ(KeyPressCode(c.state, c.key), (c.state << 16) | c.key);
    // The letter uses up the accent. In the first row, Alt with 0xC0 comes through as 0x800C0, and
    // the A after it becomes 256.
    EXPECT_EQ(KeyPressCode(0, c.letter), c.code) << c.letter << " " << c.code;
    // Upper case rides on the Shift bit.
    KeyPressCode(c.state, c.key);
    // The trigger had to be pressed again for this. For the first row the result is 0x10100.
    EXPECT_EQ(KeyPressCode(1, c.letter), 0x10000 | c.code);
  }
}

TEST_F(QEventTest, DeadKeyStateRules) {
  // A letter the accent does not take comes through and ends the accent.
  KeyPressCode(8, 0xDE);
  EXPECT_EQ(KeyPressCode(0, 'X'), 'X');
  // This second letter would take the accent, so coming out plain proves that X ended it.
  EXPECT_EQ(KeyPressCode(0, 'E'), 'E');
  // Modifier keys alone keep the accent; a release neither translates nor ends it.
  KeyPressCode(8, 0xDE);
  // Key 16 is Shift itself: state 1 in the upper half and 0x10 in the lower.
  EXPECT_EQ(KeyPressCode(1, 16), 0x10010);
  QRawEvent release;
  release.kind = QRAW_KEY_RELEASE;
  release.code = 'E';
  QEventConvert(&release);
  EXPECT_EQ(Take().code, 'E');
  // The accent set before the Shift press and the release is still pending here, and 264 is its E
  // in the table above.
  EXPECT_EQ(KeyPressCode(1, 'E'), 0x10000 | 264);
  // Ring takes only A.
  KeyPressCode(8, 0xBE);
  EXPECT_EQ(KeyPressCode(0, 'E'), 'E');
}

TEST_F(QEventTest, WindowProcedureMakesRawEventsFromMessages) {
  OsMessage enter;
  enter.kind = kOsMsgKeyDown;
  enter.virtualKey = 13;
  enter.scanCode = 284;  // keypad Enter
  // The key code decides, not the scan code, so keypad Enter arrives as a plain 13. A return value
  // of 0 marks the message as handled.
  EXPECT_EQ(QWndProc(enter), 0);
  QEvent e = Take();
  EXPECT_EQ(e.type, QEVENT_KEY_PRESS);
  EXPECT_EQ(e.code, 13);

  OsMessage wheel;
  wheel.kind = kOsMsgWheel;
  wheel.wheelDelta = -240;
  QWndProc(wheel);
  e = Take();
  EXPECT_EQ(e.type, QEVENT_WHEEL);
  // The signed wheel distance is passed on undivided, in both coordinates.
  EXPECT_EQ(e.x, -240);
  EXPECT_EQ(e.y, -240);
  EXPECT_EQ(e.code, 0);

  // A press over no window is queued without target, coordinates as they came.
  OsMessage press;
  press.kind = kOsMsgButtonDown;
  press.button = 3;
  press.x = 17;
  press.y = 23;
  QWndProc(press);
  e = Take();
  EXPECT_EQ(e.type, QEVENT_BUTTON_PRESS);
  EXPECT_EQ(e.code, 3);
  EXPECT_EQ(e.x, 17);
  EXPECT_EQ(e.rootY, 23);
  EXPECT_EQ(e.target, nullptr);

  OsMessage close;
  close.kind = kOsMsgClose;
  EXPECT_EQ(QWndProc(close), 0);
  // The request is only queued; closing is left to whoever takes the event.
  EXPECT_EQ(Take().type, QEVENT_CLOSE);

  // Screen saver and monitor power commands are swallowed; paint queues nothing.
  OsMessage command;
  command.kind = kOsMsgSysCommand;
  command.command = 0xF140;
  EXPECT_EQ(QWndProc(command), 0);
  OsMessage paint;
  paint.kind = kOsMsgPaint;
  QWndProc(paint);
  EXPECT_EQ(QEventCount(), 0);
}

// This one stands outside the fixture, so no QEventInit has run for it. Without storage, the push
// must drop its event, and QEventNext must return type 0 instead of waiting for an event that
// cannot come.
TEST(QEventNoQueue, PushWithoutStorageIsIgnoredAndNextDoesNotSpin) {
  QEvent e;
  e.type = QEVENT_CLICK;
  QEventPush(&e);
  EXPECT_EQ(QEventCount(), 0);
  QEvent out;
  out.type = 9;
  QEventNext(&out);
  EXPECT_EQ(out.type, 0);
}

}  // namespace
