// The built program itself: tovik runs the demo car on the demo track for a fixed number of
// simulation steps and exits 0, its window shows the race (read from the X server by
// ImageMagick while it runs), and a second copy stops at once unless app.run_twice allows it.
// The lock lives in a runtime folder of the test's own.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include <sys/wait.h>

#include "apps/tovik/tvstartup.h"
#include "platform/os/osinstance.h"
#include "platform/os/osprocess.h"
#include "support/demodata.h"
#include "support/privatedisplay.h"
#include "testsupport/command.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    CopyDemoData();
    const char* previous = getenv("XDG_RUNTIME_DIR");
    if (previous) saved = previous;
    hadRuntime = previous != nullptr;
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    // Without an X server the program makes its window offscreen.
    if (!getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  }
  void TearDown() override {
    osUnlockInstance();
    if (hadRuntime)
      setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  // Starts tovik -f test.ini; its pid.
  int Spawn(const std::string& keys) {
    TempDir::WriteFile("test.ini", keys);
    const char* argv[] = {TOVIK_PROGRAM, "-f", "test.ini", nullptr};
    int pid = 0;
    EXPECT_EQ(osSpawn(TOVIK_PROGRAM, argv, &pid), 0);
    return pid;
  }
  int Wait(int pid) {
    int code = -1;
    EXPECT_TRUE(osWaitProcess(pid, 120000, &code));
    return code;
  }
  std::string Log() const { return TempDir::ReadFile("QLOG.txt"); }

  TempDir dir;
  std::string saved;
  bool hadRuntime = false;
};

// Mean red, green, blue and the standard deviation of an area of screen.png.
std::array<double, 4> Strip(const char* area) {
  const std::string fx = tsRunCommand(std::string("convert screen.png -crop ") + area +
                                      " -format '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b] "
                                      "%[fx:standard_deviation]' info:");
  std::array<double, 4> v{};
  std::istringstream(fx) >> v[0] >> v[1] >> v[2] >> v[3];
  return v;
}

// The top of the window: the track's sky (the fog colour of its special.ini).
constexpr const char* kSkyArea = "300x20+450+5";
bool IsSky(const std::array<double, 4>& v) {
  return std::abs(v[0] - 0.7) < 0.03 && std::abs(v[1] - 0.75) < 0.03 && std::abs(v[2] - 0.8) < 0.03;
}

// The race at once, without the main menu that the shipped tovik.ini opens first.
const char* kSteps =
    "timing\n{\n  max_steps=4000\n  exit_after_max_steps=1\n}\nrace\n{\n  quickstart=1\n}\n"
    "gadgets\n{\n  menu=0\n}\n";

TEST_F(Program, RunsAFixedNumberOfStepsAndShowsTheRace) {
  PrivateDisplay screen;
  const bool display = screen.Ready();
  const int pid = Spawn(kSteps);
  if (display) {
    // Once the car is in, the window shows the race.
    for (int i = 0; i < 200 && Log().find("Loading car 'tovik_r1'") == std::string::npos; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The loading picture may stand a while longer (a cold shader cache, a busy machine): the
    // screen is read again until the sky shows, for up to 15 s.
    for (int i = 0; i < 60; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      tsRunCommand("import -window root screen.png 2>/dev/null");
      if (IsSky(Strip(kSkyArea))) break;
    }
  }
  EXPECT_EQ(Wait(pid), 0);
  const std::string log = Log();
  EXPECT_NE(log.find("Frames rendered: "), std::string::npos) << log;
  EXPECT_NE(log.find("Loading car 'tovik_r1'"), std::string::npos);
  if (!display) GTEST_SKIP() << "no Xvfb to read the window from";
  ASSERT_TRUE(fs::exists("screen.png"));
  const double deviation =
      std::stod(tsRunCommand("identify -format '%[fx:standard_deviation]' screen.png"));
  EXPECT_GT(deviation, 0.02);
  // The window stands at the screen's corner. Its bottom rows are textured grey asphalt, its top
  // the track's sky (the fog colour of its special.ini), not flat colours on black.
  const auto road = Strip("800x20+0+575");
  EXPECT_NEAR(road[0], road[1], 0.03);
  EXPECT_NEAR(road[1], road[2], 0.03);
  EXPECT_GT(road[0], 0.08);
  EXPECT_LT(road[0], 0.55);
  EXPECT_GT(road[3], 0.004) << "the road has no texture";
  const auto sky = Strip(kSkyArea);
  EXPECT_NEAR(sky[0], 0.7, 0.03);
  EXPECT_NEAR(sky[1], 0.75, 0.03);
  EXPECT_NEAR(sky[2], 0.8, 0.03);
}

TEST_F(Program, ASecondCopyStopsUnlessRunTwiceAllowsIt) {
  // This test process holds the lock, as a running copy would.
  ASSERT_EQ(osLockInstance(tvWindowTitle()), 1);
  EXPECT_EQ(Wait(Spawn(kSteps)), 0);
  EXPECT_NE(Log().find("Tovik already running (allow by setting app.run_twice to 1); exiting"),
            std::string::npos);
  EXPECT_EQ(Log().find("Frames rendered"), std::string::npos);
  EXPECT_EQ(Wait(Spawn(std::string(kSteps) + "app\n{\n  run_twice=1\n}\n")), 0);
  EXPECT_NE(Log().find("Frames rendered: "), std::string::npos);
}

}  // namespace
