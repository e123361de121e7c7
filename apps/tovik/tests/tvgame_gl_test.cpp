// The simulator's game loop in one process with a real 800 x 600 window (SDL offscreen): the
// race starts from the main ini, SDL key events drive the car, F12 writes the back buffer,
// the frame and step limits end or pause the race, a track that fails its checks is refused,
// and the loading bar's pixels follow the progress.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "apps/tovik/tvevents.h"
#include "apps/tovik/tvframe.h"
#include "apps/tovik/tvgame.h"
#include "apps/tovik/tvstartup.h"
#include "sim/race/rreplay.h"
#include "naxo/app/qevent.h"
#include "apps/tovik/tvselect.h"
#include "apps/tovik/tvreplay.h"
#include "apps/tovik/tvmenu.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qrect.h"
#include "platform/os/osevent.h"
#include "sim/console/rconsole.h"
#include "sim/race/rmanager.h"
#include "sim/race/rscene.h"
#include "sim/race/rrace.h"
#include "sim/race/rsimthread.h"
#include "sim/race/tests/support/racefixture.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rgearbox.h"
#include "support/demodata.h"
#include "testsupport/command.h"
#include "testsupport/readback.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

namespace fs = std::filesystem;

class GameLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    CopyDemoData();
    tvSetMainIniName("tovik.ini");
  }
  void TearDown() override {
    if (RManager::GetInstance()) GameClose();
    tvSetMainIniName("tovik.ini");
    tvResetScreenScale();
    delete app;
  }
  // The test's own keys in custom.ini; tovik.ini gives the rest.
  void Start(const std::string& keys, bool expectStart = true) {
    TempDir::WriteFile("custom.ini", keys);
    tvSetMainIniName("custom.ini");
    std::unique_ptr<QInfo> ini(tvOpenMainIni());
    app = tvCreateApp(ini.get());
    ASSERT_NE(app->GetShell(), nullptr);
    ASSERT_EQ(tvGameStart(true), expectStart);
    m = RManager::GetInstance();
    if (!expectStart) return;
    auto sw = std::make_unique<ManualStopwatch>();
    clock = sw.get();
    m->GetTime()->SetStopwatch(std::move(sw));
    m->GetTime()->Start();
  }
  // Each frame is 20 ms of race.
  void Frame() {
    clock->Advance(20);
    while (app->ProcessEvent() != 2) {
    }
  }
  void Key(int scancode, bool down) {
    osInjectKey(app->GetShell()->GetXWindow()->GetHandle(), scancode, down);
  }
  RCar* Car() const { return m->GetScene()->GetFirstLocalCar(); }

  TempDir dir;
  QApp* app = nullptr;
  RManager* m = nullptr;
  ManualStopwatch* clock = nullptr;
};

TEST_F(GameLoop, TheUpKeyDrivesTheCarAlongTheTrack) {
  // The start lights go out at once.
  Start("race\n{\n  quickstart=1\n}\n");
  Frame();
  ASSERT_NE(Car(), nullptr);
  const DVector3 start = Car()->GetBody()->position;
  Key(SDL_SCANCODE_UP, true);
  float fastest = 0;
  while (m->GetTime()->GetSimTime() < 5000) {
    Frame();
    fastest = std::max(fastest, Car()->GetBody()->velocity.Length());
  }
  Key(SDL_SCANCODE_UP, false);
  Frame();
  // Unsteered, the car runs straight off the ring at its first bend, about 3 s in, and the
  // grass slows it: well over 5 m/s before that, and the ground it covered to get there. Where
  // the key press falls in the first frames depends on how long the start took, so the
  // distance varies between runs by a few metres.
  const DVector3 moved = Car()->GetBody()->position - start;
  EXPECT_GT(moved.Length(), 15.0f) << "fastest " << fastest << " now "
                                   << Car()->GetBody()->velocity.Length() << " gear "
                                   << Car()->GetGearBox()->GetGear();
  EXPECT_GT(fastest, 5.0f);
  EXPECT_EQ(m->GetRace()->GetState(), RRace::RUNNING);
  EXPECT_GT(tvGetFramesRendered(), 200);
}

TEST_F(GameLoop, F12WritesTheBackBufferAsA32BitTga) {
  Start("");
  for (int i = 0; i < 5; i++)
    Frame();
  Key(SDL_SCANCODE_F12, true);
  Key(SDL_SCANCODE_F12, false);
  Frame();
  ASSERT_TRUE(fs::exists("data/dump/screenshot001.tga"));
  EXPECT_EQ(tsRunCommand("identify -format '%m %wx%h %[channels] %z' data/dump/screenshot001.tga"),
            "TGA 800x600 srgba 8");
  // Sky above, track and car below: far from one colour.
  const double deviation = std::stod(tsRunCommand(
      "identify -format '%[fx:standard_deviation]' data/dump/screenshot001.tga"));
  EXPECT_GT(deviation, 0.02);
}

TEST_F(GameLoop, AFrameLimitEndsTheRaceAfterExactlyThatManySwaps) {
  Start("timing\n{\n  frames_max=100\n}\n");
  const int swaps = tvGetSwapCount();
  while (!m->GetExitRace())
    Frame();
  EXPECT_EQ(tvGetSwapCount() - swaps, 100);
  EXPECT_EQ(tvGetFramesRendered(), 100);
}

TEST_F(GameLoop, AStepLimitWithoutExitPausesTheRace) {
  Start("timing\n{\n  max_steps=500\n}\n");
  for (int i = 0; i < 60; i++)
    Frame();
  EXPECT_TRUE(m->IsPaused());
  const int steps = m->GetSimThread()->GetStepCount();
  EXPECT_GE(steps, 500);
  EXPECT_LT(steps, 520);  // one frame's catch-up past the limit at most
  Frame();
  EXPECT_EQ(m->GetSimThread()->GetStepCount(), steps);
}

TEST_F(GameLoop, TheStabilityTestCountsDownAndEndsTheRace) {
  Start("stability\n{\n  test_inout=1\n  time_to_race=0\n}\n");
  while (!m->GetExitRace())
    Frame();
  int counted = 0, ended = 0;
  for (const std::string& line : m->GetConsole()->GetLines()) {
    if (line.find("tmrStability 0 seconds to go") != std::string::npos) counted++;
    if (line.find("Stability time-out; exit game.") != std::string::npos) ended++;
  }
  EXPECT_EQ(counted, 1);
  EXPECT_EQ(ended, 1);
}

TEST_F(GameLoop, ATrackWithOneTimelineIsRefused) {
  fs::copy("data/tracks/tovik_ring", "data/tracks/one_line", fs::copy_options::recursive);
  std::string special = TempDir::ReadFile("data/tracks/one_line/special.ini");
  const size_t at = special.find("timeline\n{\n  count=3");
  ASSERT_NE(at, std::string::npos);
  special.replace(at, 20, "timeline\n{\n  count=1");
  TempDir::WriteFile("data/tracks/one_line/special.ini", special);
  WarningCapture capture(WarningCapture::MUTE_DEBUG);
  Start("race\n{\n  track=one_line\n}\n", false);
  EXPECT_EQ(capture.Count("Track 'one_line' must have at least 2 timelines"), 1) << capture.All();
  EXPECT_EQ(capture.Count("grid positions"), 0);
}

TEST_F(GameLoop, TheLoadingBarFollowsTheProgress) {
  Start("gadgets\n{\n  game=0\n}\n", false);
  // The bar as the loading screen places it: (200, 570, 400, 20) on 800 x 600.
  QRect bar;
  const QRect layout(200, 570, 400, 20);
  tvScaleRectMain(&bar, &layout);
  ASSERT_EQ(bar.x, 200);
  ASSERT_EQ(bar.width, 400);
  struct Case {
    int done, total;
    int filled;  // inner pixels that are black
  } cases[] = {{0, 4, 0}, {1, 4, 98}, {2, 4, 196}, {4, 4, 392}, {9, 4, 392}, {0, 0, 392}};
  const int height = app->GetShell()->GetHeight();
  const int y = bar.y + bar.height / 2;
  for (const Case& c : cases) {
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    tvPaintProgressBar(bar, c.done, c.total);
    int black = 0;
    for (int x = bar.x + 4; x < bar.x + 4 + 392; x++)
      if (tsBackRgb(x, y, height) == (std::array<int, 3>{0, 0, 0})) black++;
    EXPECT_EQ(black, c.filled) << c.done << "/" << c.total;
    // The frame around the fill is white; outside the bar the picture stays.
    EXPECT_EQ(tsBackRgb(bar.x + 3, y, height), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(tsBackRgb(bar.x - 2, y, height), (std::array<int, 3>{51, 102, 153}));
  }
}

}  // namespace

namespace {

// A replay made by the outside writer, chosen in the replay screen, is loaded
// on the race that follows and the player is entered at once.
TEST_F(GameLoop, AChosenReplayIsPlayedOnTheRaceThatFollows) {
  fs::create_directories("data/replays");
  tsRunCommand("/usr/bin/python3 '" TOVIK_SOURCE_DIR "/sim/race/tests/rply.py' write data/replays/ring.rpl");
  TempDir::WriteFile("custom.ini", "gadgets\n{\n  menu=1\n}\n");
  tvSetMainIniName("custom.ini");
  std::unique_ptr<QInfo> ini(tvOpenMainIni());
  ini->SetInt("console.port", 0);
  ini->SetInt("console.port_mt", 0);
  app = tvCreateApp(ini.get());
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  QEvent enter;
  enter.type = QEVENT_KEY_PRESS;
  enter.code = 13;
  QEventPush(&enter);
  EXPECT_TRUE(tvSelectReplay());
  tvMenuClose();
  ASSERT_TRUE(tvGameStart(true));
  m = RManager::GetInstance();
  EXPECT_FALSE(tvGetReplayRequest());
  // The two recorded cars in the scene, and frames to play.
  EXPECT_GE(m->GetScene()->GetCarCount(), 2);
  EXPECT_GE(m->GetReplay()->GetFirstFrame(), 0);
  // The player's first events: it pauses the race; Esc leaves it.
  QEvent esc;
  esc.type = QEVENT_KEY_PRESS;
  esc.code = 27;
  QEventPush(&esc);
  while (app->ProcessEvent() != 2) {
  }
  EXPECT_TRUE(m->IsPaused());
  EXPECT_FALSE(tvIsReplayRunning());
}

}  // namespace
