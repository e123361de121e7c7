// The widget tests' application: a shell window with its GL context, input
// pushed through SDL's queue into the application's own event path, the
// events that no window took, pixels read back from the back buffer, and a
// watchdog that ends the program when a modal loop never returns.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qwindowmanager.h"
#include "naxo/app/qxwindow.h"
#include "platform/os/osevent.h"
#include "testsupport/appwindow.h"
#include "testsupport/readback.h"

class WidgetFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 560;
  static constexpr unsigned kWatchdogSeconds = 60;

  void SetUp() override {
    alarm(kWatchdogSeconds);
    seen().clear();
    steps().clear();
    ASSERT_NE(tsOpenShellContext(&app, "widgettest", kWidth, kHeight), nullptr);
    shell = app->GetShell();
    wm = app->GetWindowManager();
    app->SetEventProc(Record);
    app->SetIdleProc(NextStep);
    Drain();
    seen().clear();
  }
  void TearDown() override {
    delete app;
    app = nullptr;
    alarm(0);
  }

  OsWindow* Handle() const { return shell->GetXWindow()->GetHandle(); }
  void Drain() {
    while (app->ProcessEvent() != 2 || QEventPending()) {
    }
  }
  void Move(int x, int y) { osInjectMouseMove(Handle(), x, y); }
  void Press(int x, int y, int button = 1) { osInjectMouseButton(Handle(), button, true, x, y); }
  void Release(int x, int y, int button = 1) { osInjectMouseButton(Handle(), button, false, x, y); }
  void Click(int x, int y) {
    Move(x, y);
    Press(x, y);
    Release(x, y);
  }
  void Key(SDL_Scancode code, unsigned mods = 0) {
    osInjectKey(Handle(), code, true, mods);
    osInjectKey(Handle(), code, false, mods);
  }
  // A held modifier key around the key, as a keyboard sends it.
  void ModKey(SDL_Scancode modifier, unsigned mod, SDL_Scancode code) {
    osInjectKey(Handle(), modifier, true, mod);
    Key(code, mod);
    osInjectKey(Handle(), modifier, false);
  }
  void Type(const char* text) {
    for (const char* p = text; *p; p++) {
      if (*p >= 'a' && *p <= 'z')
        Key(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (*p - 'a')));
      else if (*p >= '1' && *p <= '9')
        Key(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (*p - '1')));
      else if (*p == '0')
        Key(SDL_SCANCODE_0);
      else if (*p == ' ')
        Key(SDL_SCANCODE_SPACE);
      else
        ADD_FAILURE() << "no key for " << *p;
    }
  }

  // Paints the windows as the program's frame does, back to front.
  void PaintAll() {
    shell->GetCanvas()->Select();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = wm->GetCount() - 1; i >= 0; i--) {
      QWindow* w = wm->GetWindow(i);
      if (w != shell && w->IsVisible()) w->Paint(0);
    }
  }
  static std::array<int, 3> Pixel(int x, int y) { return tsBackRgb(x, y, kHeight); }
  // Pixels of the colour inside the rectangle (OS-window coordinates).
  static int CountColour(const QRect& r, std::array<int, 3> colour) {
    glFinish();
    std::vector<unsigned char> p(static_cast<size_t>(r.width * r.height * 4));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(r.x, kHeight - r.y - r.height, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE,
                 p.data());
    int n = 0;
    for (size_t i = 0; i < p.size(); i += 4)
      if (p[i] == colour[0] && p[i + 1] == colour[1] && p[i + 2] == colour[2]) n++;
    return n;
  }

  // Events that no window took, of one type (and target when given).
  static std::vector<QEvent> Seen(int type, const QWindow* target = nullptr) {
    std::vector<QEvent> out;
    for (const QEvent& e : seen())
      if (e.type == type && (!target || e.target == target)) out.push_back(e);
    return out;
  }
  static std::vector<QEvent>& seen() {
    static std::vector<QEvent> events;
    return events;
  }
  // Steps run one by one whenever the application is idle: how a test
  // drives a modal loop from inside.
  static std::vector<std::function<void()>>& steps() {
    static std::vector<std::function<void()>> list;
    return list;
  }
  static bool Record(QEvent* e) {
    seen().push_back(*e);
    return false;
  }
  static void NextStep() {
    if (steps().empty()) return;
    const std::function<void()> step = steps().front();
    steps().erase(steps().begin());
    step();
  }

  QApp* app = nullptr;
  QShell* shell = nullptr;
  QWindowManager* wm = nullptr;
};
