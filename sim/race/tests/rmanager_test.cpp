/*
 * Checks the race manager from construction through creation, per-frame simulation, settings
 * reload and destruction. Most tests write a small main ini through Race, build a manager from it,
 * move a manual stopwatch and then compare flags, counters, captured messages or the manager's
 * build log with exact values. At most one manager can be the active instance, so a test that
 * needs another one in its place must destroy the first. Settings take effect at two points, the
 * constructor and Create(), and tests stop between the two when they must add a log, an option or
 * a data file. Some state, such as the multiview hook, the graphics build and the model cache
 * switch, is global and outlives a manager.
 */
#include "sim/race/rmanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qinfo.h"
#include "naxo/core/qlanguage.h"
#include "sim/console/rconsole.h"
#include "sim/controls/rcontroller.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/net/rmultiview.h"
#include "sim/net/rnetwork.h"
#include "sim/present/rgraph.h"
#include "sim/present/rtireanalysis.h"
#include "sim/race/rdriverprofile.h"
#include "sim/race/rlog.h"
#include "sim/race/rphysmatmgr.h"
#include "sim/race/rscene.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rsimtimer.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "support/racefixture.h"
#include "testsupport/tempdir.h"
#include "world/rparticlemanager.h"
#include "world/worldforegroundnode.h"
#include "world/worldnode.h"
#include "world/worldrainnode.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/model/dgeodemanager.h"
#include "zq/shader/dgpushadermanager.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/zqbuild.h"

namespace {

// A controller that counts the output the race sends it.
class OutputCounter : public RController {
 public:
  using RController::RController;
  // Counts calls to Output(), not simulation steps; the engine decides when a device is due, so
  // the two numbers differ.
  int outputs = 0;
  void Output() override { outputs++; }
};

// Needs a manager whose controller engine exists, so it can't be used after
// SetNoControllers(true). The engine owns the controller; the returned pointer is only for reading
// the count and is valid no longer than the engine keeps the device.
OutputCounter* AddOutputCounter(RManager* m) {
  auto d = std::make_unique<OutputCounter>(m->GetControllerEngine()->GetHost());
  d->Enable();
  // Taken before the move below, which leaves d empty.
  OutputCounter* p = d.get();
  m->GetControllerEngine()->AddController(std::move(d));
  return p;
}

using Log = std::vector<std::string>;

// A manager built from a main ini of the given keys, with its clock on a
// stopwatch that the test drives.
struct Race {
  // Declared first so that it is there before the ini is written and is destroyed last, after the
  // manager, which may still write its main ini on the way out.
  TempDir dir;
  Log log;  // outlives the manager, which logs its destruction
  std::unique_ptr<RManager> m;
  // Borrowed from the manager's clock, which owns the stopwatch. Null when the manager was not
  // created, and no longer usable once m is reset.
  ManualStopwatch* sw = nullptr;

  // With create false the manager is only constructed: sw stays null and the clock is not started,
  // so the test can still set options, attach a log or write data files before it calls Create()
  // itself.
  explicit Race(const IniKeys& keys, bool create = true, int editorMode = 0) {
    WriteIni("tovik.ini", keys);
    m = std::make_unique<RManager>(editorMode);
    if (create) {
      m->Create();
      auto p = std::make_unique<ManualStopwatch>();
      // The raw pointer has to be kept before ownership goes to the clock, as it is the only
      // handle a test has for moving time.
      sw = p.get();
      m->GetTime()->SetStopwatch(std::move(p));
      m->GetTime()->Start();
    }
  }
  RTime* time() const { return m->GetTime(); }
  // Steps run since the manager was created, including those a test makes by calling Step()
  // directly.
  int Steps() const { return m->GetSimThread()->GetStepCount(); }
};

// Has the form the multiview hook expects, a plain function returning the link. The link is built
// on the first call and then shared by the tests that install the hook, so it must not be changed
// by one of them.
RMultiview* SlaveLink() {
  static RMultiview* link = [] {
    static RMultiview l;
    QInfo ini("");
    ini.SetString("multiview.slave", "1");
    l.Create(&ini);
    return &l;
  }();
  return link;
}

// Makes managers multiview slaves for as long as it is in scope. Declare it before the Race: the
// hook is then in place when the manager is built and still there while it is destroyed. The
// destructor takes the hook away so that later tests run as masters.
struct MultiviewSlave {
  MultiviewSlave() { tvSetMultiviewHook(&SlaveLink); }
  ~MultiviewSlave() { tvSetMultiviewHook(nullptr); }
};

// The bits a created manager has with an empty ini, together 0x1C508. The cases below add to this
// word or mask bits out of it, so a changed default needs changing here only.
constexpr unsigned kDefaultFlags = 0x4000 | 0x8000 | 0x400 | 0x8 | 0x10000 | 0x100;
constexpr unsigned kDefaultDebug = 0x100 | 0x100000;
constexpr unsigned kDefaultDebug2 = 0x1 | 0x8;

// Each case gives the full expected value of the three flag words, so a key that touches a wrong
// bit fails as well. In "display" five keys set bits and four clear them: 0x1C508 loses 0x8,
// 0x400, 0x8000 and 0x10000, leaving 0x4100, and gains 0x2234, giving 0x6334. Bit 0x100 is cleared
// by any one of three shadow settings. Debug bit 0x200 can come from more than one key: it is in
// "debug on" and also in "movable boxes".
TEST(RManager, FlagWordsFollowTheMainIni) {
  struct Case {
    const char* name;
    IniKeys keys;
    unsigned flags, debug, debug2;
  } cases[] = {
      {"defaults", {}, kDefaultFlags, kDefaultDebug, kDefaultDebug2},
      {"assists",
       {{"assist.auto_clutch", "1"},
        {"assist.auto_shift", "1"},
        {"assist.traction_control", "1"},
        {"assist.abs", "1"},
        {"assist.asl", "1"},
        {"multiplayer.audience", "1"},
        {"ghost.enable", "1"}},
       kDefaultFlags | 0x40 | 0x80 | 0x20000 | 0x40000 | 0x80000 | 0x100000 | 0x800,
       kDefaultDebug,
       kDefaultDebug2},
      {"display",
       {{"graphics.show_names", "1"},
        {"ini.auto_lights", "1"},
        {"app.keyboard", "0"},
        {"envmap.enable", "1"},
        {"envmap.live_track", "1"},
        {"minimap.enable", "0"},
        {"controls.thread_engage", "1"},
        {"audio.hook_incar_to_camera", "0"},
        {"camera.auto_switch_director_track_cam", "0"}},
       (kDefaultFlags & ~0x8u & ~0x8000u & ~0x400u & ~0x10000u) | 0x10 | 0x20 | 0x2000 | 0x200 |
           0x4,
       kDefaultDebug,
       kDefaultDebug2},
      {"mirrors",
       {{"mirrors.simple.enable", "1"}, {"mirrors.texture.enable", "1"}},
       kDefaultFlags | 0x201000,
       kDefaultDebug,
       kDefaultDebug2},
      {"texture mirror",
       {{"mirrors.texture.enable", "1"}},
       kDefaultFlags | 0x1000,
       kDefaultDebug,
       kDefaultDebug2},
      {"stencil shadows",
       {{"renderer.stencil_shadows", "1"}},
       kDefaultFlags & ~0x100u,
       kDefaultDebug,
       kDefaultDebug2},
      {"shadow mapping",
       {{"renderer.shadowmapping.enable", "1"}},
       kDefaultFlags & ~0x100u,
       kDefaultDebug,
       kDefaultDebug2},
      {"no projected shadows",
       {{"shadow.project_shadows", "0"}},
       kDefaultFlags & ~0x100u,
       kDefaultDebug,
       kDefaultDebug2},
      {"physics off",
       {{"dbg_car.suspension", "0"},
        {"dbg_car.gravity_body", "0"},
        {"dbg_controls.update", "0"},
        {"dbg_car.track_collision", "0"},
        {"dbg_car.lateral_tire_forces", "0"},
        {"dbg_car.use_aabb_tree", "0"},
        {"dbg_car.wheel_road", "0"},
        {"dbg_car.enable_camber", "1"},
        {"dbg_car.conserve_momentum", "0"},
        {"dbg_car.susp_implicit_integration", "0"},
        {"dbg_car.simple_susp_live_rate_slope", "0"}},
       kDefaultFlags,
       0x1 | 0x2 | 0x10 | 0x1000 | 0x20000 | 0x40000 | 0x4000000,
       0},
      {"debug on",
       {{"dev.flash_network", "1"},
        {"dbg_car.apply_friction_circle", "1"},
        {"ai.ignore_cars", "1"},
        {"dbg_car.wheel_lock_adjust", "1"},
        {"dbg_car.use_slip2fc", "1"},
        {"gfx.show_triggerlines", "1"},
        {"timing.draw_every_step", "1"},
        {"gfx.show_spline_tris", "1"},
        {"gfx.show_car_bbox", "1"},
        {"dbg_car.no_splines", "1"},
        {"dbg_car.use_susp_as_load", "1"},
        {"gfx.show_car_points", "1"},
        {"collision.report_car_track_collision", "1"},
        {"dbg_car.no_sa", "1"},
        {"dbg_car.no_jack_pitch", "1"},
        {"dbg_car.no_jack_roll", "1"},
        {"gfx.show_ai_lines", "1"},
        {"gfx.show_timelines", "1"},
        {"collision.ai_collide_rock", "1"},
        {"ai.drive_alongside", "1"},
        {"gfx.wire_physics", "1"}},
       kDefaultFlags,
       0x4 | 0x8 | 0x20 | 0x40 | 0x80 | 0x200 | 0x400 | 0x800 | 0x2000 | 0x8000 | 0x10000 |
           0x80000 | 0x200000 | 0x400000 | 0x800000 | 0x1000000 | 0x2000000 | 0x8000000 |
           0x10000000 | 0x20000000 | 0x80000000u | kDefaultDebug,
       kDefaultDebug2},
      {"movable boxes",
       {{"gfx.show_movables_bbox", "1"}},
       kDefaultFlags,
       kDefaultDebug | 0x200,
       kDefaultDebug2},
      {"debug2 on",
       {{"controls.ignore_safety", "1"},
        {"dev.no_local_car_sound", "1"},
        {"dbg_car.damp_vertical_velocity_reversal", "1"},
        {"dbg_car.tustin_tire", "1"},
        {"dev.note_ini_fallback", "1"},
        {"gfx.show_aero", "1"},
        {"dbg_car.implicit_add_jacking_forces", "1"},
        {"dbg_car.limit_arb_forces", "1"},
        {"gfx.check_opengl_errors", "1"}},
       kDefaultFlags,
       kDefaultDebug,
       kDefaultDebug2 | 0x2 | 0x4 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x400 | 0x4000},
  };
  for (const Case& c : cases) {
    // A new Race per case, destroyed at the end of the pass, because the next manager could not
    // become the instance while this one lives.
    Race r(c.keys);
    EXPECT_EQ(r.m->GetFlags(), c.flags) << c.name << std::hex << " got 0x" << r.m->GetFlags();
    EXPECT_EQ(r.m->GetDebugFlags(), c.debug)
        << c.name << std::hex << " got 0x" << r.m->GetDebugFlags();
    EXPECT_EQ(r.m->GetDebugFlags2(), c.debug2)
        << c.name << std::hex << " got 0x" << r.m->GetDebugFlags2();
  }
}

// The manager is not created here, so these corrections are the constructor's own work. The
// capture comes before the Race because the messages are sent while the Race is being built.
TEST(RManager, ConstructionCorrectsBadSettings) {
  MessageCapture cap;
  Race r(IniKeys{{"resolution.monitors", "0"},
                 {"resolution.width", "1280"},
                 {"resolution.height", "480"},
                 {"minimap.wid", "120"},
                 {"minimap.hgt", "90"},
                 {"ai.line_adjust_distance", "0"},
                 {"ini.ff_damping_threshold", "0.5"}},
         false);
  EXPECT_TRUE(cap.Contains("resolution.monitors must be >0. Using 1"));
  EXPECT_EQ(r.m->GetMonitors(), 1);
  // Uses the corrected monitor count: 1280 / 1 / 480, about 2.67. With the 0 from the ini the
  // width per monitor would be a division by zero.
  EXPECT_FLOAT_EQ(r.m->GetRenderAspect(), 1280.0f / 480.0f);
  EXPECT_TRUE(cap.Contains("Minimap width & height should be the same. Forcing anyway."));
  EXPECT_EQ(r.m->GetMinimapRect().width, 120);
  // The width wins: a 120 by 90 minimap becomes 120 by 120.
  EXPECT_EQ(r.m->GetMinimapRect().height, 120);
  // A distance of 0 is not kept but replaced by -5000.
  EXPECT_FLOAT_EQ(r.m->GetLineAdjustDistance(), -5000.0f);
  // The threshold is kept squared: 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(r.m->GetFFDampingThreshold2(), 0.25f);
  // Bits 0x8, 0x100 and 0x10000 of the defaults are not there yet; they are added by Create().
  EXPECT_EQ(r.m->GetFlags(), 0x4000u | 0x8000u | 0x400u);
}

// The aspect is width / height of the whole window, while the render aspect is that of one
// monitor: 1280 over 2 monitors gives 640 / 480. An explicit resolution.render_aspect overrides
// the calculation. Sizes that are absent or negative become 1, which also keeps the height from
// being a zero divisor.
TEST(RManager, RenderAspectAndSizes) {
  struct Case {
    IniKeys keys;
    int width, height;
    float aspect, renderAspect;
  } cases[] = {
      {{{"resolution.width", "1280"}, {"resolution.height", "480"}, {"resolution.monitors", "2"}},
       1280,
       480,
       1280.0f / 480.0f,
       640.0f / 480.0f},
      {{{"resolution.width", "1280"},
        {"resolution.height", "480"},
        {"resolution.render_aspect", "1.5"}},
       1280,
       480,
       1280.0f / 480.0f,
       1.5f},
      {{}, 1, 1, 1.0f, 1.0f},
      {{{"resolution.width", "-5"}, {"resolution.height", "600"}},
       1,
       600,
       1.0f / 600.0f,
       1.0f / 600.0f},
  };
  for (const Case& c : cases) {
    Race r(c.keys, false);
    EXPECT_EQ(r.m->GetWidth(), c.width);
    EXPECT_EQ(r.m->GetHeight(), c.height);
    EXPECT_FLOAT_EQ(r.m->GetAspect(), c.aspect);
    EXPECT_FLOAT_EQ(r.m->GetRenderAspect(), c.renderAspect);
  }
  // The settings of the first case again, now held against a plain number instead of an expression
  // like the one being tested.
  Race r(
      IniKeys{
          {"resolution.width", "1280"}, {"resolution.height", "480"}, {"resolution.monitors", "2"}},
      false);
  EXPECT_NEAR(r.m->GetRenderAspect(), 1.333f, 0.001f);
}

// The refused manager is an object without settings: it has no main ini, and the first one stays
// the instance. It is declared after the Race, so it is also destroyed first, while the real
// instance is still alive.
TEST(RManager, SecondManagerIsRefused) {
  MessageCapture cap;
  Race r(IniKeys{}, false);
  RManager second(1);
  EXPECT_TRUE(cap.Contains("RManager created more than once"));
  EXPECT_EQ(RManager::GetInstance(), r.m.get());
  EXPECT_FALSE(second.IsInstance());
  EXPECT_EQ(second.GetMainIni(), nullptr);
}

TEST(RManager, InstanceIsClearedWithTheManager) {
  {
    Race r(IniKeys{}, false);
    EXPECT_EQ(RManager::GetInstance(), r.m.get());
    r.m.reset();
    EXPECT_EQ(RManager::GetInstance(), nullptr);
  }
  // Shows that the place is really free again: a manager made after the first one's end becomes
  // the instance, which the refused one above did not.
  Race again(IniKeys{});
  EXPECT_TRUE(again.m->IsInstance());
}

// Without a GL context: no fonts, textures or render targets (the GL test has them).
const Log kCreateOrder = {"language",        "worldScene",     "particles",      "dialsNode",
                          "console",         "messageChannel", "frameLock",      "dspCounter",
                          "profile",         "graphs",         "time",           "dataLog",
                          "statsLog",        "levels",         "simThread",      "motionPlugins",
                          "motionLink",      "physicsWorld",   "skidNode",       "world",
                          "rainNode",        "foregroundNode", "camera",         "frameCamera",
                          "network",         "telemetryRT",    "autoJoin",       "replay",
                          "replayLoaded",    "replayExtra",    "audio",          "music",
                          "surfaceSounds",   "impactSounds",   "driverProfiles", "race",
                          "materials",       "statsClient",    "sceneHost",      "scene",
                          "controllerEngine"};

// The log must be attached between construction and Create(), which is why the Race is made with
// create false. Comparing the whole list catches a step that is added, dropped or moved.
TEST(RManager, CreateBuildsInTheFixedOrder) {
  Race r(IniKeys{}, false);
  Log& log = r.log;
  r.m->SetBuildLog(&log);
  EXPECT_TRUE(r.m->Create());
  EXPECT_EQ(log, kCreateOrder);
  EXPECT_EQ(r.m->GetLanguageBase(), nullptr);  // English chosen: no parent table
}

TEST(RManager, OptionsLeaveOutControllersAndAudio) {
  Race r(IniKeys{}, false);
  r.m->SetNoControllers(true);
  r.m->SetNoAudio(true);
  Log& log = r.log;
  r.m->SetBuildLog(&log);
  r.m->Create();
  // Built by filtering the full order, so the test also says that leaving these steps out moves
  // none of the others; the scene, for one, is built without a controller engine.
  Log want;
  for (const std::string& s : kCreateOrder)
    if (s != "audio" && s != "music" && s != "controllerEngine") want.push_back(s);
  EXPECT_EQ(log, want);
  EXPECT_EQ(r.m->GetAudio(), nullptr);
  EXPECT_EQ(r.m->GetControllerEngine(), nullptr);
}

// The parent table is made directly after the chosen language and before anything else, so code
// built later can already use both.
TEST(RManager, OtherLocaleGetsTheEnglishParent) {
  Race r(IniKeys{{"ini.locale", "tovik_dutch.txt"}}, false);
  Log& log = r.log;
  r.m->SetBuildLog(&log);
  r.m->Create();
  // Stops the test here if the log is short, since the lines below index it.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "language");
  EXPECT_EQ(log[1], "languageBase");
  EXPECT_EQ(log[2], "worldScene");
  EXPECT_NE(r.m->GetLanguageBase(), nullptr);
}

// The log is attached after Create(), so it holds destruction entries only. Fast start fills one
// driver profile slot, which is why "driverProfile" appears once in the list.
TEST(RManager, DestructionFollowsTheFixedOrder) {
  Race r(IniKeys{{"dev.fast_start", "1"}});
  Log& log = r.log;
  r.m->SetBuildLog(&log);
  // Destroyed by hand, because the entries must be in the log before the comparison and not at the
  // end of the scope.
  r.m.reset();
  Log want = {
      "simThread",        "network",          "scene", "sceneHost", "levels",    "motionLink",
      "controllerRecord", "controllerEngine", "time",  "scripts",   "materials", "skidNode"};
  // One entry for each object: ten surface sounds, then the four graphs.
  for (int i = 0; i < 10; i++)
    want.push_back("surfaceSound");
  for (int i = 0; i < 4; i++)
    want.push_back("graph");
  for (const char* s :
       {"audio",          "profile",      "dspCounter",  "frameLock",     "mainIni",
        "particlesIni",   "serverIni",    "statsClient", "quickLogs",     "music",
        "messageChannel", "console",      "replay",      "replayLoaded",  "replayExtra",
        "dataLog",        "telemetryRT",  "race",        "driverProfile", "statsLog",
        "autoJoin",       "camera",       "frameCamera", "world",         "rainNode",
        "foregroundNode", "dialsNode",    "particles",   "worldScene",    "motionPlugins",
        "language",       "physicsWorld", "tireAnalysis"})
    want.push_back(s);
  EXPECT_EQ(log, want);
}

// Limits are checked one by one: a no-wheel time of 1 is raised to 2, while 7 and 30 are taken as
// given and index 3, which has no key here, reads 100. With render_once on, 3 sides per frame
// becomes 6, so all sides of the map are done in the same frame.
TEST(RManager, CreateCorrectsAssistLimitsAndEnvMapSides) {
  MessageCapture cap;
  Race r(IniKeys{{"assist.time_allowed_nowheel", "1"},
                 {"assist.time_allowed_offroad", "7"},
                 {"assist.distance_allowed_reset", "30"},
                 {"envmap.live_track.render_once", "1"},
                 {"envmap.live_track.sides_per_frame", "3"}});
  EXPECT_EQ(r.m->GetAssistLimit(1), 2);
  EXPECT_TRUE(cap.Contains("assist.time_allowed_nowheel=1, but need at least 2. Bumped to 2."));
  EXPECT_EQ(r.m->GetAssistLimit(0), 7);
  EXPECT_EQ(r.m->GetAssistLimit(3), 100);
  EXPECT_EQ(r.m->GetAssistLimit(4), 30);
  EXPECT_EQ(r.m->GetEnvSidesPerFrame(), 6);
  EXPECT_EQ(r.m->GetEnvFlags() & 1, 1);
  EXPECT_TRUE(cap.Contains("correcting sides_per_frame to 6"));
}

// Each program runs the graphics library in its own build: the editor's
// compiles GPU programs, with the shadow-mapping define when that is on; the
// simulator's makes none.
TEST(RManager, EachProgramRunsTheGraphicsLibraryInItsBuild) {
  const struct {
    int editor;
    const char* shadowMapping;
    ZQBuild build;
    const char* args;
  } cases[] = {{1, "1", ZQBuild::Editor, "-DCSM"},
               {1, "0", ZQBuild::Editor, ""},
               {0, "1", ZQBuild::Simulator, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.editor);
    // A marker left in the shared shader manager. If building the race manager did not set the
    // arguments, the marker would still be there, and the cases that expect no arguments would
    // fail.
    zqGetGPUShaderManager()->SetCompileArgs("unchanged");
    {
      Race r(IniKeys{{"renderer.shadowmapping.enable", c.shadowMapping}}, true, c.editor);
      EXPECT_EQ(zqGetBuild(), c.build);
      EXPECT_EQ(zqGetGPUShaderManager()->GetBuild(), c.build);
      EXPECT_STREQ(zqGetGPUShaderManager()->GetCompileArgs().cstr(), c.args) << c.shadowMapping;
      if (c.build == ZQBuild::Simulator) {
        MessageCapture messages;
        // In the simulator's build a shader load returns 0 and reports it, instead of trying to
        // compile.
        EXPECT_EQ(zqGetGPUShaderManager()->LoadFragmentShader("shadow.frag"), 0);
        EXPECT_TRUE(messages.Contains("called in non-Cg version"));
      }
    }
  }
  // The shader manager and the build are global and would carry the last case's simulator build
  // into later tests.
  zqDestroyGPUShaderManager();
  zqSetBuild(ZQBuild::Editor);
}

TEST(RManager, DevSettingSwitchesTheModelCacheOff) {
  { Race r(IniKeys{}); }
  // Asked after the Race has gone: the switch lives in the global geode manager, not in the race
  // manager that read the setting.
  EXPECT_TRUE(zqGetGeodeManager()->IsCaching());
  { Race r(IniKeys{{"dev.cache_geodes", "0"}}); }
  EXPECT_FALSE(zqGetGeodeManager()->IsCaching());
}

// Indices 0 to 2 are the time limits, which a slave forces to 0; the distance at index 4 stays at
// 40. A message comes only for a value that was really changed, so the limit already at 0 gives
// none.
TEST(RManager, MultiviewSlaveHasNoAssistTimeLimits) {
  MultiviewSlave slave;
  MessageCapture cap;
  Race r(IniKeys{{"assist.time_allowed_offroad", "5"},
                 {"assist.time_allowed_nowheel", "6"},
                 {"assist.time_allowed_novelocity", "0"},
                 {"assist.distance_allowed_reset", "40"}});
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(r.m->GetAssistLimit(i), 0) << i;
  EXPECT_EQ(r.m->GetAssistLimit(4), 40);
  EXPECT_TRUE(
      cap.Contains("assist.time_allowed_offroad is not 0 but we're multiview; setting to 0"));
  EXPECT_TRUE(
      cap.Contains("assist.time_allowed_nowheel is not 0 but we're multiview; setting to 0"));
  EXPECT_FALSE(cap.Contains("assist.time_allowed_novelocity is not 0"));
}

TEST(RManager, FastStartBuildsOneDriverProfile) {
  Race fast(IniKeys{{"dev.fast_start", "1"}});
  EXPECT_NE(fast.m->GetDriverProfile(0), nullptr);
  EXPECT_STREQ(fast.m->GetDriverProfile(0)->GetName().cstr(), "default");
  // Loaded without a track: the profile's file stays open for the race's track.
  EXPECT_TRUE(fast.m->GetDriverProfile(0)->IsIniOpen());
  for (int i = 1; i < RManager::kMaxDriverProfiles; i++)
    EXPECT_EQ(fast.m->GetDriverProfile(i), nullptr) << i;
  fast.m.reset();  // skips the empty slots

  // Possible only because the first manager was reset above; otherwise this one would be refused
  // and have no profiles to look at.
  Race full(IniKeys{});
  for (int i = 0; i < RManager::kMaxDriverProfiles; i++)
    EXPECT_NE(full.m->GetDriverProfile(i), nullptr) << i;
}

TEST(RManager, CreateReadsTimingAndCarLimits) {
  MessageCapture cap;
  Race r(IniKeys{{"timing.integration_time", "2"},
                 {"timing.realtime_scale", "0.5"},
                 {"timing.slomo", "3"},
                 {"dbg_car.max_camber", "57.29578"},
                 {"dbg_car.max_force", "8000"},
                 {"resolution.aspect", "0"}});
  // The step length is fixed: asking for 2 ms per step is answered with a message.
  EXPECT_TRUE(cap.Contains("can only use 1 ms/step"));
  EXPECT_FLOAT_EQ(r.time()->GetRealTimeScale(), 0.5f);
  EXPECT_EQ(r.m->GetSlomo(), 3);
  // The ini gives degrees and the manager keeps radians: 57.29578 degrees is 1 radian.
  EXPECT_NEAR(r.m->GetMaxCamber(), 1.0f, 1e-6);
  EXPECT_FLOAT_EQ(r.m->GetMaxForce(), 8000.0f);
  EXPECT_FLOAT_EQ(r.m->GetPixelAspect(), 1.0f);
  EXPECT_TRUE(cap.Contains("resolution.aspect (pixel aspect ratio) is too small; using 1"));
}

// Simulate() returns the simulation time reached, not the number of steps of that call, so the
// second call gives 40. The lag goes 80, then 80 + 30 - 20 = 90. With frames of 5 ms each call may
// gain 15 ms net, so the 90 ms are gone after 6 of the 30 frames and the rest just keep level.
TEST(RManager, FrameCatchUpIsCappedPerFrame) {
  Race r(IniKeys{{"limits.max_sim_time_per_frame", "20"}});
  r.sw->Advance(100);
  EXPECT_EQ(r.m->Simulate(), 20);
  EXPECT_EQ(r.Steps(), 20);
  EXPECT_EQ(r.time()->GetRealTime() - r.time()->GetSimTime(), 80);
  // A frame every 30 ms still gains only 20 ms; the lag grows.
  r.sw->Advance(30);
  EXPECT_EQ(r.m->Simulate(), 40);
  EXPECT_EQ(r.time()->GetRealTime() - r.time()->GetSimTime(), 90);
  // Frames every 5 ms let it catch up.
  for (int i = 0; i < 30; i++) {
    r.sw->Advance(5);
    r.m->Simulate();
  }
  EXPECT_EQ(r.time()->GetSimTime(), r.time()->GetRealTime());
}

// The cap is in real milliseconds and is scaled too: 20 * 0.5 = 10 steps, although the 100 ms that
// passed are worth 50 ms of simulation.
TEST(RManager, HalfScaleCapsAtTenMilliseconds) {
  Race r(IniKeys{{"limits.max_sim_time_per_frame", "20"}});
  r.time()->SetRealTimeScale(0.5f);
  r.sw->Advance(100);
  EXPECT_EQ(r.m->Simulate(), 10);
  EXPECT_EQ(r.Steps(), 10);
}

// In this mode neither the lag nor the cap sets the number of steps: 100 ms behind with a cap of
// 20 would otherwise give 20.
TEST(RManager, DrawEveryStepRunsExactlyOneStep) {
  Race r(IniKeys{{"limits.max_sim_time_per_frame", "20"}, {"timing.draw_every_step", "1"}});
  r.sw->Advance(100);
  EXPECT_EQ(r.m->Simulate(), 1);
  // Ahead of real time: still one step.
  r.sw->Reset();
  r.sw->Start();
  EXPECT_EQ(r.m->Simulate(), 2);
  EXPECT_EQ(r.Steps(), 2);
}

// Without limits.max_sim_time_per_frame the cap is 0 and a frame runs no steps, however far the
// clock is ahead. Tests that want steps from Simulate() or Update() therefore set the key.
TEST(RManager, ZeroCapNeverAdvancesAndNeverHangs) {
  Race r(IniKeys{});
  r.sw->Advance(500);
  for (int i = 0; i < 3; i++)
    r.m->Update();
  EXPECT_EQ(r.time()->GetSimTime(), 0);
  EXPECT_EQ(r.Steps(), 0);
}

TEST(RManager, PausedClockRunsNoSteps) {
  Race r(IniKeys{{"limits.max_sim_time_per_frame", "20"}});
  OutputCounter* device = AddOutputCounter(r.m.get());
  r.time()->Stop();
  // Time put on the stopwatch while the clock is stopped. It counts once the clock is started
  // again, and being 50 ms it is then cut to the cap of 20.
  r.sw->AdjustMilliSeconds(50);
  r.m->Update();
  EXPECT_EQ(r.Steps(), 0);
  // No step has run, so this output came from Update() itself: devices are still served during a
  // pause.
  EXPECT_EQ(device->outputs, 1);
  r.time()->Start();
  r.m->Update();
  EXPECT_EQ(r.Steps(), 20);
}

// The asynchronous setting is on but no thread has been started, so Simulate() has to run the 15
// steps itself; waiting for the thread would never end.
TEST(RManager, AsyncModeWithoutARunningThreadDoesNotWait) {
  Race r(IniKeys{{"limits.max_sim_time_per_frame", "20"}, {"physics.async", "1"}});
  ASSERT_TRUE(r.m->GetSimThread()->IsAsync());
  r.sw->Advance(15);
  EXPECT_EQ(r.m->Simulate(), 15);
}

// Here the slave role comes from the main ini and not from the hook.
TEST(RManager, AsyncIsRefusedOnAMultiviewSlave) {
  MessageCapture cap;
  Race r(IniKeys{{"physics.async", "1"}, {"multiview.slave", "1"}});
  EXPECT_FALSE(r.m->GetSimThread()->IsAsync());
  EXPECT_TRUE(cap.Contains(
      "physics.async is set to 1, but this should be 0 for multiview slaves. Forcing to 0."));
}

// The flags mark longer intervals and are worked out from the time before the clock advances,
// which is why the time afterwards is t + 1. A longer interval brings the shorter ones with it:
// 128 is also a multiple of 16 and gives 0x3. For 2048 + 128 = 2176 the remainder to 1024 is 128,
// so bit 0x4 stays off.
TEST(RManager, StepFlagsFollowSimulationTime) {
  struct Case {
    int t;
    int flags;
  } cases[] = {{0, 0x7}, {16, 0x1}, {128, 0x3}, {1024, 0x7}, {1, 0}, {17, 0}, {2048 + 128, 0x3}};
  for (const Case& c : cases) {
    Race r(IniKeys{});
    r.time()->AddSimTime(c.t);
    r.m->GetSimThread()->Step();
    EXPECT_EQ(r.m->GetStepFlags(), c.flags) << c.t;
    EXPECT_EQ(r.time()->GetSimTime(), c.t + 1);
  }
}

TEST(RManager, StepRunsInTheFixedOrder) {
  Race r(IniKeys{});
  Log& log = r.log;
  r.m->SetBuildLog(&log);
  r.m->GetSimThread()->Step();  // t = 0: every 128 ms group too
  r.m->GetSimThread()->Step();
  // The clock comes last, so all parts of a step see the same time. The second step, at t = 1,
  // differs only in "scripts0", which belongs to the slower group.
  Log want = {"graphs",    "controls", "tireAnalysis", "cars",     "worldScene", "thunder",
              "effectsAI", "dataLog",  "scripts0",     "scripts2", "clock",
              "graphs",    "controls", "tireAnalysis", "cars",     "worldScene", "thunder",
              "effectsAI", "dataLog",  "scripts2",     "clock"};
  EXPECT_EQ(log, want);
}

// A slave still moves cars, scene and scripts, but its step also leaves out the graphs, as the log
// shows.
TEST(RManager, MultiviewSlaveStepHasNoControlsTyresOrDataLog) {
  MultiviewSlave slave;
  Race r(IniKeys{{"limits.max_sim_time_per_frame", "20"}});
  ASSERT_TRUE(r.m->IsMultiviewSlave());
  OutputCounter* device = AddOutputCounter(r.m.get());
  Log& log = r.log;
  r.m->SetBuildLog(&log);
  r.m->GetSimThread()->Step();
  EXPECT_EQ(log, (Log{"cars", "worldScene", "thunder", "effectsAI", "scripts0", "scripts2", "clock"}));
  r.sw->Advance(10);
  r.m->Simulate();
  // Ten and not eleven: the direct Step() above already took the simulation to 1 ms, so Simulate()
  // runs only the 9 steps needed to reach 10.
  EXPECT_EQ(r.Steps(), 10);
  EXPECT_EQ(device->outputs, 0);
  EXPECT_EQ(r.m->GetTireAnalysis()->GetStepCount(), 0);
  EXPECT_EQ(r.m->GetDataLog()->GetStepCount(), 0);
}

TEST(RManager, MasterStepDoesControlsTyresAndDataLog) {
  Race r(IniKeys{{"limits.max_sim_time_per_frame", "20"}});
  OutputCounter* device = AddOutputCounter(r.m.get());
  r.sw->Advance(10);
  r.m->Simulate();
  // Every step offers the output; the device, due every 10 ms, takes it once in these 10.
  EXPECT_EQ(device->outputs, 1);
  EXPECT_EQ(r.m->GetTireAnalysis()->GetStepCount(), 10);
  EXPECT_EQ(r.m->GetDataLog()->GetStepCount(), 10);
}

// Sampling walks the graphs from 0 and stops at the first one without a source. Graph 2 has a
// source but sits behind the empty graph 1, so it is never reached; graphs must be filled without
// gaps.
TEST(RManager, GraphsSampleUpToTheFirstWithoutAChannel) {
  Race r(IniKeys{{"limits.max_sim_time_per_frame", "20"}});
  const int value = 3;
  r.m->GetGraph(0)->SetIntSource(&value, "v", "-", 1);
  r.m->GetGraph(0)->SetFlags(0);
  r.m->GetGraph(2)->SetIntSource(&value, "v", "-", 1);
  r.sw->Advance(5);
  r.m->Simulate();
  EXPECT_EQ(r.m->GetGraph(0)->GetSampleCount(), 1);  // per frame, not per step
  EXPECT_EQ(r.m->GetGraph(2)->GetSampleCount(), 0);  // graph 1 has no source
  // A graph in step mode (the manager's default) takes one sample per step.
  r.m->GetGraph(0)->Detach();
  r.m->GetGraph(0)->SetIntSource(&value, "v", "-", 1);
  r.m->GetGraph(0)->SetFlags(RGraph::STEP);
  r.sw->Advance(5);
  r.m->Simulate();
  // Five, not six: attaching the source again after Detach() starts the count anew.
  EXPECT_EQ(r.m->GetGraph(0)->GetSampleCount(), 5);
}

// The next trace time starts at one interval. At 50 ms nothing is due; at 150 ms the trace runs
// and the next time becomes 100 + 100 = 200, counted from the due time and not from the 150 at
// which it ran.
TEST(RManager, StabilityTraceFollowsItsInterval) {
  Race r(IniKeys{{"stability.trace_interval", "100"}});
  EXPECT_EQ(r.m->GetNextTraceTime(), 100);
  r.time()->AddSimTime(50);
  r.m->TraceStability();
  EXPECT_EQ(r.m->GetNextTraceTime(), 100);
  r.time()->AddSimTime(100);
  r.m->TraceStability();
  EXPECT_EQ(r.m->GetNextTraceTime(), 200);

  // Without an interval tracing is off, and the next time stays 0 however late it is.
  Race off(IniKeys{});
  off.time()->AddSimTime(5000);
  off.m->TraceStability();
  EXPECT_EQ(off.m->GetNextTraceTime(), 0);
}

// The left and right roles have the same two factors swapped, and only the left one is mirrored;
// the centre has 1 for both and so no slant.
TEST(RManager, RainNodePerspectiveOnMultiviewSlaves) {
  struct Case {
    const char* role;
    float a, b;
    int flags;
  } cases[] = {{"r", 0.6f, 0.8f, 0}, {"l", 0.8f, 0.6f, 1}, {"c", 1.0f, 1.0f, 0}};
  MultiviewSlave slave;
  for (const Case& c : cases) {
    Race r(IniKeys{{"machine.role", c.role}});
    EXPECT_FLOAT_EQ(r.m->GetRainNode()->GetTopFactor(), c.a) << c.role;
    EXPECT_FLOAT_EQ(r.m->GetRainNode()->GetBottomFactor(), c.b) << c.role;
    EXPECT_EQ(r.m->GetRainNode()->mirrored, c.flags) << c.role;
  }
}

// A node on the update list that counts its steps.
struct StepCounter : WorldNode {
  // Adds UPDATE to the flags the base class has set, rather than replacing them.
  explicit StepCounter(WorldScene* s) : WorldNode(s, "stepcounter", "counter") {
    SetFlags(GetFlags() | UPDATE);
  }
  const char* GetClassName() const override { return "counter"; }
  int Update(float dt) override {
    steps++;
    lastDt = dt;
    return 0;
  }
  int steps = 0;
  float lastDt = 0.0f;
};

TEST(RManager, RendererSceneGetsItsNodesAndHeatVariable) {
  Race r(IniKeys{{"fx.fade_alpha_scale", "0.5"}, {"renderer.desired_fps", "0"}});
  WorldScene* ws = r.m->GetWorldScene();
  ASSERT_NE(ws, nullptr);
  for (const char* name : {"dials3D", "skidmark", "rain", "fgr"})
    EXPECT_NE(ws->FindNode(name), nullptr) << name;
  EXPECT_EQ(r.m->GetHeatVar(), 0);
  EXPECT_STREQ(ws->GetVarName(0), "heat");
  EXPECT_EQ(ws->GetFlags() & WorldScene::LOD, 0);  // lod.enable 0
  EXPECT_EQ(ws->GetVarType(0), WorldScene::VAR_FLOAT);
  EXPECT_EQ(ws->GetDetailController().GetDesiredFPS(), 1);  // 0 counts as 1
  EXPECT_FLOAT_EQ(r.m->GetForegroundNode()->GetAlphaScale(), 0.5f);
  // The simulation step updates the scene's nodes.
  StepCounter counter(ws);
  ws->AddNode(&counter, nullptr);
  r.m->GetSimThread()->Step();
  EXPECT_EQ(counter.steps, 1);
  // A step passes its length in seconds, so 1 ms arrives as 0.001.
  EXPECT_FLOAT_EQ(counter.lastDt, 0.001f);
}

// A frame changes at most one extreme. The minimum is looked at first, so the opening 60 sets it
// and leaves the maximum at 0, as does 55. Only 58, which is above the minimum, becomes a maximum.
// After ResetFPS() the same happens again: 50 is the minimum and the maximum is 0.
TEST(RManager, FrameRateExtremes) {
  Race r(IniKeys{});
  struct Frame {
    float fps, minFPS, maxFPS;
  } frames[] = {{60, 60, 0}, {55, 55, 0}, {58, 55, 58}, {70, 55, 70}, {65, 55, 70}, {40, 40, 70}};
  for (const Frame& f : frames) {
    r.m->RecordFrameRate(f.fps);
    EXPECT_FLOAT_EQ(r.m->GetMinFPS(), f.minFPS) << f.fps;
    EXPECT_FLOAT_EQ(r.m->GetMaxFPS(), f.maxFPS) << f.fps;
  }
  r.m->ResetFPS();
  r.m->RecordFrameRate(50);
  EXPECT_FLOAT_EQ(r.m->GetMinFPS(), 50);
  EXPECT_FLOAT_EQ(r.m->GetMaxFPS(), 0);
}

// The timer is given no clock, so it needs a live manager. It measures a difference, so the 5000
// ms before Start() don't count, nor do the 100 ms after Stop().
TEST(RManager, SimTimerMeasuresSimulationTime) {
  Race r(IniKeys{});
  r.time()->AddSimTime(5000);
  RSimTimer t;
  t.Start();
  r.time()->AddSimTime(250);
  EXPECT_EQ(t.GetElapsed(), 250);
  t.Stop();
  r.time()->AddSimTime(100);
  EXPECT_EQ(t.GetElapsed(), 250);
}

// Works without Race, because it needs the file's text from before any manager has opened it. Each
// manager has its own block, so that it is destroyed, and has done any writing, before the file is
// read again.
TEST(RManager, MainIniIsWrittenBackOnlyWhenChanged) {
  TempDir dir;
  WriteIni("tovik.ini", {{"race.track", "oval"}, {"resolution.width", "800"}});
  std::string before;
  {
    std::ifstream in("tovik.ini");
    before.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  {
    RManager m(0);
    m.Create();
  }
  {
    std::ifstream in("tovik.ini");
    std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Compares the text and not the keys, so a rewrite with the same values in another layout
    // would fail too.
    EXPECT_EQ(after, before);
  }
  {
    RManager m(0);
    m.GetMainIni()->SetString("race.track", "hill");
    // The order matters: if the file were read before the change was written, "hill" would be lost
    // and "oval" would come back.
    m.ReloadSettings();  // the change is written and read again
    EXPECT_STREQ(m.GetMainIni()->GetStringStatic("race.track", ""), "hill");
    EXPECT_EQ(m.GetMainIni()->GetInt("resolution.width", 0), 800);
  }
  // Opens the file afresh, to show that the change reached the disk and not just the manager's
  // copy.
  QInfo check("tovik.ini");
  EXPECT_STREQ(check.GetStringStatic("race.track", ""), "hill");
  EXPECT_EQ(check.GetInt("resolution.width", 0), 800);
}

// A slave keeps its network across a reload; the network must then read the new main ini,
// not the one the reload deleted.
TEST(RManager, SlaveNetworkReadsTheReloadedIni) {
  Race r(IniKeys{{"autojoin.slave", "1"}});
  RNetwork* network = r.m->GetNetwork();
  ASSERT_NE(network, nullptr);
  EXPECT_FALSE(network->IsEnabled());
  // Replaces the file behind the running manager. Its own copy has no changes, so the reload does
  // not write that copy over this new text.
  WriteIni("tovik.ini", {{"autojoin.slave", "1"}, {"multiplayer.enable", "1"}});
  r.m->ReloadSettings();
  // The same object as before, so what follows tests a network that lived through the reload and
  // not a new one.
  ASSERT_EQ(r.m->GetNetwork(), network);
  // The network takes up the new setting in this call, through the ini it has been given by now.
  r.m->ReloadRaceSettings();
  EXPECT_TRUE(network->IsEnabled());
}

TEST(RManager, OpenInisRefusesASecondOpen) {
  MessageCapture cap;
  // The constructor has already opened the inis, so even a manager that was never created refuses
  // to open them again.
  Race r(IniKeys{}, false);
  EXPECT_FALSE(r.m->OpenInis());
  EXPECT_TRUE(cap.Contains("RManager:OpenInis(); info is already open; call CloseInis() first"));
}

// Looks for part of a line, so whatever the console puts around the text does not matter.
bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

TEST(RManager, CreateLoadsThePhysicalMaterials) {
  Race none(IniKeys{});
  EXPECT_EQ(none.m->GetMaterials()->GetMaterialCount(), 1);  // "default" alone
  // Makes room for the second manager; two can't be active together.
  none.m.reset();

  Race r(IniKeys{}, false);
  std::filesystem::create_directories("data/physics");
  TempDir::WriteFile("data/physics/materials.ini",
                     "materials\n{\n  asphalt=1\n  grass=1\n}\n"
                     "pair_asphalt&grass\n{\n  kinetic_friction=0.25\n}\n");
  ASSERT_TRUE(r.m->Create());
  RPhysMatMgr* mats = r.m->GetMaterials();
  ASSERT_NE(mats, nullptr);
  EXPECT_EQ(mats->GetMaterialCount(), 3);
  // Each unordered pair counts once, and a material also pairs with itself: 3 * 4 / 2 = 6 for
  // default, asphalt and grass.
  EXPECT_EQ(mats->GetPairCount(), 6);
  // Asked for in the opposite order to the ini's asphalt&grass, to show that the order of the two
  // does not matter.
  const RPhysMatPair* pair =
      mats->GetPair(mats->GetMaterialID("grass"), mats->GetMaterialID("asphalt"));
  ASSERT_NE(pair, nullptr);
  EXPECT_FLOAT_EQ(pair->kineticFriction, 0.25f);
}

TEST(RManager, SceneReachesSettingsAndConsoleThroughTheManager) {
  Race r(IniKeys{{"camera.focus_front_car", "1"}, {"fx.interval", "50"}});
  RScene* scene = r.m->GetScene();
  ASSERT_NE(r.m->GetSceneHost(), nullptr);
  EXPECT_EQ(scene->GetHost(), r.m->GetSceneHost());
  EXPECT_NE(scene->GetFlags() & RScene::FOCUS_FRONT_CAR, 0u);
  r.m->GetSimThread()->Step();
  // The step ran at t = 0, so the next effect is due one fx.interval later, at 50.
  EXPECT_EQ(scene->GetNextFxTime(), 50);
  scene->SafetyBad();
  EXPECT_TRUE(AnyLineHas(r.m->GetConsole()->GetLines(), "RScene:Safety bad."));
}

TEST(RManager, WithoutAGLContextTheGraphicsAreLeftOut) {
  MessageCapture cap;
  Race r(IniKeys{{"envmap.enable", "1"}, {"mirrors.texture.enable", "1"}}, false);
  // The fonts are there: loading them would upload their textures.
  std::filesystem::create_directories("data");
  std::filesystem::copy(std::filesystem::path(TOVIK_SOURCE_DIR) / "data/fonts", "data/fonts",
                        std::filesystem::copy_options::recursive);
  EXPECT_TRUE(r.m->Create());
  EXPECT_TRUE(cap.Contains(
      "RManager:Create(); no OpenGL context; fonts, textures and render targets left out"));
  EXPECT_EQ(r.m->GetTexFont(), nullptr);
  EXPECT_EQ(r.m->GetFontLarge(), nullptr);
  EXPECT_EQ(r.m->GetEnvMapTexture(), nullptr);
  EXPECT_EQ(r.m->GetMirrorTexture(), nullptr);
  EXPECT_EQ(r.m->GetRainTexture(), 0);
  EXPECT_EQ(r.m->GetReplayButtons(), nullptr);
  // The settings of those steps are still read.
  EXPECT_TRUE(r.m->IsFlagSet(RManager::TEXTURE_MIRROR));
}

TEST(RManager, GraphicsGlobalForgetsTheManagersObjects) {
  Race r(IniKeys{});
  // Fetched before the manager goes and used again after it, since this object outlives the
  // manager.
  DGlobal* zq = zqGetDGlobal();
  ASSERT_NE(zq->GetRenderer(), nullptr);
  // The cast picks the base part of the renderer, which is the type the global keeps, so the two
  // addresses can be compared.
  EXPECT_EQ(zq->GetRenderer(),
            static_cast<DEnvironmentSource*>(r.m->GetWorldScene()->GetRenderer()));
  r.m.reset();
  // The global only borrows these pointers. If the manager left them set when it is destroyed,
  // they would point at freed objects.
  EXPECT_EQ(zq->GetRenderer(), nullptr);
  EXPECT_EQ(zq->environmentMap, nullptr);
  EXPECT_EQ(zq->liveEnvironmentMap, nullptr);
}

}  // namespace
