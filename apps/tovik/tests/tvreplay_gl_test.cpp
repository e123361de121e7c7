// The replay player on a recorded race in a real window: its clock and transport, the steps
// that move the scene to the clock, saving by name, and the modal loop entered with F2 and
// driven by keys and button clicks through the application's queue.
#include "apps/tovik/tvreplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/tovik/tvevents.h"
#include "apps/tovik/tvgame.h"
#include "naxo/core/qrect.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qevent.h"
#include "platform/sound/snddevice.h"
#include "sim/console/rconsole.h"
#include "sim/present/qsamplesetup.h"
#include "sim/race/rmanager.h"
#include "sim/race/rreplay.h"
#include "sim/race/rscene.h"
#include "sim/race/rtime.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "testsupport/appwindow.h"
#include "testsupport/command.h"
#include "testsupport/tempdir.h"
#include "world/worldskidmarknode.h"

namespace {

namespace fs = std::filesystem;

class ReplayPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"cars/default", "cars/tovik_r1", "tracks/tovik_ring", "fonts", "images"}) {
      fs::create_directories(fs::path("data") / f);
      fs::copy(fs::path(TOVIK_SOURCE_DIR) / "data" / f, fs::path("data") / f,
               fs::copy_options::recursive);
    }
    TempDir::WriteFile("tovik.ini",
                       "replay\n{\n  size=200000\n}\nfx\n{\n  skid_mark_enable=1\n"
                       "  skid_mark_buffer=100\n  skid_mark_save=0\n}\n");
    ASSERT_NE(tsOpenShellContext(&app, "replaytest", 64, 64), nullptr);
    tvInstallEventFunc(app);
    m = std::make_unique<RManager>(0);
    ASSERT_TRUE(m->Create());
    ASSERT_TRUE(m->LoadTrack("tovik_ring"));
    car = new RCar("tovik_r1", 0u);
    ASSERT_TRUE(car->Load() && m->GetScene()->AddCar(car));
    m->SetLoadState(RManager::LOAD_LOADED);
    Record();
  }
  // 30 s of a car that moves one metre every 100 ms: x = t / 100.
  void Record() {
    RReplay* r = m->GetReplay();
    r->Clear();
    for (int t = 0; t <= 30000; t += 100) {
      car->SetPosition(DVector3(t / 100.0f, 0, 0));
      r->BeginFrame(t);
      // A skid strip (number 7) laid from 1000 to 1500 ms.
      if (t == 1000) r->RecordSkidStart(7);
      r->SelectCar(0);
      if (t >= 1000 && t <= 1500) r->RecordSkidPoint(7, DVector3(t / 100.0f, 0, 0), 0.5f);
      if (t == 1500) r->RecordSkidEnd(7);
      r->RecordCarState(car);
      r->EndFrame();
    }
    tvReplayStartClock();
    tvReplayResetStep();
  }
  void TearDown() override {
    // The player's marks last the program (the player's loop clears them when it starts):
    // the next test finds none.
    while (tvReplayGetMarkCount() != 0)
      tvReplayMark();
    m.reset();
    delete app;
  }
  void Push(int type, int code, int x = 0, int y = 0) {
    QEvent e;
    e.type = type;
    e.code = code;
    e.x = x;
    e.y = y;
    QEventPush(&e);
  }
  float CarX() const { return car->GetBody()->position.x; }

  TempDir dir;
  QApp* app = nullptr;
  std::unique_ptr<RManager> m;
  RCar* car = nullptr;
};

TEST_F(ReplayPlayer, TheClockAndItsTransport) {
  // The clock also runs in real time, which a loaded machine makes long: each step is measured
  // from the reading just before it, and real time only ever adds to it.
  auto advanced = [](int ms) {
    const int before = tvReplayGetTime();
    tvReplayAdvanceClock(ms);
    return tvReplayGetTime() - before;
  };
  EXPECT_GE(tvReplayGetTime(), 0);
  const int once = advanced(400);
  EXPECT_GE(once, 400);
  EXPECT_LT(once, 400 + 250);
  tvReplaySetSpeed(2);
  const int twice = advanced(500);
  EXPECT_GE(twice, 1000);
  EXPECT_LT(twice, 1000 + 500);

  // Each press of a transport command from a speed gives the next speed.
  struct Case {
    const char* what;
    float from;
    void (*command)();
    float to;
  } cases[] = {
      {"play", 1, tvReplayPlay, 0.1f},        {"play", 0.1f, tvReplayPlay, 1},
      {"play", 3, tvReplayPlay, 1},           {"play", -4, tvReplayPlay, 1},
      {"rewind", 2, tvReplayRewind, -1},      {"rewind", -1, tvReplayRewind, -2},
      {"rewind", -8, tvReplayRewind, -9},     {"rewind", -9, tvReplayRewind, -10},
      {"rewind", -10, tvReplayRewind, -10},   {"rewind", 0.1f, tvReplayRewind, -1},
      {"forward", 1, tvReplayFastForward, 2}, {"forward", 8, tvReplayFastForward, 9},
      {"forward", 9, tvReplayFastForward, 10}, {"forward", 10, tvReplayFastForward, 10},
      {"forward", -3, tvReplayFastForward, 1}, {"forward", 0.1f, tvReplayFastForward, 1},
  };
  for (const Case& c : cases) {
    tvReplaySetSpeed(c.from);
    c.command();
    EXPECT_FLOAT_EQ(tvReplayGetSpeed(), c.to) << c.what << " from " << c.from;
  }
  // Stopped, rewind and forward step 100 ms; the clock stays inside the recording. Stopped
  // first, the time set is exact: a stop reads the running clock, real time and all.
  tvReplayStop();
  tvReplaySetTime(5000);
  tvReplayRewind();
  EXPECT_EQ(tvReplayGetTime(), 4900);
  tvReplayFastForward();
  tvReplayFastForward();
  EXPECT_EQ(tvReplayGetTime(), 5100);
  tvReplayAdvanceClock(1000);
  EXPECT_EQ(tvReplayGetTime(), 5100);  // stopped
  tvReplayStop();
  tvReplaySetTime(50);
  tvReplayRewind();
  EXPECT_EQ(tvReplayGetTime(), 0);
  tvReplayStop();
  tvReplaySetTime(29950);
  tvReplayFastForward();
  EXPECT_EQ(tvReplayGetTime(), 30000);

  // Marks: IN, OUT, then a third press clears them.
  tvReplayStop();
  tvReplaySetTime(1000);
  tvReplayMark();
  tvReplayStop();
  tvReplaySetTime(2000);
  tvReplayMark();
  EXPECT_EQ(tvReplayGetMarkCount(), 2);
  EXPECT_EQ(tvReplayGetMark(0), 1000);
  EXPECT_EQ(tvReplayGetMark(1), 2000);
  tvReplayMark();
  EXPECT_EQ(tvReplayGetMarkCount(), 0);
  const auto& lines = m->GetConsole()->GetLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Marks cleared."), lines.end());
}

TEST_F(ReplayPlayer, StepsReplayEveryMillisecondUpToASecondAndJumpBeyond) {
  tvReplaySetTime(5000);
  tvReplayStep();
  const int base = tvReplayGetSeekCount();
  tvReplayAdvanceClock(300);
  tvReplayStep();
  EXPECT_EQ(tvReplayGetSeekCount() - base, 300);
  EXPECT_NEAR(CarX(), 53.0f, 1e-3f);
  EXPECT_EQ(m->GetTime()->GetSimTime(), 5300);
  // "|<" from far away: one seek.
  tvReplaySetTime(20000);
  tvReplayStep();
  EXPECT_EQ(tvReplayGetSeekCount() - base, 301);
  EXPECT_NEAR(CarX(), 200.0f, 1e-3f);
  // Backwards, 1000 ms: still every millisecond.
  tvReplaySetTime(19000);
  tvReplayStep();
  EXPECT_EQ(tvReplayGetSeekCount() - base, 1301);
  EXPECT_NEAR(CarX(), 190.0f, 1e-3f);
  EXPECT_EQ(m->GetTime()->GetSimTime(), 19000);
  // Past the end the seek fails and the clock stops inside the recording.
  tvReplaySetTime(29900);
  tvReplayStep();
  tvReplaySetSpeed(1);
  tvReplayAdvanceClock(500);
  tvReplayStep();
  EXPECT_FLOAT_EQ(tvReplayGetSpeed(), 0);
  EXPECT_EQ(tvReplayGetTime(), 30000);
}

TEST_F(ReplayPlayer, PlayedSkidMarksAppearAndRewindingClearsThem) {
  WorldSkidmarkNode* skids = m->GetSkidNode();
  ASSERT_NE(skids, nullptr);
  tvReplaySetTime(900);
  tvReplayStep();
  tvReplaySetTime(1600);
  tvReplayStep();
  EXPECT_GE(skids->GetCount(7), 6);
  EXPECT_FALSE(skids->IsActive(7));
  tvReplaySetSpeed(1);
  tvReplayRewind();
  EXPECT_FLOAT_EQ(tvReplayGetSpeed(), -1);
  EXPECT_EQ(skids->GetCount(7), 0);
}

TEST_F(ReplayPlayer, SavingByNameWritesAPlainFileUnderTheReplays) {
  ASSERT_TRUE(tvSaveReplayAs("run_1"));
  RReplay* back = m->GetReplayExtra();
  ASSERT_TRUE(back->Create());
  m->GetScene()->RemoveAllCars();
  ASSERT_TRUE(back->Load("data/replays/run_1.rpl"));
  EXPECT_EQ(back->GetFrameCount(), 301);
  EXPECT_EQ(back->GetEndTime(), 30000);
  for (const std::string& bad : {std::string(), std::string("../run"), std::string("a b"),
                                 std::string("x/y"), std::string(129, 'a')})
    EXPECT_FALSE(tvSaveReplayAs(bad.c_str())) << bad;
  EXPECT_FALSE(fs::exists("run.rpl"));
}

TEST_F(ReplayPlayer, F2EntersThePlayerThatKeysAndButtonsDrive) {
  // F2 enters; P gives slow motion; the "Stop" button's click stops; S asks for a name that
  // is typed and saved with Enter; Esc leaves.
  Push(QEVENT_KEY_PRESS, 113);
  Push(QEVENT_KEY_PRESS, 'P');
  for (int c : {int('S'), int('R'), int('U'), int('N'), 13})
    Push(QEVENT_KEY_PRESS, c);
  Push(QEVENT_KEY_PRESS, 27);
  while (app->ProcessEvent() != 2) {
  }
  EXPECT_FALSE(tvIsReplayRunning());
  EXPECT_FLOAT_EQ(tvReplayGetSpeed(), 0.1f);
  EXPECT_TRUE(fs::exists("data/replays/testrun.rpl"));
  EXPECT_TRUE(m->IsPaused());

  // The button row lies at y 550 of the 800 x 600 screen, scaled to the window.
  QRect stop, eject;
  const QRect stopScreen(180 + 3 * 35, 550, 32, 25), ejectScreen(180 + 8 * 35, 550, 32, 25);
  tvScaleRectMain(&stop, &stopScreen);
  tvScaleRectMain(&eject, &ejectScreen);
  Push(QEVENT_KEY_PRESS, 113);
  Push(QEVENT_BUTTON_PRESS, 1, stop.x + stop.width / 2, stop.y + stop.height / 2);
  Push(QEVENT_KEY_PRESS, 27);
  while (app->ProcessEvent() != 2) {
  }
  EXPECT_FLOAT_EQ(tvReplayGetSpeed(), 0.0f);

  // Eject stops and leaves through Esc.
  Push(QEVENT_KEY_PRESS, 113);
  Push(QEVENT_BUTTON_PRESS, 1, eject.x + eject.width / 2, eject.y + eject.height / 2);
  while (app->ProcessEvent() != 2) {
  }
  EXPECT_FALSE(tvIsReplayRunning());
}

std::string Probe(const std::string& what, const std::string& path) {
  return tsRunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=" +
                      what + " -of csv=p=0 '" + path + "' 2>/dev/null");
}

TEST_F(ReplayPlayer, TheMarkedRangeExportsAsNumberedImagesAndAsAMovie) {
  tvReplaySetTime(1000);
  tvReplayMark();
  tvReplaySetTime(1400);
  tvReplayMark();
  // 10 Hz over 1000 .. 1400 ms: five images, numbered from 0.
  EXPECT_EQ(tvExportReplayAt(false, 10), 5);
  for (int n = 0; n < 6; n++) {
    char name[64];
    std::snprintf(name, sizeof name, "data/dump/replay%05d.tga", n);
    EXPECT_EQ(fs::exists(name), n < 5) << name;
  }
  EXPECT_FALSE(tvIsExportRunning());
  EXPECT_EQ(tsRunCommand("identify -format '%w %h' data/dump/replay00004.tga 2>/dev/null"), "64 64");

  // 25 Hz: eleven frames of the window.
  EXPECT_EQ(tvExportReplayAt(true, 25), 11);
  EXPECT_EQ(Probe("nb_read_frames", "replay.avi"), "11\n");
  EXPECT_EQ(Probe("codec_name,width,height", "replay.avi"), "rawvideo,64,64\n");
  // In the player X asks for the frequency (typed over the offered 15); Esc breaks the export
  // off after its first frame, the next Esc leaves the player.
  Push(QEVENT_KEY_PRESS, 113);
  for (int c : {int('X'), 8, 8, int('5'), 13, 27, 27})
    Push(QEVENT_KEY_PRESS, c);
  while (app->ProcessEvent() != 2) {
  }
  EXPECT_FALSE(tvIsReplayRunning());
  EXPECT_EQ(Probe("nb_read_frames", "replay.avi"), "1\n");
  const auto& lines = m->GetConsole()->GetLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "The sound is not recorded: set audio.record_mix to 1 to record it."),
            lines.end());
}

TEST_F(ReplayPlayer, TheSoundPassRecordsTheMixIntoTheMovie) {
  m.reset();
  TempDir::WriteFile("tovik.ini",
                     "replay\n{\n  size=200000\n}\naudio\n{\n  enable=1\n  record_mix=1\n}\n");
  // The sound system lives for the program: set up again with these settings, released after.
  QSampleRelease();
  struct Release {
    ~Release() { QSampleRelease(); }
  } release;
  m = std::make_unique<RManager>(0);
  ASSERT_TRUE(m->Create());
  ASSERT_TRUE(m->LoadTrack("tovik_ring"));
  car = new RCar("tovik_r1", 0u);
  ASSERT_TRUE(car->Load() && m->GetScene()->AddCar(car));
  Record();
  tvReplaySetTime(2000);
  tvReplayMark();
  tvReplaySetTime(2500);
  tvReplayMark();
  ASSERT_TRUE(QSampleDevice() && QSampleDevice()->IsTapped());
  EXPECT_EQ(tvExportReplayAt(true, 10), 6);
  // Half a second of sound in real time (a slow machine's frames either way), as the movie's
  // track.
  const int samples = std::atoi(tsRunCommand("soxi -s replay.wav 2>/dev/null").c_str());
  EXPECT_GT(samples, 11025);
  EXPECT_LT(samples, 44100);
  EXPECT_EQ(tsRunCommand("soxi -r replay.wav 2>/dev/null"), "44100\n");
  EXPECT_EQ(tsRunCommand("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 replay.avi "
                         "2>/dev/null"),
            "rawvideo\npcm_s16le\n");
  m.reset();  // before the sound system goes
}

TEST_F(ReplayPlayer, ADisabledReplayHasNoPlayer) {
  m.reset();
  TempDir::WriteFile("tovik.ini", "replay\n{\n  enable=0\n}\n");
  m = std::make_unique<RManager>(0);
  ASSERT_TRUE(m->Create());
  tvStartReplay();
  EXPECT_FALSE(tvIsReplayRunning());
  const auto& lines = m->GetConsole()->GetLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Replay not enabled. Can't replay."), lines.end());
}

}  // namespace
