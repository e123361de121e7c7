// The race manager with a GL context: the fonts, textures and render targets of its create
// step, and a race run through its frame with the demo car on the demo track. SDL makes the
// context offscreen, without a display.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qrect.h"
#include "physics/pnewtonworld.h"
#include "sim/race/rmanager.h"
#include "sim/race/rscene.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "sim/track/rtrackground.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rgearbox.h"
#include "support/gridplace.h"
#include "support/racefixture.h"
#include "testsupport/appwindow.h"
#include "testsupport/tempdir.h"
#include "world/worldframetime.h"
#include "world/worldgeodenode.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/camera/dcamera.h"
#include "zq/texture/dcubemap.h"
#include "zq/texture/dfbocubemap.h"
#include "zq/texture/dfbotexture.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexfont.h"
#include "zq/texture/dtexture.h"

namespace {

namespace fs = std::filesystem;
using Log = std::vector<std::string>;

// Matches a whole entry, so "mirrorFBO" is not found through "mirrorFBOTexture"; AnyLineHas below
// looks for part of a line instead.
bool Has(const Log& log, const std::string& name) {
  return std::find(log.begin(), log.end(), name) != log.end();
}

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// Owns an offscreen GL context and a manager built inside a temporary folder. A test copies the
// data it needs, calls Make, sets options if it has any, and then calls Create itself, so that
// missing data and failed targets can be tested too.
class ManagerGL : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(tsOpenShellContext(&app, "managertest", 64, 64), nullptr); }
  void TearDown() override {
    // The manager goes before the app: it frees textures and render targets, which needs the GL
    // context to be there still.
    m.reset();
    delete app;
  }

  // Copies folders of our data (fonts, cars, tracks) and the test images into the race folder.
  static void CopyData(std::initializer_list<const char*> folders) {
    for (const char* f : folders) {
      fs::create_directories(fs::path("data") / f);
      // Without overwrite_existing, copying over a file that is already there is an error.
      fs::copy(fs::path(TOVIK_SOURCE_DIR) / "data" / f, fs::path("data") / f,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
  }
  static void CopyImages() {
    fs::create_directories("data/images");
    fs::copy(fs::path(TOVIK_TEST_DATA) / "images", "data/images",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }

  void Make(const IniKeys& keys) {
    // The ini is written before the manager exists, and the log is attached before Create, so that
    // the log records the build steps from the first one.
    WriteIni("tovik.ini", keys);
    m = std::make_unique<RManager>(0);
    m->SetBuildLog(&log);
  }

  TempDir dir;
  QApp* app = nullptr;
  Log log;  // outlives the manager, which logs its destruction
  std::unique_ptr<RManager> m;
};

TEST_F(ManagerGL, FontsAreLoadedAndScaled) {
  CopyData({"fonts"});
  MessageCapture cap;
  Make({});
  ASSERT_TRUE(m->Create());
  ASSERT_NE(m->GetTexFont(), nullptr);
  EXPECT_TRUE(m->GetTexFont()->IsLoaded());
  // The expected scale goes through the same tv functions as the manager's, so the check does not
  // depend on the window size.
  EXPECT_FLOAT_EQ(m->GetTexFont()->GetScaleX(), tvScaleSizeX(1.0f));
  EXPECT_FLOAT_EQ(m->GetTexFont()->GetScaleY(), tvScaleY(1.0f));
  struct Case {
    QFont* font;
    // Sizes before the scaling to the screen.
    float sx, sy;
  } cases[] = {{m->GetFontLarge(), 1.2f, 1.5f},
               {m->GetFontSmall(), 0.6f, 0.7f},
               {m->GetFontDefault(), 0.6f, 0.7f}};
  for (const Case& c : cases) {
    ASSERT_NE(c.font, nullptr);
    ASSERT_TRUE(c.font->IsTexFont());
    EXPECT_FLOAT_EQ(c.font->GetScaleX(), tvScaleSizeX(c.sx));
    EXPECT_FLOAT_EQ(c.font->GetScaleY(), tvScaleY(c.sy));
  }
  EXPECT_FALSE(AnyLineHas(cap.Lines(), "DTexFont"));
  // The fonts come first, before the locale; they go after the profile.
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(Log(log.begin(), log.begin() + 5),
            (Log{"texFont", "fontLarge", "fontSmall", "fontDefault", "language"}));
  // Emptied so that what follows holds only the steps of the destruction.
  log.clear();
  m.reset();
  auto at = std::find(log.begin(), log.end(), "profile");
  ASSERT_NE(at, log.end());
  // The fonts are released in the order they were made, not in reverse.
  EXPECT_EQ(Log(at, at + 6),
            (Log{"profile", "texFont", "fontLarge", "fontSmall", "fontDefault", "dspCounter"}));
}

TEST_F(ManagerGL, MissingFontsAndImagesAreReportedByTheirLoaders) {
  MessageCapture cap;
  Make(
      {{"envmap.enable", "1"}, {"envmap.default_texture", "nosuch.tga"}, {"textures.enable", "1"}});
  // No data was copied, so fonts and images fail to load, and Create must succeed all the same.
  EXPECT_TRUE(m->Create());
  EXPECT_TRUE(cap.Contains("DTexFont:Load(data/fonts/din14) failed"));
  EXPECT_TRUE(cap.Contains("DTexFont:Load(data/fonts/arial24) failed"));
  EXPECT_TRUE(AnyLineHas(cap.Lines(), "rain01.tga"));
  EXPECT_TRUE(AnyLineHas(cap.Lines(), "repbuts.tga"));
  EXPECT_TRUE(
      cap.Contains("RMGR: Env mapping is enabled, but no valid image (nosuch.tga) was given"));
  // An unloaded font is not scaled, which would only warn again.
  EXPECT_FALSE(AnyLineHas(cap.Lines(), "only useful for texture fonts"));
  EXPECT_FALSE(m->GetTexFont()->IsLoaded());
  EXPECT_FALSE(m->GetFontLarge()->IsTexFont());
  // The environment map has no stub: without a valid image it stays null, unlike the rain and
  // button textures below.
  EXPECT_EQ(m->GetEnvMapTexture(), nullptr);
  // The images that are missing still get their stub textures.
  EXPECT_NE(m->GetRainTexture(), 0);
  EXPECT_NE(m->GetReplayButtons(), nullptr);
  EXPECT_TRUE(Has(log, "rainTexture"));
  EXPECT_TRUE(Has(log, "replayButtons"));
}

TEST_F(ManagerGL, EnvironmentImageAndCubeMaps) {
  CopyImages();
  Make({{"envmap.enable", "1"}, {"envmap.default_texture", "env.tga"}});
  ASSERT_TRUE(m->Create());
  DTexture* env = m->GetEnvMapTexture();
  ASSERT_NE(env, nullptr);
  EXPECT_NE(env->GetGLName(), 0u);
  DGlobal* zq = zqGetDGlobal();
  // The global holds the manager's own texture and not a copy, which is why it has to be cleared
  // when the manager goes.
  EXPECT_EQ(zq->environmentMap, env);
  WorldRenderer* renderer = m->GetWorldScene()->GetRenderer();
  // The cast turns the renderer into the base pointer that the global stores, so both sides have
  // the same type.
  EXPECT_EQ(zq->GetRenderer(), static_cast<DEnvironmentSource*>(renderer));
  EXPECT_TRUE(renderer->IsCubeMapReady(WorldRenderer::TRACK_CUBEMAP));
  EXPECT_FALSE(renderer->IsCubeMapReady(WorldRenderer::SUN_CUBEMAP));  // no sun images
  EXPECT_NE(renderer->GetNormalizeCubeMap(), nullptr);
  EXPECT_STREQ(renderer->GetShaderPath(), "data/renderer/shaders");
  EXPECT_STREQ(renderer->GetFullscreenShaderPath(), "data/renderer/fullscreen_shaders_hdr");
  m.reset();
  // A pointer left in the global would refer to a deleted texture, and the next manager in this
  // process would meet it.
  EXPECT_EQ(zq->environmentMap, nullptr);
  EXPECT_EQ(zq->GetRenderer(), nullptr);
}

TEST_F(ManagerGL, MirrorRenderTargetBecomesTheMirrorTexture) {
  MessageCapture cap;
  Make({{"mirrors.texture.enable", "1"},
        {"mirrors.texture.fbo", "1"},
        {"mirrors.texture.wid", "64"},
        {"mirrors.texture.hgt", "32"}});
  ASSERT_TRUE(m->Create());
  DFBOTexture* target = m->GetMirrorFBO();
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->IsCreated());
  DTexture* mirror = m->GetMirrorTexture();
  ASSERT_NE(mirror, nullptr);
  // The mirror texture shares the GL name of the target's colour buffer, so what is drawn into the
  // target is in the texture without a copy.
  EXPECT_EQ(mirror->GetGLName(), target->GetColorTexture(0));
  EXPECT_EQ(mirror->GetWidth(), 64);
  EXPECT_EQ(mirror->GetHeight(), 32);
  EXPECT_EQ(m->GetWorldScene()->GetRenderer()->GetMirrorTexture(), mirror);
  EXPECT_FALSE(Has(log, "mirrorTexture"));
  cap.Clear();
  log.clear();
  m.reset();
  auto at = std::find(log.begin(), log.end(), "worldScene");
  ASSERT_NE(at, log.end());
  // The scene goes first because its renderer refers to the mirror texture; the texture goes
  // before the target whose colour buffer it names.
  EXPECT_EQ(Log(at, at + 3), (Log{"worldScene", "mirrorFBOTexture", "mirrorFBO"}));
  // The streamed front() is evaluated only when the check fails, so it is not called on an empty
  // list.
  EXPECT_TRUE(cap.Lines().empty()) << cap.Lines().front();
}

TEST_F(ManagerGL, MirrorFallsBackToTheBitmapTexture) {
  struct Case {
    const char* name;
    IniKeys keys;
    // Expected texture size. 20000 lies between 16384 and 32768 and is rounded up to the power of
    // two, 32768; a height of 0 gives 128, the same as with no size set.
    int width, height;
    bool warning;
  } cases[] = {
      {"no target asked", {{"mirrors.texture.enable", "1"}}, 128, 128, false},
      // Wider than any render target the driver can make.
      {"target fails",
       {{"mirrors.texture.enable", "1"},
        {"mirrors.texture.fbo", "1"},
        {"mirrors.texture.wid", "20000"},
        {"mirrors.texture.hgt", "0"}},
       32768,
       128,
       true},
  };
  for (const Case& c : cases) {
    MessageCapture cap;
    // The cases share the fixture's log, so an entry from the case before would satisfy the check
    // for "mirrorTexture".
    log.clear();
    Make(c.keys);
    ASSERT_TRUE(m->Create());
    // Compares both ways: the warning must appear when the target fails and must be absent when
    // none was asked for.
    EXPECT_EQ(cap.Contains("mirrors.texture.fbo=1 but mirror FBO could not be created; using "
                           "normal framebuffer (slower)"),
              c.warning)
        << c.name;
    EXPECT_EQ(m->GetMirrorFBO(), nullptr) << c.name;
    DTexture* mirror = m->GetMirrorTexture();
    ASSERT_NE(mirror, nullptr) << c.name;
    EXPECT_EQ(mirror->GetWidth(), c.width) << c.name;
    EXPECT_EQ(mirror->GetHeight(), c.height) << c.name;
    EXPECT_EQ(mirror->GetInternalFormat(), GL_RGB) << c.name;
    EXPECT_FALSE(mirror->IsMipmapped()) << c.name;
    EXPECT_EQ(mirror->GetMinFilter(), GL_LINEAR) << c.name;
    EXPECT_EQ(m->GetWorldScene()->GetRenderer()->GetMirrorTexture(), mirror) << c.name;
    EXPECT_TRUE(Has(log, "mirrorTexture")) << c.name;
    // From here on only messages from the destruction are captured.
    cap.Clear();
    m.reset();
    EXPECT_FALSE(AnyLineHas(cap.Lines(), "DTexture")) << c.name;
  }
}

TEST_F(ManagerGL, LiveEnvironmentMap) {
  // One row for each colour depth. 12 is not supported: it gives a warning, and the cube map is
  // still created.
  struct Case {
    int bits;
    int format;
    bool warning;
  } cases[] = {{8, GL_RGBA, false}, {16, GL_RGB16F, false}, {12, GL_RGBA, true}};
  for (const Case& c : cases) {
    MessageCapture cap;
    char ini[256];
    // Written as raw text because live_track has both a value and a nested block of its own.
    std::snprintf(ini, sizeof(ini),
                  "envmap\n{\n  live_track=1\n  {\n    fbo=1\n    size=32\n    bits=%d\n  }\n}\n",
                  c.bits);
    TempDir::WriteFile("tovik.ini", ini);
    InstallRaceImages();
    m = std::make_unique<RManager>(0);
    ASSERT_TRUE(m->Create());
    EXPECT_TRUE(m->IsFlagSet(RManager::LIVE_ENVMAP));
    DFBOCubeMap* cube = m->GetLiveEnvMap();
    ASSERT_NE(cube, nullptr) << c.bits;
    EXPECT_TRUE(cube->IsCreated()) << c.bits;
    EXPECT_EQ(cube->GetWidth(), 32);
    if (c.bits == 16) {
      EXPECT_EQ(cube->GetInternalFormat(), c.format);
    }
    EXPECT_EQ(cap.Contains("envmap.live_track.bits=12; unsupported (only 8 or 16 allowed)"),
              c.warning);
    EXPECT_EQ(zqGetDGlobal()->liveEnvironmentMap, cube->GetCubeTexture());
    m.reset();
    // The global must be empty again before the next case builds its manager.
    EXPECT_EQ(zqGetDGlobal()->liveEnvironmentMap, nullptr);
  }
}

TEST_F(ManagerGL, ShellSizeGoesToTheCameraAndTheDistorter) {
  Make({{"resolution.monitors", "2"}, {"resolution.width", "1280"}, {"resolution.height", "480"}});
  ASSERT_TRUE(m->Create());
  // The expected sizes come from the shell and not from the 1280 x 480 in the ini. With two
  // monitors side by side the distorter gets half the width and the full height.
  const int w = app->GetShell()->GetWidth(), h = app->GetShell()->GetHeight();
  EXPECT_EQ(m->GetCamera()->viewportWidth, w);
  EXPECT_EQ(m->GetCamera()->viewportHeight, h);
  WorldRenderer* renderer = m->GetWorldScene()->GetRenderer();
  EXPECT_EQ(renderer->GetDistorterWidth(), w / 2);
  EXPECT_EQ(renderer->GetDistorterHeight(), h);
}

// The car's view of the race: the manager's settings, the track as ground, the clock.
struct CarServices : RCarHost {
  // Both pointers are borrowed and start as null; GridCar fills them in before it constructs the
  // car with this host.
  const RManager* manager = nullptr;
  const RGround* ground = nullptr;
  const QInfo* GetMainIni() const override { return manager->GetMainIni(); }
  const RGround* GetGround() const override { return ground; }
  int GetSimTime() const override { return manager->GetTime()->GetSimTime(); }
};

// The demo car with the track as its ground (the test hands it to the scene).
struct GridCar {
  // The car keeps using the services and the ground, which are members here, so a GridCar must not
  // be moved and must outlive its car. It does not delete the car; after AddCar the scene is
  // responsible for it.
  GridCar(const RManager* m, RTrackVRML* t) : track(t), ground(t) {
    services.manager = m;
    services.ground = &ground;
    car = new RCar("tovik_r1", 0u, &services);
  }
  // On the track's first grid slot, just above the road; the heading.
  DVector3 Place();

  RTrackVRML* track;
  RTrackGround ground;
  CarServices services;
  RCar* car = nullptr;
};

DVector3 GridCar::Place() {
  return PlaceOnFirstGrid(car, track);
}

TEST_F(ManagerGL, ARaceThroughTheFrameStepsTheDemoCar) {
  // The frame's time record is the process's; it is put back afterwards.
  struct KeepFrameTime {
    // A copy taken on entry. The destructor writes it back through the reference, also when a
    // failed ASSERT leaves the test early.
    WorldFrameTime saved = WorldFrameTime::Get();
    ~KeepFrameTime() { WorldFrameTime::Get() = saved; }
  } keepFrameTime;
  CopyData({"cars/default", "cars/tovik_r1", "tracks/tovik_ring"});
  Make({{"limits.max_sim_time_per_frame", "20"},
        {"dbg_car.max_force", "20000"},
        {"ini.ff_damping", "1"},
        {"assist.auto_clutch", "1"},
        {"assist.auto_shift", "1"}});
  // The test drives the car itself.
  m->SetNoControllers(true);
  ASSERT_TRUE(m->Create());
  auto stopwatch = std::make_unique<ManualStopwatch>();
  // Ownership moves to the clock in the next line; this pointer stays behind to advance the time
  // by hand, which makes the step counts exact.
  ManualStopwatch* sw = stopwatch.get();
  m->GetTime()->SetStopwatch(std::move(stopwatch));
  m->GetTime()->Start();

  PNewtonWorld* world = m->GetPhysicsWorld();
  // The bounds are set before the track is loaded into the physics world.
  world->SetWorldSize(DVector3(-5000, -500, -5000), DVector3(5000, 500, 5000));
  auto track = std::make_unique<RTrackVRML>();
  track->SetName("tovik_ring");
  track->SetPhysicsWorld(world);
  ASSERT_TRUE(track->Load());
  // Declared after the track and so destroyed before it; both are gone by the time TearDown
  // destroys the manager and its physics world.
  GridCar grid(m.get(), track.get());
  RCar* car = grid.car;
  ASSERT_TRUE(car->Load());
  const DVector3 facing = grid.Place();
  RScene* scene = m->GetScene();
  ASSERT_TRUE(scene->AddCar(car));
  // Taken after the car is placed, so the distance below is measured from the grid slot.
  const DVector3 start = car->GetBody()->position;

  MessageCapture cap;
  // The driver's controls go to the car once per frame; the steps in between keep them.
  RCarControls controls;
  // Captures by reference, so a change to controls takes effect with the next frame.
  auto frame = [&](int ms) {
    car->SetControls(controls);
    sw->Advance(ms);
    m->Update();
  };
  // 1.5 s to settle on the springs, in frames of 10 ms.
  for (int i = 0; i < 150; i++)
    frame(10);
  // 150 frames x 10 ms = 1500 ms. A step is 1 ms, so the clock, the scene and the simulation
  // thread must agree on the number.
  EXPECT_EQ(m->GetTime()->GetSimTime(), 1500);
  EXPECT_EQ(scene->GetStepCount(), 1500);
  EXPECT_EQ(m->GetSimThread()->GetStepCount(), 1500);
  // Holds the shift control for a frame of one step and then releases it, so that it acts as a
  // single press.
  car->GetGearBox()->SetControlValue(RGearBox::CONTROL_SHIFT_UP, 1);
  frame(1);
  car->GetGearBox()->SetControlValue(RGearBox::CONTROL_SHIFT_UP, 0);
  controls.throttle = 0.6f;
  // A slow frame: the cap holds it to 20 steps.
  frame(100);
  // 1500 ms of settling + 1 ms for the shift + 20 ms from the capped frame = 1521. Without the cap
  // it would be 1601.
  EXPECT_EQ(m->GetTime()->GetSimTime(), 1521);
  EXPECT_EQ(WorldFrameTime::Get().timeMs, 1521);  // what the renderer reads
  // The renderer's frame time is the capped 20 ms in seconds, not the 100 ms that passed on the
  // stopwatch.
  EXPECT_FLOAT_EQ(WorldFrameTime::Get().dt, 0.020f);
  for (int i = 0; i < 300; i++)
    frame(10);
  const DVector3 now = car->GetBody()->position;
  // Stops here if the physics has diverged, since the distances below would mean nothing with a
  // NaN.
  ASSERT_TRUE(std::isfinite(now.x) && std::isfinite(now.y) && std::isfinite(now.z));
  DVector3 moved = now - start;
  // Height is left out, so settling on the springs does not count as driving.
  moved.y = 0;
  EXPECT_GT(moved.Length(), 5.0f);
  // A positive projection on the grid heading means forwards; the length alone would also accept a
  // car that rolled backwards.
  EXPECT_GT(moved.Dot(facing), 0.0f);  // forwards
  EXPECT_TRUE(cap.Lines().empty()) << cap.Lines().front();

  // The car has to leave the scene while the track, the ground and the services it uses still
  // exist; they are locals of this test, and the manager outlives them.
  scene->RemoveAllCars();
}

// The demo car on the demo track as the manager builds them, drawn through
// the world scene into an 800 x 600 offscreen window from a fixed camera
// behind the car.
class DemoRenderGL : public ManagerGL {
 protected:
  static constexpr int kWidth = 800, kHeight = 600;
  void SetUp() override {
    // Opens the larger window in place of the one from the base fixture, whose TearDown still
    // cleans up.
    ASSERT_NE(tsOpenShellContext(&app, "demorender", kWidth, kHeight), nullptr);
  }
  struct Rgb {
    int r, g, b;
  };
  static Rgb Pixel(int x, int y) {
    unsigned char p[4];
    // GL counts y from the bottom row of the window. Four bytes per pixel also suit the default
    // pack alignment of 4.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
  }
};

TEST_F(DemoRenderGL, TheDemoCarOnTheDemoTrackSeenFromBehind) {
  CopyData({"cars/default", "cars/tovik_r1", "tracks/tovik_ring"});
  Make({{"limits.max_sim_time_per_frame", "20"}, {"textures.enable", "1"}});
  m->SetNoControllers(true);
  ASSERT_TRUE(m->Create());
  WorldScene* world = m->GetWorldScene();
  ASSERT_NE(world, nullptr);
  std::unique_ptr<RTrackVRML> track = LoadTrackInto(m.get(), "tovik_ring");
  ASSERT_NE(track, nullptr);
  // The road enters the scene as its model's named meshes.
  WorldNode* road = world->FindNode("data/tracks/tovik_ring/road.dof");
  ASSERT_NE(road, nullptr);
  ASSERT_NE(road->GetFirstChild(), nullptr);
  EXPECT_STREQ(road->GetFirstChild()->GetClassName(), "geob");
  // A starts-with test: the mesh's name begins with its model's path, and whatever follows "geob"
  // is left open.
  EXPECT_EQ(std::string(road->GetFirstChild()->GetName().cstr())
                .rfind("data/tracks/tovik_ring/road.dof/geob", 0),
            0u);
  GridCar grid(m.get(), track.get());
  RCar* car = grid.car;
  ASSERT_TRUE(car->Load());
  const DVector3 facing = grid.Place();
  ASSERT_TRUE(m->GetScene()->AddCar(car));
  world->Update(0.001f);  // the car's transformation follows its body
  ASSERT_NE(world->FindNode("carTransform"), nullptr);

  const DVector3 at = car->GetBody()->position;
  DCamera* cam = world->GetCamera();
  // Eight metres behind the car along its heading and 2.5 m up, looking at a point 0.3 m above the
  // body's position.
  cam->from = at - facing * 8.0f + DVector3(0, 2.5f, 0);
  cam->target = at + DVector3(0, 0.3f, 0);
  cam->fov = 60;
  cam->viewportWidth = kWidth;
  cam->viewportHeight = kHeight;
  // The cast prevents an integer division, which would give 1 instead of 1.33 and stretch the
  // picture.
  cam->aspect = float(kWidth) / kHeight;
  glViewport(0, 0, kWidth, kHeight);
  // A blue that neither pixel check accepts: about 77, 128 and 230 is not the body's red, and its
  // channels differ too much for asphalt. A spot where nothing was drawn therefore fails.
  glClearColor(0.3f, 0.5f, 0.9f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  world->Render();
  glFinish();
  WorldRenderer::Statistics* stats = world->GetRenderer()->GetStatistics();
  EXPECT_GE(world->GetRenderBlockCount(), 2);
  EXPECT_GE(stats->drawCalls, 2);

  // The body's diffuse colour (0.75, 0.08, 0.06) at its projected centre.
  GLdouble mv[16], pr[16], wx, wy, wz;
  GLint vp[4];
  // Read after the render, so these are the matrices it left in GL. gluProject also counts y from
  // the bottom, so its result can go to Pixel as it is.
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pr);
  glGetIntegerv(GL_VIEWPORT, vp);
  ASSERT_TRUE(gluProject(at.x, at.y + 0.3, at.z, mv, pr, vp, &wx, &wy, &wz));
  ASSERT_GT(wx, 0);
  ASSERT_LT(wx, kWidth);
  const Rgb body = Pixel(int(wx), int(wy));
  // The colour times 255: 0.75 gives 191, 0.08 gives 20 and 0.06 gives 15. The margin of 12 leaves
  // room for small differences in shading and rounding.
  EXPECT_NEAR(body.r, 191, 12);
  EXPECT_NEAR(body.g, 20, 12);
  EXPECT_NEAR(body.b, 15, 12);
  // The bottom rows are asphalt: grey, darker than the kerb's white.
  for (int x : {kWidth / 4, kWidth / 2, 3 * kWidth / 4}) {
    // Row 2 is almost the lowest of the picture, sampled at x = 200, 400 and 600. Nearly equal
    // channels mean grey, and the limits of 40 and 140 rule out black and white.
    const Rgb p = Pixel(x, 2);
    EXPECT_NEAR(p.r, p.g, 6) << x;
    EXPECT_NEAR(p.g, p.b, 6) << x;
    EXPECT_GT(p.r, 40) << x;
    EXPECT_LT(p.r, 140) << x;
  }
  // Taken out while the track and the car's services, locals of this test, are still alive.
  m->GetScene()->RemoveAllCars();
  EXPECT_EQ(world->FindNode("carTransform"), nullptr);  // the body left with its car
}

}  // namespace
