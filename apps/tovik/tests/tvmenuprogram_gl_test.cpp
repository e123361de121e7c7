// The real program on the shipped tovik.ini, driven under an X server with
// xdotool: it opens the main menu, "Free driving" starts the race on the demo
// track, Esc comes back to the main menu, "Exit" ends the program; a request to end
// (SIGTERM, as when the window is closed) inside the main menu or one of its screens (the
// quick race, the car and track screens, the setup menu with its graphics and controls
// screens, the documentation, the credits) ends it cleanly too.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <csignal>
#include <string>
#include <thread>

#include "platform/os/osinstance.h"
#include "platform/os/osprocess.h"
#include "support/demodata.h"
#include "support/privatedisplay.h"
#include "testsupport/tempdir.h"

namespace {

bool HaveXdotool() {
  const char* argv[] = {"xdotool", "version", nullptr};
  int pid = 0;
  int code = -1;
  return osSpawn("xdotool", argv, &pid) == 0 && osWaitProcess(pid, 10000, &code) && code == 0;
}

int Xdotool(std::initializer_list<const char*> args) {
  std::vector<const char*> argv = {"xdotool"};
  argv.insert(argv.end(), args);
  argv.push_back(nullptr);
  int pid = 0;
  int code = -1;
  if (osSpawn("xdotool", argv.data(), &pid) != 0 || !osWaitProcess(pid, 10000, &code)) return -1;
  return code;
}

class MenuProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveXdotool()) GTEST_SKIP() << "needs xdotool";
    // The clicks go to the program's window only on a server of its own.
    screen = std::make_unique<PrivateDisplay>();
    if (!screen->Ready()) GTEST_SKIP() << "needs Xvfb";
    CopyDemoData();
    const char* previous = getenv("XDG_RUNTIME_DIR");
    hadRuntime = previous != nullptr;
    if (previous) saved = previous;
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  }
  void TearDown() override {
    screen.reset();
    if (hadRuntime)
      setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  std::string Log() const { return TempDir::ReadFile("QLOG.txt"); }
  // Waits until the log holds the text `times` times.
  bool WaitFor(const std::string& text, int times = 1) {
    for (int i = 0; i < 600; i++) {
      const std::string log = Log();
      int n = 0;
      for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        n++;
      if (n >= times) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // A click at (x, y) of the 800 x 600 window.
  void Click(int x, int y) {
    const std::string xs = std::to_string(x);
    const std::string ys = std::to_string(y);
    Xdotool({"mousemove", xs.c_str(), ys.c_str()});
    Xdotool({"click", "1"});
  }
  // A click in the middle of a main-menu item.
  void ClickItem(int index) { Click(515, 90 + 35 * index + 15); }

  TempDir dir;
  std::unique_ptr<PrivateDisplay> screen;
  std::string saved;
  bool hadRuntime = false;
};

TEST_F(MenuProgram, FreeDrivingRacesAndEscapeComesBackToTheMenu) {
  // Only the window's place: the shipped settings open the menus.
  TempDir::WriteFile("menu.ini", "window\n{\n  x=0\n  y=0\n}\n");
  const char* argv[] = {TOVIK_PROGRAM, "-f", "menu.ini", nullptr};
  int pid = 0;
  ASSERT_EQ(osSpawn(TOVIK_PROGRAM, argv, &pid), 0);
  ASSERT_TRUE(WaitFor("Main menu")) << Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the items grow in
  ClickItem(0);
  EXPECT_TRUE(WaitFor("Loading car 'tovik_r1'")) << Log();
  EXPECT_NE(Log().find("tovik_ring"), std::string::npos) << Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  Xdotool({"key", "Escape"});
  EXPECT_TRUE(WaitFor("Main menu", 2)) << Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ClickItem(11);
  int code = -1;
  const bool ended = osWaitProcess(pid, 30000, &code);
  if (!ended) osEndProcess(pid, 2000);
  EXPECT_TRUE(ended);
  EXPECT_EQ(code, 0);
}

TEST_F(MenuProgram, EndingTheProgramInsideAMenuFreesItsWidgetsOnce) {
  TempDir::WriteFile("menu.ini", "window\n{\n  x=0\n  y=0\n}\n");
  struct Case {
    int item;   // the main-menu item whose screen is open (-1: the main menu itself)
    int setup;  // in the setup menu (item 7), the button whose screen is open (-1: none)
  };
  // Quick race, select car, select track, setup menu, graphics and controls, documentation,
  // credits.
  const Case cases[] = {{-1, -1}, {1, -1}, {5, -1}, {6, -1}, {7, -1},
                        {7, 0},   {7, 2},  {9, -1}, {10, -1}};
  int runs = 0;
  for (const Case& c : cases) {
    const char* argv[] = {TOVIK_PROGRAM, "-f", "menu.ini", nullptr};
    int pid = 0;
    ASSERT_EQ(osSpawn(TOVIK_PROGRAM, argv, &pid), 0);
    ASSERT_TRUE(WaitFor("Main menu", ++runs)) << Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the items grow in
    if (c.item >= 0) {
      ClickItem(c.item);
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    // The car screen loads its preview car after a second.
    if (c.item == 5) {
      EXPECT_TRUE(WaitFor("Loading car 'tovik_r1'")) << Log();
    }
    if (c.setup >= 0) {
      Click(515, 225 + 35 * c.setup);
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    // A changed resolution that was never accepted: ending the program restarts nothing.
    if (c.setup == 0) {
      Click(770, 105);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    kill(pid, SIGTERM);
    int code = -1;
    const bool ended = osWaitProcess(pid, 30000, &code);
    if (!ended) osEndProcess(pid, 2000);
    EXPECT_TRUE(ended) << c.item << " " << c.setup;
    // Widgets deleted a second time after the window had gone end in an abort.
    EXPECT_EQ(code, 0) << c.item << " " << c.setup;
  }
  EXPECT_EQ(Log().find("Restarting the program"), std::string::npos);
}

}  // namespace
