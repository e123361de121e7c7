// The controls set-up screen on SDL virtual wheels, pushed input and the menus' test clock: a
// wheel listed, an axis held (never bound) then released (bound a second later), the pedal
// table, keys and mouse buttons, the modes, the mouse preset, TrackIR, the force-feedback
// tuning kept at entry, a preset for the second wheel, and the controls file written.
#include "apps/tovik/tvcontrols.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/tovik/rbutton.h"
#include "apps/tovik/rcheck.h"
#include "apps/tovik/rmenu.h"
#include "apps/tovik/rprop.h"
#include "apps/tovik/tvoptions.h"
#include "apps/tovik/tvselect.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qpoint.h"
#include "platform/joystick/jsrecordinghaptic.h"
#include "platform/joystick/tests/support/virtualjoystick.h"
#include "sim/controls/rcontrol.h"
#include "sim/race/tv.h"
#include "support/menufixture.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

int fakeNow = 0;
int FakeClock() {
  return fakeNow;
}

enum {
  ROW_ACCELERATE = 0,
  ROW_BRAKE = 1,
  ROW_STEER_LEFT = 2,
  ROW_CLUTCH = 4,
  ROW_SHIFT_UP = 5,
  ROW_LIMITER = 9,
  ROW_POV_YAW = 12
};
enum { LOW_AUTODETECT = 0, LOW_MODE, LOW_MOUSE, LOW_TRACKIR, LOW_SAVE, LOW_CANCEL };

class ControlsGL : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    if (VirtualJoystick::OtherDevices() != 0) GTEST_SKIP() << "a game controller is attached";
    fakeNow = 0;
    tvSetMenuClock(FakeClock);
    // SDL drops joystick input while no window of the process has the keyboard focus, which
    // the test's window under Xvfb need not have.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_TRUE(tvMenuOpen(ini.get()));
    app->SetIdleProc(NextStep);
  }
  void TearDown() override {
    tvSetMenuClock(nullptr);
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
    MenuFixture::TearDown();
  }
  void ClickWidget(const QWindow* w) {
    ASSERT_NE(w, nullptr);
    const QRect r = w->GetRect();
    Click(r.x + r.width / 2, r.y + r.height / 2);
  }
  void Then(std::function<void()> step) { steps().push_back(std::move(step)); }
  // The mean brightness of the window's middle.
  static int Brightness() {
    glFinish();
    int sum = 0, n = 0;
    for (int y = 150; y < 400; y += 10)
      for (int x = 50; x < 600; x += 10) {
        const auto p = Pixel(x, y);
        sum += p[0] + p[1] + p[2];
        n++;
      }
    return sum / n;
  }
  static std::string ControlsFile() { return TempDir::ReadFile("data/controls/default.ini"); }
  static int16_t Raw(int v) { return static_cast<int16_t>(v * 32767 / 1000); }
};

TEST_F(ControlsGL, AWheelIsListedAHeldAxisNeverBindsAndAReleasedOneBindsAccelerate) {
  VirtualJoystick wheel("Tovik Test Wheel");
  ASSERT_TRUE(wheel.IsAttached());
  std::string found, line, heldText, boundText;
  bool definingWhileHeld = false, definingSoonAfter = false;
  int calm = 0, veiled = 0;
  Then([&] {
    found = tvGetControlsReadout(0);
    line = tvGetControlsReadout(1);
    calm = Brightness();
    ClickWidget(tvGetControlsRowButton(ROW_ACCELERATE));
  });
  Then([&] {
    wheel.SetAxis(1, Raw(-1000));
    fakeNow = 100;
  });
  // Held for four seconds: never bound.
  for (int t : {600, 1200, 2500, 4000})
    Then([&, t] { fakeNow = t; });
  Then([&] {
    definingWhileHeld = tvControlsDefining();
    heldText = tvGetControlsAssignment(ROW_ACCELERATE);
    veiled = Brightness();
    wheel.SetAxis(1, 0);
    fakeNow = 4100;
  });
  Then([&] { fakeNow = 4900; });  // 800 ms after the release
  Then([&] {
    definingSoonAfter = tvControlsDefining();
    fakeNow = 5300;
  });
  Then([&] {
    boundText = tvGetControlsAssignment(ROW_ACCELERATE);
    ClickWidget(tvGetLowButton(LOW_SAVE));
  });
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  EXPECT_TRUE(tvSetupControls());
  EXPECT_EQ(found, "Controllers found: 1");
  EXPECT_EQ(line, "Tovik Test Wheel: X 0, Y 0, Z 0, RX 0, RY 0, RZ 0, S0 0, S1 0, B -");
  EXPECT_TRUE(definingWhileHeld);
  EXPECT_EQ(heldText, "Up");  // from the demo's keyboard file, until the new binding
  EXPECT_LT(veiled * 2, calm) << "the veil darkens the screen while defining";
  EXPECT_TRUE(definingSoonAfter);
  EXPECT_EQ(boundText, "Joy1/Y-");
  // Written: the axis as a half axis pressed downwards, and the main ini pointing at the file.
  QInfo file("data/controls/default.ini");
  EXPECT_STREQ(file.GetStringStatic("controllers.joystick0.throttle.axis", ""), "y");
  EXPECT_EQ(file.GetInt("controllers.joystick0.throttle.min", 1), -1000);
  EXPECT_EQ(file.GetInt("controllers.joystick0.throttle.max", 1), 0);
  EXPECT_EQ(file.GetInt("controllers.joystick0.throttle.negate", 0), 1);
  EXPECT_EQ(file.GetInt("controllers.joystick0.index", -1), 0);
  EXPECT_STREQ(file.GetStringStatic("controllers.joystick0.name", ""), "Tovik Test Wheel");
  EXPECT_STREQ(QInfo("tovik.ini").GetStringStatic("ini.controls", ""), "default.ini");
  EXPECT_FALSE(tvControlsScreenOpen());
}

TEST_F(ControlsGL, PedalTable) {
  VirtualJoystick wheel("Tovik Test Wheel");
  ASSERT_TRUE(wheel.IsAttached());
  struct Case {
    int rest, pressed;
    int min, max;
    bool inverted;
    const char* text;
  } const cases[] = {
      {1000, -1000, -1000, 1000, true, "Joy1/Y"},  // resting high, pressed down: inverted full
      {0, -1000, -1000, 0, true, "Joy1/Y-"},       // half axis pressed downwards
      {0, 1000, 0, 1000, false, "Joy1/Y+"},       {-1000, 1000, -1000, 1000, false, "Joy1/Y"},
      {200, -700, -1000, 0, true, "Joy1/Y-"},  // both ends snapped
  };
  struct Seen {
    int min = 0, max = 0, axis = -1;
    bool inverted = false;
    std::string text;
  };
  std::vector<Seen> seen(std::size(cases));
  for (size_t i = 0; i < std::size(cases); i++) {
    const Case& c = cases[i];
    const int t = 10000 * static_cast<int>(i + 1);
    Then([&, c, t] {
      wheel.SetAxis(1, Raw(c.rest));
      fakeNow = t;
    });
    Then([&, t] {
      fakeNow = t + 1100;
      ClickWidget(tvGetControlsRowButton(ROW_BRAKE));
    });
    Then([&, c, t] {
      wheel.SetAxis(1, Raw(c.pressed));
      fakeNow = t + 1200;
    });
    Then([&, c, t] {
      wheel.SetAxis(1, Raw(c.rest));
      fakeNow = t + 1300;
    });
    Then([&, t] { fakeNow = t + 2500; });
    Then([&, i] {
      const RControl* control = tvGetControlsRowControl(ROW_BRAKE);
      seen[i] = {control->GetMin(), control->GetMax(), control->GetAxis(), control->IsInverted(),
                 tvGetControlsAssignment(ROW_BRAKE)};
    });
  }
  Then([&] { Key(SDL_SCANCODE_ESCAPE); });
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  EXPECT_FALSE(tvSetupControls());
  for (size_t i = 0; i < std::size(cases); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].axis, 1);
    EXPECT_EQ(seen[i].min, cases[i].min);
    EXPECT_EQ(seen[i].max, cases[i].max);
    EXPECT_EQ(seen[i].inverted, cases[i].inverted);
    EXPECT_EQ(seen[i].text, cases[i].text);
  }
}

TEST_F(ControlsGL, KeysAndMouseButtonsBindWithTheirRowsDefaultsEnterAndEscBindNothing) {
  const std::string keyboardFile = TempDir::ReadFile("data/controls/keyboard.ini");
  struct Case {
    int row;
    std::function<void()> input;
    std::string text;
    bool analog;
  };
  const std::vector<Case> cases = {
      {ROW_ACCELERATE, [this] { Key(SDL_SCANCODE_K); }, "K", true},
      {ROW_SHIFT_UP, [this] { Key(SDL_SCANCODE_SPACE); }, "SPACE", false},
      {ROW_LIMITER, [this] { Key(SDL_SCANCODE_L); }, "L", false},
      {ROW_CLUTCH, [this] { Click(5, 5); }, "Mouse/B1", true},
      // Enter and Esc end the definition and leave the binding as it was.
      {ROW_BRAKE, [this] { Key(SDL_SCANCODE_RETURN); }, "Down", false},
      {ROW_STEER_LEFT, [this] { Key(SDL_SCANCODE_ESCAPE); }, "Left", true},
  };
  struct Seen {
    std::string text, status;
    bool defining = true, analog = false;
    float rise = 0, fall = 0;
  };
  std::vector<Seen> seen(cases.size());
  std::string before;
  Then([&] { before = tvGetControlsAssignment(ROW_ACCELERATE); });
  for (size_t i = 0; i < cases.size(); i++) {
    Then([&, i] { ClickWidget(tvGetControlsRowButton(cases[i].row)); });
    Then([&, i] { cases[i].input(); });
    Then([&, i] {
      const RControl* c = tvGetControlsRowControl(cases[i].row);
      seen[i] = {tvGetControlsAssignment(cases[i].row),
                 tvGetControlsStatus(),
                 tvControlsDefining(),
                 c->IsMakeAnalog(),
                 c->GetSensitivityRise(),
                 c->GetSensitivityFall()};
    });
  }
  // F5 and the mode button switch the rows; the bindings stay.
  int advancedRows = 0, simpleRows = 0;
  std::string analogCaption, modeCaption;
  Then([&] { Key(SDL_SCANCODE_F5); });
  Then([&] {
    for (int r = 0; r < TV_CONTROL_ROWS; r++)
      advancedRows += tvGetControlsRowButton(r) != nullptr;
    analogCaption = tvGetControlsAnalogCheck(ROW_ACCELERATE)->GetCaption();
    modeCaption = tvGetLowButton(LOW_MODE)->GetText();
    ClickWidget(tvGetLowButton(LOW_MODE));
  });
  Then([&] {
    for (int r = 0; r < TV_CONTROL_ROWS; r++)
      simpleRows += tvGetControlsRowButton(r) != nullptr;
    ClickWidget(tvGetLowButton(LOW_SAVE));
  });
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  EXPECT_TRUE(tvSetupControls());
  EXPECT_EQ(before, "Up");
  for (size_t i = 0; i < cases.size(); i++) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_EQ(seen[i].text, cases[i].text);
    EXPECT_FALSE(seen[i].defining);
    EXPECT_EQ(seen[i].status, "Please click on a function to (re)define.");
    EXPECT_EQ(seen[i].analog, cases[i].analog);
  }
  EXPECT_FLOAT_EQ(seen[0].rise, 5.0f);
  EXPECT_FLOAT_EQ(seen[0].fall, 10.0f);
  EXPECT_EQ(advancedRows, 24);
  EXPECT_EQ(analogCaption, "Analog");
  EXPECT_EQ(modeCaption, "Simple");
  EXPECT_EQ(simpleRows, 10);
  QInfo file("data/controls/default.ini");
  EXPECT_STREQ(file.GetStringStatic("controllers.keyboard.throttle.key", ""), "k");
  EXPECT_EQ(file.GetInt("controllers.keyboard.throttle.make_analog", 0), 1);
  EXPECT_EQ(file.GetInt("controllers.keyboard.throttle.sensitivity_fall", 0), 10);
  EXPECT_STREQ(file.GetStringStatic("controllers.keyboard.shiftup.key", ""), "space");
  EXPECT_STREQ(file.GetStringStatic("controllers.keyboard.speedlimiter.key", ""), "l");
  EXPECT_EQ(file.GetInt("controllers.mouse.clutch.button", -1), 0);
  EXPECT_STREQ(file.GetStringStatic("controllers.keyboard.brakes.key", ""), "down");
  // The spares nobody bound are not written; the demo's own file is left alone.
  EXPECT_EQ(ControlsFile().find("automatic"), std::string::npos) << ControlsFile();
  EXPECT_EQ(TempDir::ReadFile("data/controls/keyboard.ini"), keyboardFile);
}

TEST_F(ControlsGL, AdvancedRowsShapeTheBinding) {
  std::string digital, analog;
  bool madeAnalog = false;
  int rise = 0, linearity = 0;
  float controlRise = 0, controlLinearity = 0;
  Then([&] { Key(SDL_SCANCODE_F5); });
  Then([&] {
    digital = tvGetControlsAnalogCheck(ROW_BRAKE)->GetCaption();
    ClickWidget(tvGetControlsAnalogCheck(ROW_BRAKE));
  });
  Then([&] {
    analog = tvGetControlsAnalogCheck(ROW_BRAKE)->GetCaption();
    madeAnalog = tvGetControlsRowControl(ROW_BRAKE)->IsMakeAnalog();
    // Beside the knobs: one page up on the rise slider, one down on the linearity slider.
    const QRect r = tvGetControlsSlider(ROW_BRAKE, 0)->GetRect();
    Click(r.x + r.width - 2, r.y + r.height / 2);
  });
  Then([&] {
    const QRect l = tvGetControlsSlider(ROW_BRAKE, 2)->GetRect();
    Click(l.x + 2, l.y + l.height / 2);
  });
  Then([&] {
    rise = tvGetControlsSlider(ROW_BRAKE, 0)->GetValue();
    linearity = tvGetControlsSlider(ROW_BRAKE, 2)->GetValue();
    controlRise = tvGetControlsRowControl(ROW_BRAKE)->GetSensitivityRise();
    controlLinearity = tvGetControlsRowControl(ROW_BRAKE)->GetLinearity();
    Key(SDL_SCANCODE_ESCAPE);
  });
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  EXPECT_FALSE(tvSetupControls());
  EXPECT_EQ(digital, "Digital");  // the demo's brake key has no ramp
  EXPECT_EQ(analog, "Analog");
  EXPECT_TRUE(madeAnalog);
  EXPECT_GT(rise, 20);
  EXPECT_FLOAT_EQ(controlRise, static_cast<float>(rise) * 0.01f);
  EXPECT_LT(linearity, 100);
  EXPECT_FLOAT_EQ(controlLinearity, static_cast<float>(linearity) * 0.01f);
}

TEST_F(ControlsGL, WithoutJoysticksAutodetectWritesTheMousePresetAndTrackIRBindsThePOVs) {
  std::string found, next, steer, pov, status;
  Then([&] {
    found = tvGetControlsReadout(0);
    next = tvGetControlsReadout(1);
    ClickWidget(tvGetLowButton(LOW_AUTODETECT));
  });
  Then([&] {
    steer = tvGetControlsAssignment(ROW_STEER_LEFT);
    ClickWidget(tvGetLowButton(LOW_TRACKIR));
  });
  Then([&] {
    pov = tvGetControlsAssignment(ROW_POV_YAW);
    status = tvGetControlsStatus();
    Key(SDL_SCANCODE_RETURN);
  });
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  EXPECT_TRUE(tvSetupControls());
  EXPECT_EQ(found, "Controllers found: 0");
  EXPECT_EQ(next, "Please click on a function to (re)define.");
  EXPECT_EQ(steer, "Mouse/X-");
  EXPECT_EQ(pov, "Mouse/X");
  EXPECT_EQ(status, "Support for trackIR device entered for POV Yaw and Pitch.");
  QInfo file("data/controls/default.ini");
  EXPECT_STREQ(file.GetStringStatic("controllers.mouse.throttle.axis", ""), "y");
  EXPECT_STREQ(file.GetStringStatic("controllers.keyboard.starter.key", ""), "s");
  EXPECT_FLOAT_EQ(file.GetFloat("controllers.mouse.steerleft.linearity", 0), 0.4f);
  EXPECT_STREQ(file.GetStringStatic("controllers.mouse.pov_yaw.axis", ""), "x");
  EXPECT_STREQ(file.GetStringStatic("controllers.mouse.pov_pitch.axis", ""), "y");
  EXPECT_EQ(file.GetInt("controllers.mouse.pov_pitch.min", 0), -1000);
  EXPECT_EQ(file.GetInt("controllers.mouse.pov_pitch.max", 0), 1000);
  EXPECT_EQ(warnings.Count("failed to remove"), 0) << warnings.All();
}

TEST_F(ControlsGL, MouseWritesTheMousePresetBesideAWheel) {
  VirtualJoystick wheel("Tovik Test Wheel");
  ASSERT_TRUE(wheel.IsAttached());
  std::string steer, throttle, found;
  Then([&] { ClickWidget(tvGetLowButton(LOW_MOUSE)); });
  Then([&] {
    steer = tvGetControlsAssignment(ROW_STEER_LEFT);
    throttle = tvGetControlsAssignment(ROW_ACCELERATE);
    found = tvGetControlsReadout(0);
    ClickWidget(tvGetLowButton(LOW_CANCEL));
  });
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  EXPECT_FALSE(tvSetupControls());
  EXPECT_EQ(steer, "Mouse/X-");
  EXPECT_EQ(throttle, "Mouse/Y-");
  EXPECT_EQ(found, "Controllers found: 1");
  // Cancel keeps what the preset wrote: the file is the mouse preset plus the wheel.
  QInfo file("data/controls/default.ini");
  EXPECT_EQ(file.GetInt("controllers.mouse.shiftdown.button", -1), 2);
  EXPECT_EQ(file.GetInt("controllers.joystick0.index", -1), 0);
  EXPECT_FALSE(file.PathExists("controllers.keyboard.throttle"));
}

TEST_F(ControlsGL, EnteringKeepsTheWheelsTunedForceFeedbackAndDropsGroupsBeyondTheCount) {
  JsHapticOpener previous =
      JsSetHapticOpener([](const char*) { return std::make_unique<JsRecordingHaptic>(); });
  VirtualJoystick wheel("Tovik Test Wheel");
  ASSERT_TRUE(wheel.IsAttached());
  struct Case {
    const char* storedName;
    int friction, maxTorque, forceFeedback;
  } const cases[] = {{"Tovik Test Wheel", 1500, 7, 0},  // the user's tuning for this wheel
                     {"Another Wheel", 1000, 20, 1}};   // written for another device
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedName);
    TempDir::WriteFile("data/controls/default.ini",
                       std::string("controllers\n{\n  joystick0\n  {\n    name=") + c.storedName +
                           "\n    force_feedback=0\n    friction=1500\n    max_torque=7\n  }\n"
                           "  joystick4\n  {\n    index=4\n  }\n}\n");
    Then([&] { Key(SDL_SCANCODE_ESCAPE); });
    WarningCapture warnings(WarningCapture::MUTE_DEBUG);
    EXPECT_FALSE(tvSetupControls());
    QInfo file("data/controls/default.ini");
    EXPECT_EQ(file.GetInt("controllers.joystick0.friction", 0), c.friction);
    EXPECT_EQ(file.GetInt("controllers.joystick0.max_torque", 0), c.maxTorque);
    EXPECT_EQ(file.GetInt("controllers.joystick0.force_feedback", -1), c.forceFeedback);
    EXPECT_EQ(file.GetInt("controllers.joystick0.max_force", 0), 10000);  // missing: default
    EXPECT_EQ(file.GetInt("controllers.joystick0.index", -1), 0);
    EXPECT_FALSE(file.PathExists("controllers.joystick4"));
    EXPECT_STREQ(file.GetStringStatic("global.name", ""),
                 "Tovik controls - defined ingame by menu");
  }
  JsSetHapticOpener(previous);
}

TEST_F(ControlsGL, APresetForTheSecondWheelIsStoredAsItsOwnAndNamesStayClean) {
  VirtualJoystick pad("Pad One");
  VirtualJoystick wheel("Tovik \x1b[2J Wheel\x01");
  ASSERT_TRUE(pad.IsAttached() && wheel.IsAttached());
  std::filesystem::create_directories("data/controls/presets");
  // Matched by name, whatever case the file has; control characters play no part.
  TempDir::WriteFile("data/controls/presets/Tovik_[2J_Wheel.ini",
                     "controllers\n{\n  joystick0\n  {\n    throttle\n    {\n      axis=z\n"
                     "    }\n  }\n}\n");
  std::string accelerate, lines;
  Then([&] { ClickWidget(tvGetLowButton(LOW_AUTODETECT)); });
  Then([&] {
    accelerate = tvGetControlsAssignment(ROW_ACCELERATE);
    lines = std::string(tvGetControlsReadout(1)) + "|" + tvGetControlsReadout(2);
    ClickWidget(tvGetLowButton(LOW_SAVE));
  });
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  EXPECT_TRUE(tvSetupControls());
  // The file lists the preset's wheel first; it is still shown as the second device.
  EXPECT_EQ(accelerate, "Joy2/Z+");
  EXPECT_NE(lines.find("Tovik [2J Wheel: X 0, Y 0"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Pad One: X 0"), std::string::npos) << lines;
  QInfo file("data/controls/default.ini");
  EXPECT_STREQ(file.GetStringStatic("controllers.joystick1.throttle.axis", ""), "z");
  EXPECT_EQ(file.GetInt("controllers.joystick1.index", -1), 1);
  EXPECT_STREQ(file.GetStringStatic("controllers.joystick1.name", ""), "Tovik [2J Wheel");
  EXPECT_STREQ(file.GetStringStatic("controllers.joystick0.name", ""), "Pad One");
  EXPECT_FALSE(file.PathExists("controllers.joystick0.throttle"));
}

TEST_F(ControlsGL, TheSetupMenusControlsItemOpensTheScreen) {
  // The setup menu's items, by their places: Controls third, Back fifth.
  auto item = [](int i) {
    return QPoint(static_cast<int>(tvScalePosX(390) + tvScaleSizeX(125)),
                  static_cast<int>(tvScaleY(210.0f + 35.0f * static_cast<float>(i) + 15.0f)));
  };
  bool open = false;
  std::string title, after;
  Then([&] { Click(item(2).x, item(2).y); });
  Then([&] {
    open = tvControlsScreenOpen();
    title = tvGetMenu()->GetTitle();
    ClickWidget(tvGetLowButton(LOW_CANCEL));
  });
  Then([&] {
    after = tvGetMenu()->GetTitle();
    Click(item(4).x, item(4).y);
  });
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  tvSetupMenu(ini.get());
  EXPECT_TRUE(open);
  EXPECT_EQ(title, "Setup controls");
  EXPECT_EQ(after, "Setup menu");
  EXPECT_EQ(warnings.Count("not available"), 0);
}

TEST(ControlsPreset, TheDeviceNameIsOnlyComparedWithTheFolderEntries) {
  TempDir dir;
  std::filesystem::create_directories("presets/sub.ini");
  TempDir::WriteFile("presets/my_wheel.ini", "");
  TempDir::WriteFile("presets/..ini", "");
  TempDir::WriteFile("outside.ini", "");
  struct Case {
    const char* device;
    const char* found;
  } const cases[] = {{"My Wheel", "presets/my_wheel.ini"},
                     {"MY\tWHEEL", ""},  // a tab is dropped, not a blank
                     {"My\x01 Wheel", "presets/my_wheel.ini"},
                     {"../outside", ""},
                     {"..", ""},
                     {"sub", ""},
                     {"", ""}};
  for (const Case& c : cases)
    EXPECT_EQ(tvFindControlsPreset(c.device, "presets"), c.found) << c.device;
}

}  // namespace
