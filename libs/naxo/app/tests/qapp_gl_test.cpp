/*
 * Runs a real QApp with a window and a GL context and checks how it handles events, exits, fonts
 * and states. Events enter through the osInject calls, as input to the shell's OS window, or
 * through QEventPush, straight into the application's queue. ProcessEvent then takes them one at a
 * time past the keyboard handlers, the target window and the event callback. The recording
 * functions add a letter per step to trail and copy events into seen, while handlerResult decides
 * who takes an event. The tests share these three globals, so QAppRunning resets them around its
 * start-up.
 */
#include "naxo/app/qapp.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <SDL.h>
#include "naxo/app/qbc.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qstate.h"
#include "naxo/app/qwindowmanager.h"
#include "naxo/app/qxwindow.h"
#include "platform/os/osevent.h"
#include "platform/os/oswindow.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

// The rectangle, the mode bits and DisableBC all come before Create, which makes the window from
// these settings. The caller owns the result and has to delete it.
QApp* MakeApp(int depth = 24, int stencil = 8, int alpha = 8, bool withBC = false) {
  auto* app = new QApp("apptest", "App test");
  QRect rect(0, 0, 640, 480);
  app->SetWindowRect(&rect);
  QAppMode* mode = app->GetMode();
  mode->depthBits = depth;
  mode->stencilBits = stencil;
  mode->alphaBits = alpha;
  if (!withBC) app->DisableBC();
  app->Create();
  return app;
}

TEST(QAppGL, WindowHasTheRequestedPixelFormat) {
  struct Case {
    int depth, stencil, alpha;
  } cases[] = {{24, 8, 8}, {24, 8, 0}, {32, 0, 0}, {0, 0, 8}};  // formats Mesa offers under X
  for (const Case& c : cases) {
    QApp* app = MakeApp(c.depth, c.stencil, c.alpha);
    ASSERT_NE(QCurrentGLContext(), nullptr);
    // Starting at -1 makes a query that writes nothing fail even in the cases that expect 0 bits.
    GLint depth = -1, stencil = -1, alpha = -1;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    EXPECT_EQ(depth, c.depth);
    EXPECT_EQ(stencil, c.stencil);
    EXPECT_EQ(alpha, c.alpha);
    delete app;
    EXPECT_EQ(QCurrentApp(), nullptr);
  }
}

// Records what the steps of ProcessEvent saw, in order.
std::string trail;
int handlerResult = 0;  // bit 1: keyboard handler takes, 2: window takes, 4: event callback takes
std::vector<QEvent> seen;

bool RecordingHandler(QEvent*) {
  trail += 'k';
  return handlerResult & 1;
}
bool SecondHandler(QEvent*) {
  return false;
}
bool RecordingEventProc(QEvent* e) {
  trail += 'e';
  seen.push_back(*e);
  return handlerResult & 4;
}
void RecordingIdle() {
  trail += 'i';
}

// Does not pass events on to QWindow::ProcessEvent, so the base class's own reactions can't take
// them. While handlerResult is 0, what this window receives goes on to the event callback.
class RecordingWindow : public QWindow {
 public:
  using QWindow::QWindow;
  bool ProcessEvent(QEvent*) override {
    trail += 'w';
    return handlerResult & 2;
  }
};

void PushKey(int type, int code, QWindow* target = nullptr) {
  QEvent e;
  e.type = type;
  e.code = code;
  e.target = target;
  QEventPush(&e);
}

// ProcessEvent returns 0 for an event somebody took, 1 for one nobody took and 2 for an empty
// queue; only 2 ends the loop. An idle callback, if set, runs on that last call.
void Drain(QApp* app) {
  while (app->ProcessEvent() != 2) {
  }
}

// Window-system events such as activations can turn up in seen between the keys; leaving them out
// keeps the key indices fixed.
std::vector<QEvent> KeyEvents() {
  std::vector<QEvent> keys;
  for (const QEvent& e : seen)
    if (e.type == QEVENT_KEY_PRESS || e.type == QEVENT_KEY_RELEASE) keys.push_back(e);
  return keys;
}

class QAppRunning : public ::testing::Test {
 protected:
  // The globals outlive a test, so they are cleared before MakeApp. handlerResult has to be 0
  // before the drain, or a value left by the previous test could make the callback take the
  // start-up events.
  void SetUp() override {
    trail.clear();
    seen.clear();
    handlerResult = 0;
    app = MakeApp();
    app->SetEventProc(RecordingEventProc);
    Drain(app);  // what the window system says at start
    seen.clear();
    trail.clear();
  }
  void TearDown() override { delete app; }
  OsWindow* ShellHandle() const { return app->GetShell()->GetXWindow()->GetHandle(); }

  // Other tests' windows on the same display take the focus when they open, and the activation
  // that follows clears Alt and Shift, as it should. A sequence that holds a modifier over
  // several drains is run again when activations other than its own came in meanwhile.
  template <class Sequence>
  void WithSteadyFocus(Sequence sequence, int ownActivations = 0) {
    // If all ten tries are disturbed, the function returns without a failure of its own, and the
    // caller's expectations judge the records of the last try.
    for (int attempt = 0; attempt < 10; attempt++) {
      seen.clear();
      // A disturbed try can end with a modifier still set, which would add its bit to the codes of
      // the next one.
      app->SetKeyModifiers(0);
      sequence();
      int activations = 0;
      for (const QEvent& e : seen)
        activations += e.type == QEVENT_ACTIVATE;
      if (activations == ownActivations) return;
    }
  }

  QApp* app = nullptr;
};

TEST_F(QAppRunning, InjectedKeysCarryTheModifierBits) {
  // With tab navigation on, the shell's key handler takes Shift+Tab.
  app->GetWindowManager()->DisableTabFocus();
  // Keys are injected by scancode, and the application's codes differ: 43 for Tab comes out as 9,
  // 225 for left Shift as 16.
  OsWindow* w = ShellHandle();
  osInjectKey(w, 225, true);  // left Shift
  osInjectKey(w, 43, true);   // Tab
  osInjectKey(w, 43, false);
  osInjectKey(w, 225, false);
  Drain(app);
  const std::vector<QEvent> keys = KeyEvents();
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].code, 0x10010);  // the bit is set before the code is combined
  // 0x10000 is the Shift bit over Tab's 9. The release carries it too, because Shift is still
  // down.
  EXPECT_EQ(keys[1].code, 0x10009);
  EXPECT_EQ(keys[1].type, QEVENT_KEY_PRESS);
  EXPECT_EQ(keys[2].code, 0x10009);
  EXPECT_EQ(keys[3].code, 16);  // the bit is cleared first
  EXPECT_EQ(keys[3].type, QEVENT_KEY_RELEASE);
  EXPECT_EQ(app->GetKeyModifiers(), 0);
  // Key events without focus go to the window at (0, 0): the shell.
  EXPECT_EQ(keys[0].target, static_cast<QWindow*>(app->GetShell()));
}

TEST_F(QAppRunning, DeadKeyThroughTheWindowSystem) {
  OsWindow* w = ShellHandle();
  // Alt is held over a drain, so an activation in between would clear it and the quote would
  // arrive without 0x80000. The accent then has to last through Alt's release and another drain
  // until E is pressed.
  WithSteadyFocus([&] {
    osInjectKey(w, 226, true, KMOD_LALT);  // left Alt
    Drain(app);
    osInjectKey(w, 52, true, KMOD_LALT);  // quote
    osInjectKey(w, 52, false, KMOD_LALT);
    osInjectKey(w, 226, false);
    Drain(app);
    osInjectKey(w, 8, true);  // E
    Drain(app);
  });
  const std::vector<QEvent> keys = KeyEvents();
  ASSERT_EQ(keys.size(), 5u);
  // Index 1 is the quote press: the Alt bit 0x80000 over 0xDE. Quote up and Alt up follow, which
  // makes the E press index 4.
  EXPECT_EQ(keys[1].code, 0x800DE);
  EXPECT_EQ(keys[4].code, 264);
}

TEST_F(QAppRunning, AltF4ClosesThroughTheOsAndCtrlAltF4DoesNot) {
  OsWindow* w = ShellHandle();
  // Set inside the sequence and checked after it, because the sequence may run several times and
  // only the last run counts.
  bool closedByCtrlAlt = false, closed = false;
  int modifiers = 0;
  const auto closeSince = [](size_t from) {
    bool any = false;
    for (size_t i = from; i < seen.size(); i++)
      any = any || seen[i].type == QEVENT_CLOSE;
    return any;
  };
  WithSteadyFocus([&] {
    osInjectKey(w, 224, true, KMOD_LCTRL);
    osInjectKey(w, 226, true, KMOD_LCTRL | KMOD_LALT);
    Drain(app);
    osInjectKey(w, 61, true, KMOD_LCTRL | KMOD_LALT);  // F4
    Drain(app);
    closedByCtrlAlt = closeSince(0);
    osInjectKey(w, 224, false, KMOD_LALT);
    Drain(app);
    modifiers = app->GetKeyModifiers();
    app->CancelExit();  // nobody takes the close: keep the test alive
    const size_t before = seen.size();
    osInjectKey(w, 61, true, KMOD_LALT);
    Drain(app);
    closed = closeSince(before);
  });
  EXPECT_FALSE(closedByCtrlAlt);
  EXPECT_EQ(modifiers, QKEY_ALT);
  EXPECT_TRUE(closed);
}

TEST_F(QAppRunning, ProcessEventOffersInOrderAndReportsWhoTookIt) {
  // Empty queue: idle callback, result 2, current event untouched.
  app->SetIdleProc(RecordingIdle);
  PushKey(QEVENT_KEY_PRESS, 'A');
  app->ProcessEvent();
  // A copy by value: with the pointer alone, the checks below would compare the event with itself.
  const QEvent before = *app->GetCurrentEvent();
  trail.clear();
  EXPECT_EQ(app->ProcessEvent(), 2);
  EXPECT_EQ(trail, "i");
  EXPECT_EQ(app->GetCurrentEvent()->code, before.code);
  EXPECT_EQ(app->GetCurrentEvent()->type, before.type);

  auto* window = new RecordingWindow(app->GetShell(), 10, 10, 50, 50);
  ASSERT_TRUE(window->Create());
  ASSERT_TRUE(app->AddKeyboardHandler(RecordingHandler));
  // In the third case the handler adds k and declines, the window adds w and takes the event by
  // bit 2, so the result is 0 and the callback isn't asked. Mouse events skip the keyboard
  // handler, hence no k.
  struct Case {
    int type;
    int takes;
    const char* trail;
    int result;
  } cases[] = {
      {QEVENT_KEY_PRESS, 0, "kwe", 1},   {QEVENT_KEY_PRESS, 1, "k", 0},
      {QEVENT_KEY_RELEASE, 2, "kw", 0},  {QEVENT_KEY_PRESS, 4, "kwe", 0},
      {QEVENT_BUTTON_PRESS, 0, "we", 1}, {QEVENT_CLICK, 2, "w", 0},
  };
  for (const Case& c : cases) {
    trail.clear();
    handlerResult = c.takes;
    PushKey(c.type, 'B', window);
    EXPECT_EQ(app->ProcessEvent(), c.result) << c.trail;
    EXPECT_EQ(trail, c.trail);
  }
  delete window;
}

TEST_F(QAppRunning, ModifierWordFollowsKeysAndActivation) {
  int held = 0, afterActivation = 0;
  // The sequence pushes one activation itself, so a count of exactly 1 means that no foreign one
  // came in.
  WithSteadyFocus(
      [&] {
        PushKey(QEVENT_KEY_PRESS, 16);
        PushKey(QEVENT_KEY_PRESS, 17);
        PushKey(QEVENT_KEY_PRESS, 18);
        Drain(app);
        held = app->GetKeyModifiers();
        QEvent activate;
        activate.type = QEVENT_ACTIVATE;
        QEventPush(&activate);
        Drain(app);
        afterActivation = app->GetKeyModifiers();
      },
      1);
  // Codes 16, 17 and 18 set 0x10000, 0x40000 and 0x80000, together 0xD0000. The activation clears
  // the first and the last.
  EXPECT_EQ(held, 0xD0000);
  EXPECT_EQ(afterActivation, 0x40000);
  // Buttons and motion.
  QEvent press;
  press.type = QEVENT_BUTTON_PRESS;
  press.code = 3;
  QEventPush(&press);
  QEvent motion;
  motion.type = QEVENT_MOTION;
  motion.rootX = 33;
  motion.rootY = 44;
  QEventPush(&motion);
  Drain(app);
  // One bit per button, 1 << code: button 3 gives 8. The release below reuses the event with code
  // 3 and clears the same bit.
  EXPECT_EQ(app->GetButtonState(), 8);
  EXPECT_EQ(app->GetMouseX(), 33);
  EXPECT_EQ(app->GetMouseY(), 44);
  press.type = QEVENT_BUTTON_RELEASE;
  QEventPush(&press);
  Drain(app);
  EXPECT_EQ(app->GetButtonState(), 0);
}

TEST_F(QAppRunning, HandlerAndCleanupTablesHaveTheirLimits) {
  WarningCapture messages;
  // The same function may be registered repeatedly and uses up a place each time, so five calls
  // fill the table. Removing it once frees one place again.
  for (int i = 0; i < 5; i++)
    EXPECT_TRUE(app->AddKeyboardHandler(SecondHandler));
  EXPECT_FALSE(app->AddKeyboardHandler(RecordingHandler));
  EXPECT_EQ(messages.Count("QApp::AddKeyboardHandler(); out of handlers"), 1);
  EXPECT_FALSE(app->RemoveKeyboardHandler(RecordingHandler));
  EXPECT_EQ(messages.Count("QApp::RemoveKeyboardHandler(); can't find handler"), 1);
  EXPECT_TRUE(app->RemoveKeyboardHandler(SecondHandler));
  EXPECT_TRUE(app->AddKeyboardHandler(RecordingHandler));

  for (int i = 0; i < 100; i++)
    EXPECT_TRUE(app->AddCleanupProc([] {}));
  EXPECT_FALSE(app->AddCleanupProc([] {}));
  EXPECT_EQ(messages.Count("QApp::AddCleanupProc(); out of space - memory leaks WILL occur!"), 1);
  EXPECT_EQ(app->GetCleanupCount(), 100);
}

int cleanupRuns = 0;

// CancelExit ahead of Exit makes Exit return instead of ending the process, though the cleanups
// still run. The second round must leave the counter at 1: a cleanup that has run isn't called
// again.
TEST_F(QAppRunning, CancelledExitRunsEachCleanupOnce) {
  cleanupRuns = 0;
  app->AddCleanupProc([] { cleanupRuns++; });
  app->CancelExit();
  app->Exit(0);
  EXPECT_EQ(cleanupRuns, 1);
  app->CancelExit();
  app->Exit(0);
  EXPECT_EQ(cleanupRuns, 1);
}

// The close names no target. Result 1 means nobody took it, and getting a result at all means the
// process went on.
TEST_F(QAppRunning, ACloseForAnotherWindowDoesNotEndTheProgram) {
  QEvent close;
  close.type = QEVENT_CLOSE;
  QEventPush(&close);
  EXPECT_EQ(app->ProcessEvent(), 1);
}

TEST_F(QAppRunning, ClosingTheShellRunsExitCallbackThenCleanupsInOrder) {
  // A forked child would share the X connection; run the child afresh.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In the threadsafe style the child runs the test from its start, SetUp included, and so has its
  // own application. The 100 rounds are a bound: a child that doesn't end reaches exit(7) and
  // misses the expected code 0. The (.*\n)* parts allow other output between the three lines but
  // keep their order.
  EXPECT_EXIT(
      {
        app->SetExitProc([] { fprintf(stderr, "exit-callback\n"); });
        app->AddCleanupProc([] { fprintf(stderr, "cleanup-first\n"); });
        app->AddCleanupProc([] { fprintf(stderr, "cleanup-second\n"); });
        osInjectClose(ShellHandle());
        for (int i = 0; i < 100; i++)
          app->ProcessEvent();
        fprintf(stderr, "still running\n");
        exit(7);
      },
      ::testing::ExitedWithCode(0), "exit-callback\n(.*\n)*cleanup-first\n(.*\n)*cleanup-second\n");
}

TEST_F(QAppRunning, PointerEventsFindTheirWindowWithEnterAndLeave) {
  auto* child = new RecordingWindow(app->GetShell(), 10, 10, 50, 50);
  ASSERT_TRUE(child->Create());
  handlerResult = 0;
  OsWindow* w = ShellHandle();
  // (20, 30) lies in the child, whose corner is at (10, 10), so x and y become 10 and 20 while the
  // root values stay as injected.
  osInjectMouseMove(w, 20, 30);
  Drain(app);
  ASSERT_GE(seen.size(), 3u);
  std::vector<QEvent> pointer;
  for (const QEvent& e : seen)
    if (e.type == QEVENT_ENTER || e.type == QEVENT_LEAVE || e.type == QEVENT_MOTION)
      pointer.push_back(e);
  ASSERT_EQ(pointer.size(), 3u);
  // The enter for the new window comes before the leave for the old one, and both before the
  // motion that caused them.
  EXPECT_EQ(pointer[0].type, QEVENT_ENTER);
  EXPECT_EQ(pointer[0].target, child);
  EXPECT_EQ(pointer[1].type, QEVENT_LEAVE);
  EXPECT_EQ(pointer[1].target, nullptr);  // no window had the pointer before
  EXPECT_EQ(pointer[2].type, QEVENT_MOTION);
  EXPECT_EQ(pointer[2].target, child);
  EXPECT_EQ(pointer[2].x, 10);  // relative to the child
  EXPECT_EQ(pointer[2].y, 20);
  EXPECT_EQ(pointer[2].rootX, 20);
  EXPECT_EQ(pointer[2].rootY, 30);
  EXPECT_EQ(app->GetWindowManager()->GetPointerWindow(), child);

  // Over the shell itself: a real window counts from (0, 0), nothing is subtracted.
  seen.clear();
  // (200, 150) is outside the child, so the press itself moves the pointer to the shell; no motion
  // is injected first.
  osInjectMouseButton(w, 1, true, 200, 150);
  Drain(app);
  pointer.clear();
  for (const QEvent& e : seen)
    if (e.type == QEVENT_ENTER || e.type == QEVENT_LEAVE || e.type == QEVENT_BUTTON_PRESS)
      pointer.push_back(e);
  // The shell takes its enter event (the base Enter does); the rest comes through.
  ASSERT_EQ(pointer.size(), 2u);
  EXPECT_EQ(pointer[0].type, QEVENT_LEAVE);
  EXPECT_EQ(pointer[0].target, child);
  EXPECT_EQ(pointer[1].target, static_cast<QWindow*>(app->GetShell()));
  EXPECT_EQ(pointer[1].x, 200);
  EXPECT_EQ(pointer[1].code, 1);
  EXPECT_EQ(app->GetWindowManager()->GetPointerWindow(), static_cast<QWindow*>(app->GetShell()));
  EXPECT_EQ(app->GetButtonState(), 2);

  // The wheel in units of 120.
  seen.clear();
  osInjectWheel(w, -2);
  Drain(app);
  bool wheel = false;
  for (const QEvent& e : seen)
    if (e.type == QEVENT_WHEEL) {
      wheel = true;
      EXPECT_EQ(e.x, -240);
    }
  EXPECT_TRUE(wheel);
  delete child;
}

TEST_F(QAppRunning, WindowRectCentresOnTheWorkArea) {
  int workWidth = 0, workHeight = 0;
  osGetWorkArea(&workWidth, &workHeight);
  // A position of -1, -1 asks for centring. On a work area of 1920 x 1080 that gives x = (1920 -
  // 800) / 2 = 560 and y = (1080 - 600) / 2 = 240.
  QRect rect(-1, -1, 800, 600);
  app->SetWindowRect(&rect);
  EXPECT_EQ(app->GetWindowRect().x, (workWidth - 800) / 2);
  EXPECT_EQ(app->GetWindowRect().y, (workHeight - 600) / 2);
  QRect fixed(5, 6, 70, 80);
  app->SetWindowRect(&fixed);
  EXPECT_EQ(app->GetWindowRect().x, 5);
}

// Red pixels of text drawn at (4, 4) of the shell, in its back buffer.
int RedPixelsOfText(QApp* app, QFont* font, const char* text) {
  QCanvas* canvas = app->GetShell()->GetCanvas();
  // The text has to go to the back buffer, because the pixels are read from there and no swap
  // takes place.
  canvas->SetDoubleBuffer(1);
  canvas->Set2D();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  canvas->SetFont(font);
  canvas->SetColor(255, 0, 0, 255);
  canvas->Text(text, 4, 4);
  glFinish();
  const int w = 200, h = 40;
  // A row is 200 * 4 = 800 bytes, a multiple of GL's default pack alignment of 4, so the rows lie
  // without padding.
  std::vector<GLubyte> rgba(w * h * 4);
  glReadBuffer(GL_BACK);
  // GL counts rows from the bottom: the upper 40 rows of a 480-high shell start at 440.
  glReadPixels(0, app->GetShell()->GetHeight() - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  int red = 0;
  for (int i = 0; i < w * h; i++)
    red += rgba[i * 4] > 128 && rgba[i * 4 + 1] < 64;
  return red;
}

// Reports its destruction through a counter of the caller, which must outlive the font.
class CountedFont : public QFont {
 public:
  explicit CountedFont(int* deletions) : QFont("Arial", 12), deleted(deletions) {}
  ~CountedFont() override { ++*deleted; }
  int* deleted;
};

TEST(QAppGL, DefaultFontsAreMadeOwnedAndDrawn) {
  QApp* app = MakeApp();
  QFont* ui = app->GetUIFont();
  QFont* fixed = app->GetFixedFont();
  ASSERT_NE(ui, nullptr);
  ASSERT_NE(fixed, nullptr);
  EXPECT_STREQ(ui->GetFamily(), "ms sans serif");
  EXPECT_EQ(ui->GetHeight(), 10.0f);
  EXPECT_EQ(ui->GetWeightIndex(), 0);
  EXPECT_STREQ(fixed->GetFamily(), "courier");
  EXPECT_EQ(fixed->GetHeight(), 8.0f);
  EXPECT_EQ(fixed->GetWeightIndex(), 1);
  EXPECT_EQ(app->GetStateFlags() & (QApp::STATE_OWN_UI_FONT | QApp::STATE_OWN_FIXED_FONT),
            QApp::STATE_OWN_UI_FONT | QApp::STATE_OWN_FIXED_FONT);
  EXPECT_GT(RedPixelsOfText(app, ui, "Tovik 1.0"), 20);
  EXPECT_GT(RedPixelsOfText(app, fixed, "Tovik 1.0"), 20);
  EXPECT_EQ(RedPixelsOfText(app, ui, ""), 0);

  // A font the program sets stays the program's: it is neither deleted when
  // replaced nor by the application's end.
  int deletions = 0;
  auto* mine = new CountedFont(&deletions);
  app->SetUIFont(mine);
  EXPECT_EQ(app->GetStateFlags() & QApp::STATE_OWN_UI_FONT, 0);
  EXPECT_EQ(app->GetUIFont(), mine);
  app->SetUIFont(nullptr);
  EXPECT_EQ(deletions, 0);
  // Without a UI font the defaults are made again.
  app->CreateDefaultFonts();
  EXPECT_NE(app->GetUIFont(), nullptr);
  EXPECT_EQ(app->GetStateFlags() & QApp::STATE_OWN_UI_FONT, QApp::STATE_OWN_UI_FONT);
  // The application ends while it holds mine as its fixed font and still must not delete it. The
  // test does so only afterwards, when no application points to it.
  app->SetFixedFont(mine);
  delete app;
  EXPECT_EQ(deletions, 0);
  delete mine;
  EXPECT_EQ(deletions, 1);
}

QState* startedState = nullptr;
void RecordingStart(QState* state) {
  trail += 's';
  startedState = state;
}

// The s ahead of both e's shows that the state starts before events that were already waiting in
// the queue.
TEST_F(QAppRunning, RunPendingStartsTheStateThenTakesTheEvents) {
  QState state("race", nullptr, RecordingStart);
  PushKey(QEVENT_KEY_PRESS, 65);
  PushKey(QEVENT_KEY_RELEASE, 65);
  startedState = nullptr;
  app->RunPending(&state, nullptr);
  EXPECT_EQ(trail, "see");
  EXPECT_EQ(startedState, &state);
  trail.clear();
  app->RunPending(nullptr, nullptr);  // no state: only the events
  EXPECT_EQ(trail, "");
}

// Leaves from inside the start callback, so the test doesn't depend on Run returning. _Exit skips
// exit handlers and destructors, and the code 7 tells this way out from an ordinary end.
void StartAndLeave(QState*) {
  fprintf(stderr, "state started\n");
  std::_Exit(7);
}

TEST(QAppDeathTest, RunStartsTheStateBeforeTakingEvents) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        QApp* app = MakeApp();
        QState state("menu", nullptr, StartAndLeave);
        app->Run(&state, nullptr);
      },
      ::testing::ExitedWithCode(7), "state started");
}

}  // namespace
