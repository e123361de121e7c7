// The simulator's event callback with a real window: SDL key events through the application's
// queue reach the key-down table, the keyboard controller and the car; the hot keys act on the
// race through the manager.
#include "apps/tovik/tvevents.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "naxo/app/qapp.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qinfo.h"
#include "platform/os/osevent.h"
#include "sim/console/rconsole.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/controls/rgearboxc2.h"
#include "sim/race/rmanager.h"
#include "sim/race/rrace.h"
#include "sim/race/rscene.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "sim/vehicle/rcamera.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rengine.h"
#include "testsupport/appwindow.h"
#include "testsupport/tempdir.h"
#include "world/worldmotionblur.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/screen/ddistorter.h"
#include "zq/screen/dedgeblend.h"
#include "zq/screen/dmasker.h"

namespace {

namespace fs = std::filesystem;

class EventFunc : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"cars/default", "cars/tovik_r1", "fonts", "controls", "images"}) {
      fs::create_directories(fs::path("data") / f);
      fs::copy(fs::path(TOVIK_SOURCE_DIR) / "data" / f, fs::path("data") / f,
               fs::copy_options::recursive);
    }
    TempDir::WriteFile("tovik.ini", "ini\n{\n  controls=keyboard.ini\n}\n");
    ASSERT_NE(tsOpenShellContext(&app, "eventtest", 64, 64), nullptr);
    tvInstallEventFunc(app);
    Drain();
    m = std::make_unique<RManager>(0);
    ASSERT_TRUE(m->Create());
    engine = m->GetControllerEngine();
    ASSERT_TRUE(engine->LoadControllers());
    ASSERT_TRUE(engine->Connect());
    car = AddCar();
    ASSERT_NE(car, nullptr);
    m->SetLoadState(RManager::LOAD_LOADED);
    m->GetTime()->Start();
  }
  void TearDown() override {
    // The key-down table lives for the whole program: leave it as the test found it.
    for (int code = 0; code < 256; code++) {
      QEvent e;
      e.type = QEVENT_KEY_RELEASE;
      e.code = code;
      eventFunc(&e);
    }
    tvSetKeyDownHook(nullptr);
    m.reset();
    delete app;
  }
  RCar* AddCar() {
    RCar* c = new RCar("tovik_r1", 0u);
    if (!c->Load() || !m->GetScene()->AddCar(c)) {
      delete c;
      return nullptr;
    }
    return c;
  }
  OsWindow* Window() const { return app->GetShell()->GetXWindow()->GetHandle(); }
  void Drain() {
    while (app->ProcessEvent() != 2) {
    }
  }
  void Key(int scancode, bool down, unsigned mods = 0) {
    osInjectKey(Window(), scancode, down, mods);
    Drain();
  }
  void Steps(int n) {
    for (int i = 0; i < n; i++)
      m->GetSimThread()->Step();
  }
  // A key press straight into the callback, as the application hands it over.
  void Press(int code) {
    QEvent e;
    e.type = QEVENT_KEY_PRESS;
    e.code = code;
    eventFunc(&e);
  }
  int ConsoleLines(const std::string& text) const {
    int n = 0;
    for (const std::string& l : m->GetConsole()->GetLines())
      if (l.find(text) != std::string::npos) n++;
    return n;
  }

  TempDir dir;
  QApp* app = nullptr;
  std::unique_ptr<RManager> m;
  RControllerEngine* engine = nullptr;
  RCar* car = nullptr;
};

// While the warp is edited the keys it uses go no further (Esc ends the
// editing, not the race); Ctrl+S saves its points and the edge blend's values
// in one write of the main ini. The blend mask, while edited, takes every
// event.
TEST_F(EventFunc, TheProjectorToolsTakeTheEventsWhileEdited) {
  WorldScene* ws = m->GetWorldScene();
  WorldMotionBlur* blur = ws->GetRenderer()->GetMotionBlur();
  DDistorter* distorter = blur->GetDistorter();
  distorter->StartEditing();
  ws->GetEdgeBlend()->gamma = 2.5f;
  Press(0xDD);  // "]" selects point 0
  EXPECT_EQ(distorter->GetSelected(), 0);
  distorter->SetPoint(3, 0.5f, 0.125f);
  Press(QKEY_CTRL | 'S');
  EXPECT_EQ(ConsoleLines("Saving distortion settings."), 1);
  QInfo saved("tovik.ini");
  qstring point;
  saved.GetString("renderer.motion_blur.distorter.control_point_03", &point, "");
  EXPECT_STREQ(point.cstr(), "0.500000 0.125000");
  EXPECT_FLOAT_EQ(saved.GetFloat("renderer.edge_blend.gamma", 0), 2.5f);
  Press(0x1B);
  EXPECT_FALSE(distorter->IsEditing());
  EXPECT_EQ(m->GetExitRace(), 0);

  blur->GetMasker()->StartEditing();
  Press('P');
  EXPECT_TRUE(m->GetTime()->IsRunning());
  Press(0x1B);
  EXPECT_FALSE(blur->GetMasker()->IsEditing());
  EXPECT_EQ(m->GetExitRace(), 0);
  Press('P');  // the hot keys are back
  EXPECT_FALSE(m->GetTime()->IsRunning());
}

TEST_F(EventFunc, SdlKeysDriveTheCar) {
  Key(SDL_SCANCODE_UP, true);
  Key(SDL_SCANCODE_LEFT, true);
  EXPECT_TRUE(tvIsKeyDown(38));
  Steps(300);  // the steering ramps in over 250 ms
  EXPECT_FLOAT_EQ(car->GetControls().throttle, 1.0f);
  EXPECT_FLOAT_EQ(car->GetControls().steer, 1.0f);
  Key(SDL_SCANCODE_UP, false);
  Key(SDL_SCANCODE_LEFT, false);
  Key(SDL_SCANCODE_RIGHT, true);
  Steps(12);  // the keyboard is read every 11 ms
  EXPECT_FLOAT_EQ(car->GetControls().throttle, 0.0f);
  EXPECT_LT(car->GetControls().steer, 1.0f);
  Steps(400);
  EXPECT_FLOAT_EQ(car->GetControls().steer, -1.0f);
  Key(SDL_SCANCODE_A, true);
  Steps(12);
  EXPECT_FLOAT_EQ(engine->GetControlValue(RControllerEngine::CONTROL_SHIFT_UP), 1.0f);
}

TEST_F(EventFunc, FourKeysDriveTheGearLever) {
  // A lever wired to the keys 1 .. 4 (generic1 .. generic4), read by an engine of the race.
  std::string text = "global\n{\n  gearbox_c2=1\n}\ncontrollers\n{\n  keyboard\n  {\n";
  const char* keys[4] = {"q", "w", "e", "r"};
  for (int b = 0; b < 4; b++)
    text += "    generic" + std::to_string(b + 1) + "\n    {\n      key=" + keys[b] + "\n    }\n";
  text += "  }\n}\n";
  TempDir::WriteFile("data/controls/lever.ini", text);
  m->GetMainIni()->SetString("ini.controls", "lever.ini");
  RControllerEngine lever(engine->GetHost());
  ASSERT_TRUE(lever.LoadControllers());
  ASSERT_NE(lever.GetGearSelector(), nullptr);
  const SDL_Scancode scancodes[4] = {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E,
                                     SDL_SCANCODE_R};
  std::string states;
  int held = 0;
  for (int mask : {9, 8, 0, 8}) {
    for (int b = 0; b < 4; b++) {
      const bool down = ((mask >> b) & 1) != 0;
      if (down != (((held >> b) & 1) != 0)) Key(scancodes[b], down);
    }
    held = mask;
    for (int i = 0; i < 12; i++) {  // the keyboard is read every 11 ms
      m->GetTime()->AddSimTime(1);
      lever.Update(false);
    }
    states += RGearboxC2::GetStateName(lever.GetGearSelector()->GetState());
  }
  EXPECT_EQ(states, "RRDN");
}

TEST_F(EventFunc, KeyTableIgnoresModifiersAndForgetsOnFocusLoss) {
  osInjectFocus(Window(), true);
  Drain();
  Key(SDL_SCANCODE_LSHIFT, true);
  Key(SDL_SCANCODE_DOWN, true, KMOD_LSHIFT);
  EXPECT_TRUE(tvIsKeyDown(40));
  EXPECT_TRUE(tvIsKeyDown(40 | QKEY_SHIFT));
  osInjectFocus(Window(), false);
  Drain();
  EXPECT_FALSE(tvIsKeyDown(40));
  EXPECT_FALSE(tvIsKeyDown(16));
  Steps(12);
  EXPECT_FLOAT_EQ(car->GetControls().brakes, 0.0f);
}

TEST_F(EventFunc, EscPausesResumesAndEnds) {
  Press('P');
  EXPECT_FALSE(m->GetTime()->IsRunning());
  Press(27);  // paused: resume
  EXPECT_TRUE(m->GetTime()->IsRunning());
  EXPECT_EQ(m->GetExitRace(), 0);
  Press(QKEY_SHIFT | 'P');  // not the pause key
  EXPECT_TRUE(m->GetTime()->IsRunning());
  Press(27);  // running: end
  EXPECT_NE(m->GetExitRace(), 0);
  EXPECT_FALSE(m->GetTime()->IsRunning());
}

TEST_F(EventFunc, HotKeyTable) {
  RCar* second = AddCar();
  ASSERT_NE(second, nullptr);
  RScene* scene = m->GetScene();
  scene->SetFocusCar(car);
  scene->SetCamMode(0);
  ASSERT_NE(m->GetRace(), nullptr);
  const int firstView = m->GetRace()->GetRaceView();
  struct Case {
    const char* name;
    int code;
    std::function<bool()> check;
  } cases[] = {
      {"PgUp focuses the next car", 33, [&] { return scene->GetFocusCar() == second; }},
      {"PgDn focuses the previous car", 34, [&] { return scene->GetFocusCar() == car; }},
      {"3 picks car camera 2", '3', [&] { return scene->GetCamera() == 2; }},
      {"0 picks car camera 9", '0', [&] { return scene->GetCamera() == 9; }},
      {"Shift+1 is no camera key", QKEY_SHIFT | '1', [&] { return scene->GetCamera() == 9; }},
      {"Ctrl+V hides the 2D dials", QKEY_CTRL | 'V', [&] { return !m->IsFlagSet(0x4000); }},
      {"V alone does nothing", 'V', [&] { return !m->IsFlagSet(0x4000); }},
      {"F6 toggles its view", 117, [&] { return m->IsFlagSet(0x8000) == false; }},
      {"F5 switches the aids on", 116,
       [&] {
         return (car->GetFlags() & (RCar::ABS_ON | RCar::ASL_ON)) ==
                    (RCar::ABS_ON | RCar::ASL_ON) &&
                (car->GetEngine()->GetEngineFlags() & REngine::TRACTION_CONTROL) != 0 &&
                ConsoleLines("Driving aids enabled (TC/ABS/ASL).") == 1;
       }},
      {"F5 switches them off", 116,
       [&] {
         return (car->GetFlags() & (RCar::ABS_ON | RCar::ASL_ON)) == 0 &&
                (car->GetEngine()->GetEngineFlags() & REngine::TRACTION_CONTROL) == 0 &&
                ConsoleLines("Driving aids disabled (TC/ABS/ASL).") == 1;
       }},
      {"Shift+A hands the focus car to the computer", QKEY_SHIFT | 'A',
       [&] { return (car->GetFlags() & RCar::AI_DRIVEN) != 0; }},
      {"Shift+A takes it back", QKEY_SHIFT | 'A',
       [&] { return (car->GetFlags() & RCar::AI_DRIVEN) == 0; }},
      {"F1 shows the next race view", 112,
       [&] {
         return !m->GetRace() || m->GetRace()->GetRaceView() == firstView + 1 ||
                m->GetRace()->GetRaceView() == 0;
       }},
      {"F4 cycles the mirror mode", 115, [&] { return ConsoleLines("Mirror set to ") == 1; }},
      {"Ctrl+F6 cannot learn without a robot", QKEY_CTRL | 117,
       [&] { return ConsoleLines("AI: can't learn; the track has no AI line") == 1; }},
      {"Ctrl+F7 has no learned lap to store", QKEY_CTRL | 118,
       [&] { return ConsoleLines("AI: line not saved; no useful information (yet?)") == 1; }},
      {"Ctrl+Shift+R starts the race event again", QKEY_CTRL | QKEY_SHIFT | 'R',
       [&] { return ConsoleLines("Reset race event") == 1; }},
  };
  ASSERT_TRUE(m->IsFlagSet(0x4000));  // dials start shown
  ASSERT_TRUE(m->IsFlagSet(0x8000));  // the minimap starts on
  for (const Case& c : cases) {
    Press(c.code);
    EXPECT_TRUE(c.check()) << c.name;
  }
  // Outside the car cameras the digits change nothing.
  scene->SetCamMode(1);
  const int trackCamera = scene->GetCamera();
  Press('5');
  EXPECT_EQ(scene->GetCamera(), trackCamera);
  EXPECT_EQ(scene->GetSavedCamera(0), 9);
}

TEST_F(EventFunc, CameraKeys) {
  RScene* scene = m->GetScene();
  scene->SetFocusCar(car);
  scene->SetCamMode(0);
  RCamera* cam = scene->GetCurrentCarCamera();
  ASSERT_EQ(cam, car->GetCamera(0));
  const float fov = cam->fov;
  Press(107);  // keypad +
  EXPECT_FLOAT_EQ(cam->fov, fov + 1);
  Press(109);  // keypad -
  Press(109);
  EXPECT_FLOAT_EQ(cam->fov, fov - 1);
  char line[64];
  snprintf(line, sizeof line, "FOV modified to %.2f", double(fov - 1));
  EXPECT_EQ(ConsoleLines(line), 1);
  // The keypad moves the camera on the air once a frame while the keys are held.
  Key(SDL_SCANCODE_KP_4, true);
  tvEditCameraKeys();
  tvEditCameraKeys();
  Key(SDL_SCANCODE_KP_4, false);
  EXPECT_FLOAT_EQ(cam->user.angleRate[1], 3.0f);
  Steps(100);
  EXPECT_NEAR(cam->user.angle[1], 0.3f, 1e-4);
  // C is the change_camera control's while controllers are configured.
  Press('C');
  EXPECT_EQ(scene->GetCamMode(), 0);
  Press(107);
  scene->SetCamMode(1);
  Press(107);  // outside the car cameras no camera's field of view changes
  EXPECT_FLOAT_EQ(cam->fov, fov);
}

TEST_F(EventFunc, WithoutControllersCChangesTheCameraMode) {
  m.reset();
  m = std::make_unique<RManager>(0);
  m->SetNoControllers(true);
  ASSERT_TRUE(m->Create());
  ASSERT_EQ(m->GetControllerEngine(), nullptr);
  ASSERT_NE(AddCar(), nullptr);
  m->SetLoadState(RManager::LOAD_LOADED);
  RScene* scene = m->GetScene();
  scene->SetCamMode(3);
  Press('C');
  EXPECT_EQ(scene->GetCamMode(), 0);  // after the director cameras the car's, never none
  Press('C');
  EXPECT_EQ(scene->GetCamMode(), 1);
}

TEST_F(EventFunc, WithoutARaceOnlyTheLastKeyIsKept) {
  m->SetLoadState(0);
  osInjectKey(Window(), SDL_SCANCODE_P, true);
  EXPECT_EQ(tvPollKey(), 'P');
  EXPECT_TRUE(m->GetTime()->IsRunning());  // no pause outside a race
  EXPECT_TRUE(tvIsKeyDown('P'));
  osInjectKey(Window(), SDL_SCANCODE_P, false);
  EXPECT_EQ(tvPollKey(), -1);  // the release is no key press
  EXPECT_FALSE(tvIsKeyDown('P'));
}

TEST_F(EventFunc, ScreenshotsTakeTheNextFreeName) {
  char name[256];
  EXPECT_STREQ(tvFindDumpName("screenshot", name), "data/dump/screenshot001.tga");
  Press(123);  // F12
  EXPECT_TRUE(fs::exists("data/dump/screenshot001.tga"));
  EXPECT_STREQ(tvFindDumpName("screenshot", name), "data/dump/screenshot002.tga");
}

TEST_F(EventFunc, ShiftEscEndsTheProgram) {
  EXPECT_EXIT(Press(QKEY_SHIFT | 27), ::testing::ExitedWithCode(0), "");
}

}  // namespace
