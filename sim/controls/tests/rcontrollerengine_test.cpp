// The controller engine over real controls files: creation by type, the control slots, the
// per-step update with its safety report and polling periods, broadcasts, the gear selector
// and saving.
#include "sim/controls/rcontrollerengine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "naxo/core/qinfo.h"
#include "sim/controls/rcontrol.h"
#include "sim/controls/rcontroller.h"
#include "sim/controls/rdelaycontroller.h"
#include "sim/controls/rgearboxc2.h"
#include "sim/controls/rmousecontroller.h"
#include "sim/vehicle/rcarcontrols.h"
#include "support/testcontrolhost.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

namespace fs = std::filesystem;

// An engine whose controls file (a copy of a fixture, or the given text) lies in a fresh folder.
struct Rig {
  // Members die in reverse order: the engine goes first, while the main ini, the host and the
  // folder it was given still exist. Moving the engine up would break that.
  TempDir dir;
  TestControlHost host;
  std::unique_ptr<QInfo> mainIni;
  std::unique_ptr<RControllerEngine> engine;

  // An empty text means copying the fixture of that name from the test data. An empty controls
  // file therefore can't be made this way; the tests pass at least an empty section.
  explicit Rig(const char* fixture, const std::string& text = "") {
    if (text.empty())
      fs::copy_file(fs::path(TOVIK_TEST_DATA) / fixture, dir.File(fixture));
    else
      TempDir::WriteFile(dir.File(fixture), text);
    // The engine gets nothing but the host, so it has to find the controls file through the key
    // ini.controls, looked up in the host's folder.
    TempDir::WriteFile(dir.File("main.ini"),
                       std::string("ini\n{\n  controls=") + fixture + "\n}\n");
    mainIni = std::make_unique<QInfo>(dir.File("main.ini").c_str());
    host.mainIni = mainIni.get();
    host.folder = dir.Path();
    engine = std::make_unique<RControllerEngine>(&host);
  }
  // The clock moves before each update, so n steps cover n milliseconds of simulation time. The
  // false argument keeps the polling periods in force; a device with a longer period sees just
  // some of the steps.
  void Steps(int n) {
    for (int i = 0; i < n; i++) {
      host.simTime++;
      engine->Update(false);
    }
  }
};

TEST(RControllerEngine, FixtureFileBuildsItsControllers) {
  WarningCapture warnings;
  Rig r("fixture.ini");
  ASSERT_TRUE(r.engine->LoadControllers());
  RControllerEngine& e = *r.engine;
  // The group of unknown type is left out with a warning and takes no index, so the count covers
  // just the controllers that were built.
  ASSERT_EQ(e.GetControllerCount(), 5) << warnings.All();
  EXPECT_STREQ(e.GetController(0)->GetTypeName(), "mouse");
  EXPECT_STREQ(e.GetController(0)->GetName().cstr(), "mouse_and_keyboard");
  EXPECT_STREQ(e.GetController(1)->GetTypeName(), "keyboard");
  EXPECT_EQ(e.GetController(1)->GetInputPeriod(), 5);
  EXPECT_STREQ(e.GetController(3)->GetName().cstr(), "wheel_joystick0");
  EXPECT_EQ(e.FindController("keyboard2"), e.GetController(2));
  // Names are matched with their case.
  EXPECT_EQ(e.FindController("Keyboard2"), nullptr);
  EXPECT_TRUE(e.IsFreeShifting());
  EXPECT_EQ(warnings.Count("unknown controller type 'controllers.pedals_unknown'"), 1);
  EXPECT_STREQ(e.GetController(3)->GetTypeName(), "joystick");
  EXPECT_EQ(warnings.Count("no joystick device in this build"), 0);
  // The later binding of throttle holds the slot; the earlier keeps its own copy.
  ASSERT_NE(e.GetControl(RControllerEngine::CONTROL_THROTTLE), nullptr);
  EXPECT_EQ(e.GetControl(RControllerEngine::CONTROL_THROTTLE)->GetController(), e.GetController(2));
  EXPECT_NE(e.GetController(0)->GetControl(RControllerEngine::CONTROL_THROTTLE), nullptr);
  // The dbox shell never reads its group, so it is never enabled.
  EXPECT_FALSE(e.GetController(4)->IsEnabled());
}

TEST(RControllerEngine, FirstUpdatePrintsSafetyAndKeysDrive) {
  Rig r("fixture.ini");
  WarningCapture warnings;
  r.engine->LoadControllers();
  r.host.keys[38] = true;  // up
  r.host.keys[40] = true;  // down
  // The axis is the distance from the centre divided by half the width: (200 - 400) / 400 = -0.5.
  r.host.pointerX = 200;   // left of the centre of 800
  r.Steps(12);             // the mouse polls once 10 ms have passed
  // The first update prints the report even though the value is zero; the eleven updates after it
  // see no change and add no line.
  EXPECT_EQ(r.host.lines.front(), "#safety 0\n");
  EXPECT_EQ(r.host.Lines("#safety"), 1);
  EXPECT_EQ(r.host.profileDepth, 0);
  RCarControls c;
  // A start value other than zero proves that GetCarControls writes steer and does not just leave
  // it alone.
  c.steer = 5.0f;
  r.engine->GetCarControls(c);
  EXPECT_FLOAT_EQ(c.throttle, 1.0f);
  EXPECT_FLOAT_EQ(c.brakes, 1.0f);
  EXPECT_FLOAT_EQ(c.steer, 0.0f);  // the caller's
  // x = -0.5: steerleft has the inverted range -1000..0 and reads 1 - 0.5, steerright is
  // below its range.
  EXPECT_FLOAT_EQ(r.engine->GetControlValue(RControllerEngine::CONTROL_STEER_LEFT), 0.5f);
  EXPECT_FLOAT_EQ(r.engine->GetControlValue(RControllerEngine::CONTROL_STEER_RIGHT), 0.0f);
  // The console's input line takes the keys away from the car.
  r.host.consoleInput = true;
  r.Steps(1);
  // The up key is still held down in the host, so this zero comes from the console flag and not
  // from a release.
  EXPECT_FLOAT_EQ(r.engine->GetControlValue(RControllerEngine::CONTROL_THROTTLE), 0.0f);
}

TEST(RControllerEngine, NoControllersSectionReadsZero) {
  Rig r("empty.ini", "global\n{\n  free_shifting=0\n}\n");
  r.engine->LoadControllers();
  // The safety line is due on the first update even when there is no controller to ask.
  r.engine->Update(false);
  EXPECT_EQ(r.engine->GetControllerCount(), 0);
  // No slot has a control here, and an empty slot reads as zero, so callers need no null check
  // before asking for a value.
  for (int i = 0; i < RControllerEngine::kControls; i++)
    EXPECT_FLOAT_EQ(r.engine->GetControlValue(i), 0.0f);
  EXPECT_EQ(r.engine->GetSafety(), 0);
  EXPECT_EQ(r.host.lines, std::vector<std::string>{"#safety 0\n"});
}

TEST(RControllerEngine, SlotIndicesAreChecked) {
  RControllerEngine e;
  RControl c;
  // The slots run from 0 to 38, so -1 and 39 are the nearest indices outside. The setter must drop
  // them, the getters must answer null and zero, and WaitForRelease must return.
  for (int i : {-1, 39, 1000}) {
    e.SetControl(i, &c);
    EXPECT_EQ(e.GetControl(i), nullptr);
    EXPECT_FLOAT_EQ(e.GetControlValue(i), 0.0f);
    e.WaitForRelease(i);
  }
  e.SetControl(38, &c);
  // The same address comes back: a slot refers to the caller's control and holds no copy of it.
  EXPECT_EQ(e.GetControl(38), &c);
  EXPECT_STREQ(RControllerEngine::GetControlName(38), "prev_camera");
  EXPECT_STREQ(RControllerEngine::GetControlName(39), "T_???");
}

TEST(RControllerEngine, TwentyFirstControllerIsDropped) {
  std::string text = "controllers\n{\n";
  // The names must differ, since a repeated group name ends the process. The groups run from
  // keyboard0 to keyboard20, one more than the table of 20 can take.
  for (int i = 0; i < 21; i++)
    text += "  keyboard" + std::to_string(i) + "\n  {\n    enable=1\n  }\n";
  text += "}\n";
  WarningCapture warnings;
  Rig r("many.ini", text);
  r.engine->LoadControllers();
  EXPECT_EQ(r.engine->GetControllerCount(), 20);
  EXPECT_EQ(warnings.Count("RControllerEngine: too many controllers defined (max=20)"), 1);
  // The file's order decides who is dropped: the last group is the one that finds no room.
  EXPECT_EQ(r.engine->FindController("keyboard20"), nullptr);
}

TEST(RControllerEngine, MultiviewSlaveLoadsNothing) {
  Rig r("fixture.ini");
  WarningCapture warnings;
  r.host.slave = true;
  // Loading nothing still counts as success here, so a true result does not promise that there are
  // controllers.
  EXPECT_TRUE(r.engine->LoadControllers());
  EXPECT_EQ(r.engine->GetControllerCount(), 0);
}

TEST(RControllerEngine, FallbackFileFillsMissingKeys) {
  Rig r("main_controls.ini", "controllers\n{\n}\n");
  fs::copy_file(fs::path(TOVIK_TEST_DATA) / "setup.ini", r.dir.File("setup.ini"));
  // The key is set in memory after the engine was built, so the engine must read it from the
  // host's main ini when it opens the controls file.
  r.mainIni->SetString("ini.controls_fallback", "setup.ini");
  std::unique_ptr<QInfo> info = r.engine->OpenControlsFile();
  // The main file has no such key and the default is 0, so the 1 can come only from setup.ini.
  EXPECT_EQ(info->GetInt("controllers.keyboard.throttle.make_analog", 0), 1);
}

// Polls with simulation time as the clock: strictly after the due time, so every 11 ms at a
// period of 10, and at once after time went back.
TEST(RControllerEngine, PollingFollowsSimulationTime) {
  TestControlHost host;
  RControllerEngine engine(&host);
  TestDevice* d = AddTestDevice(engine, host);
  std::vector<int> at;
  // At time 0 the device is not polled, because 0 is not after the due time 0. The poll at 1 makes
  // 11 the next due time, which is passed at 12, and so on in steps of 11.
  for (host.simTime = 0; host.simTime <= 45; host.simTime++) {
    const int before = d->polls;
    engine.Update(false);
    if (d->polls != before) at.push_back(host.simTime);
  }
  EXPECT_EQ(at, (std::vector<int>{1, 12, 23, 34, 45}));
  // The next due time lies beyond 45, yet the device is polled at 5. Without that rule a restarted
  // clock would leave it unread until the old time was reached again.
  host.simTime = 5;
  engine.Update(false);
  EXPECT_EQ(d->polls, 6);
  // The true argument polls at once, although no time has passed since the last poll.
  engine.Update(true);
  EXPECT_EQ(d->polls, 7);
  engine.OutputIfDue();
  EXPECT_EQ(d->outputs, 1);
}

TEST(RControllerEngine, SafetyBitsAreReportedOnChange) {
  TestControlHost host;
  RControllerEngine engine(&host);
  TestDevice* d = AddTestDevice(engine, host);
  engine.Update(false);
  d->safetyBits = 6;
  // Of these two updates only the first prints, as the second finds the same bits.
  engine.Update(false);
  engine.Update(false);
  EXPECT_EQ(engine.GetSafety(), 6);
  // The device still reports 6. The host's flag makes the engine's value zero, and that change is
  // printed like any other.
  host.ignoreSafety = true;
  engine.Update(false);
  EXPECT_EQ(engine.GetSafety(), 0);
  EXPECT_EQ(host.lines, (std::vector<std::string>{"#safety 0\n", "#safety 6\n", "#safety 0\n"}));
}

TEST(RControllerEngine, BroadcastsSkipDisabledAndGoOnAfterARefusal) {
  WarningCapture warnings;
  TestControlHost host;
  RControllerEngine engine(&host);
  // dev0 is enabled but refuses, dev1 is disabled and dev2 is enabled and willing. The refusal
  // comes first in the table, so an engine that stopped at it would never reach dev2.
  for (int i = 0; i < 3; i++) {
    auto d = std::make_unique<TestDevice>(&host);
    d->SetName(("dev" + std::to_string(i)).c_str());
    if (i != 1) d->Enable();
    d->refuse = i == 0;
    // The engine takes ownership here, so the devices are later reached through GetController.
    engine.AddController(std::move(d));
  }
  // One refusal makes the whole result false, but it undoes nothing: dev2 stays connected.
  EXPECT_FALSE(engine.Connect());
  EXPECT_EQ(host.lines, (std::vector<std::string>{"RCE: Connecting controller 0: dev0\n",
                                                  "RCE: Connecting controller 2: dev2\n"}));
  EXPECT_EQ(warnings.Count("RControllerEngine: controller 0 (dev0) didn't connect"), 1);
  EXPECT_EQ(engine.GetController(1)->GetState(), RController::STATE_CREATED);
  EXPECT_EQ(engine.GetController(2)->GetState(), RController::STATE_CONNECTED);
  EXPECT_FALSE(engine.Engage());
  EXPECT_EQ(warnings.Count("controller 0 (dev0) didn't engage"), 1);
  EXPECT_EQ(engine.GetController(2)->GetState(), RController::STATE_ENGAGED);
  EXPECT_TRUE(engine.Rest());
  EXPECT_TRUE(engine.Disengage());
  EXPECT_TRUE(engine.Disconnect());
  EXPECT_EQ(host.Lines("RCE: Resting controller 2: dev2"), 1);
  // Both enabled controllers get the call, dev0 too although it never connected. Only the disabled
  // one is passed over.
  EXPECT_EQ(host.Lines("RCE: Disconnecting controller"), 2);
  // The argument is not the target of the output: controller 0 is passed and gets none, while
  // controller 2 gets one.
  engine.Output(engine.GetController(0));
  // The cast holds because this test added nothing but TestDevice objects.
  EXPECT_EQ(static_cast<TestDevice*>(engine.GetController(0))->outputs, 0);
  EXPECT_EQ(static_cast<TestDevice*>(engine.GetController(2))->outputs, 1);
}

TEST(RControllerEngine, RampReachesFullAfter200Steps) {
  // The ramp follows simulation steps: 200 updates in a fraction of a millisecond of wall time
  // still give 200 ms of ramp.
  Rig r("setup.ini");
  r.engine->LoadControllers();
  r.host.keys[38] = true;
  // After 199 of 200 ms a straight ramp stands at 199 / 200 = 0.995, which lies between the two
  // bounds below.
  r.Steps(199);
  EXPECT_LT(r.engine->GetControlValue(RControllerEngine::CONTROL_THROTTLE), 1.0f);
  EXPECT_GT(r.engine->GetControlValue(RControllerEngine::CONTROL_THROTTLE), 0.98f);
  // These steps bring the total to 201, one past the end of the ramp, so the value must also stop
  // at 1.
  r.Steps(2);
  EXPECT_FLOAT_EQ(r.engine->GetControlValue(RControllerEngine::CONTROL_THROTTLE), 1.0f);
}

TEST(RControllerEngine, GearSelectorButtons) {
  Rig r("setup.ini");
  r.engine->LoadControllers();
  RControllerEngine& e = *r.engine;
  ASSERT_NE(e.GetGearSelector(), nullptr);
  // generic1..4 are the keys z, x, c and v.
  auto Hold = [&](int mask) {
    // Bit b of the mask is the key at index b: 9 = 1 + 8 holds Z and V, and 4 holds C alone. Each
    // call sets all four keys, so nothing stays down from the call before.
    const char keys[4] = {'Z', 'X', 'C', 'V'};
    for (int b = 0; b < 4; b++)
      r.host.keys[static_cast<int>(keys[b])] = ((mask >> b) & 1) != 0;
    r.Steps(1);
    return std::string(RGearboxC2::GetStateName(e.GetGearSelector()->GetState()));
  };
  // The lever held in the shift-up place presses shiftup on every step, whatever its key.
  EXPECT_EQ(Hold(4), "+");
  EXPECT_FLOAT_EQ(e.GetControlValue(RControllerEngine::CONTROL_SHIFT_UP), 1.0f);
  EXPECT_EQ(Hold(4), "+");
  EXPECT_FLOAT_EQ(e.GetControlValue(RControllerEngine::CONTROL_SHIFT_UP), 1.0f);
  EXPECT_EQ(Hold(0), "D");
  EXPECT_FLOAT_EQ(e.GetControlValue(RControllerEngine::CONTROL_SHIFT_UP), 0.0f);
  // Into reverse and out: the latch keeps reverse through the neutral place; the rest place is
  // drive and frees the latch, so neutral follows.
  EXPECT_EQ(Hold(9), "R");
  // The same mask 8 gives R here and N in the last check. What differs is the latch, which mask 9
  // set and the rest place in between freed.
  EXPECT_EQ(Hold(8), "R");
  EXPECT_EQ(Hold(0), "D");
  EXPECT_EQ(Hold(8), "N");
}

TEST(RControllerEngine, SaveAndLoadGiveTheSameTree) {
  Rig r("setup.ini");
  r.engine->LoadControllers();
  ASSERT_TRUE(r.engine->SaveControllers());
  const std::string first = TempDir::ReadFile(r.dir.File("setup.ini"));
  // This engine shares the host, so it reads the file that was just saved.
  RControllerEngine again(&r.host);
  again.LoadControllers();
  ASSERT_EQ(again.GetControllerCount(), 2);
  ASSERT_TRUE(again.SaveControllers());
  // The comparison is between two saves and not with the fixture, whose layout need not be the one
  // the engine writes.
  EXPECT_EQ(TempDir::ReadFile(r.dir.File("setup.ini")), first);
  const RControl* steer = again.GetControl(RControllerEngine::CONTROL_STEER_LEFT);
  ASSERT_NE(steer, nullptr);
  EXPECT_EQ(steer->GetMin(), -1000);
  EXPECT_EQ(steer->GetMax(), 0);
  EXPECT_TRUE(steer->IsInverted());  // from negate 1, written back as negate 1
  EXPECT_FLOAT_EQ(steer->GetLinearity(), 0.5f);
  EXPECT_NE(first.find("gearbox_c2=1"), std::string::npos);
}

TEST(RControllerEngine, SavedDeviceNameStaysOneValue) {
  Rig r("setup.ini");
  r.engine->LoadControllers();
  auto wheel = std::make_unique<TestDevice>(&r.host);
  // Posing as a joystick makes the engine write the joystick keys, index and friction among them,
  // that are checked at the end.
  wheel->typeName = "joystick";
  wheel->SetName("joystick0");
  // A line break written as it stands would end the value and put the rest of the name on a line
  // of its own. The line feed, the carriage return and the control character are dropped; the
  // brackets and the space stay.
  wheel->deviceName = "Wheel\n[evil]\r\x01 X";
  wheel->deviceFF = true;
  wheel->Enable();
  r.engine->AddController(std::move(wheel));
  ASSERT_TRUE(r.engine->SaveControllers());
  QInfo saved(r.dir.File("setup.ini").c_str());
  char name[64];
  saved.GetString("controllers.joystick0.name", name, "");
  EXPECT_STREQ(name, "Wheel[evil] X");
  EXPECT_FALSE(saved.PathExists("evil"));
  EXPECT_EQ(saved.GetInt("controllers.joystick0.index", -1), 0);
  EXPECT_EQ(saved.GetInt("controllers.joystick0.friction", 0), 3000);
}

TEST(RControllerEngine, ASaveCutShortKeepsTheOldFileWhole) {
  Rig r("setup.ini");
  r.engine->LoadControllers();
  const std::string before = TempDir::ReadFile(r.dir.File("setup.ini"));
  // Room for a file without its controllers, not for the whole new one.
  for (FileSizeCut cut : {FileSizeCut::WRITE_FAILS, FileSizeCut::SIGNAL_ENDS_PROCESS})
    RunWithFileSizeLimit(100, cut, [&] { return r.engine->SaveControllers(); });
  // The old text must survive both a failing write and a process that ends in the middle. That
  // rules out emptying or overwriting the file before the new text is complete.
  EXPECT_EQ(TempDir::ReadFile(r.dir.File("setup.ini")), before);
}

TEST(RControllerEngine, SavingUnderAnotherNameAndUnboundControls) {
  Rig r("setup.ini");
  r.engine->LoadControllers();
  const std::string named = TempDir::ReadFile(r.dir.File("setup.ini"));
  // A control of no controller (one the controls set-up added) has no group to go under; a
  // bound one lands under its controller.
  RControl spare, bound;
  bound.Clear();
  bound.SetKey('L');
  // Controller 1 is the keyboard in this file, which is why the lights are looked for under
  // controllers.keyboard below.
  bound.SetController(r.engine->GetController(1));
  r.engine->SetControl(RControllerEngine::CONTROL_HORN, &spare);
  r.engine->SetControl(26, &bound);  // lights
  ASSERT_TRUE(r.engine->SaveControllers("other.ini"));
  const std::string saved = TempDir::ReadFile(r.dir.File("other.ini"));
  EXPECT_EQ(saved.find("horn"), std::string::npos) << saved;
  QInfo other(r.dir.File("other.ini").c_str());
  // The key code of the upper-case letter is written as a lower-case name; loading turns it back
  // into the same code, as the last check shows.
  EXPECT_STREQ(other.GetStringStatic("controllers.keyboard.lights.key", ""), "l");
  EXPECT_STREQ(other.GetStringStatic("controllers.keyboard.throttle.key", ""), "up");
  EXPECT_EQ(other.GetInt("global.gearbox_c2", 0), 1);
  // The file the main ini names is not touched; the other one loads by its name.
  EXPECT_EQ(TempDir::ReadFile(r.dir.File("setup.ini")), named);
  RControllerEngine again(&r.host);
  again.LoadControllers("other.ini");
  ASSERT_NE(again.GetControl(26), nullptr);
  EXPECT_EQ(again.GetControl(26)->GetKey(), 'L');
}

TEST(RControllerEngine, SavedControllersKeepTheirOwnGroupsInAnyOrder) {
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  Rig r("order.ini",
        "controllers\n{\n  keyboard\n  {\n    throttle\n    {\n      key=up\n    }\n  }\n"
        "  joystick1\n  {\n    index=1\n    brakes\n    {\n      axis=y\n    }\n  }\n"
        "  mouse\n  {\n  }\n}\n");
  r.engine->LoadControllers();
  ASSERT_EQ(r.engine->GetControllerCount(), 3);
  ASSERT_TRUE(r.engine->SaveControllers());
  const std::string saved = TempDir::ReadFile(r.dir.File("order.ini"));
  // The only joystick of the file is number 1. A save that counted joysticks from zero would
  // rename its group and show up here.
  EXPECT_EQ(saved.find("joystick0"), std::string::npos) << saved;
  QInfo info(r.dir.File("order.ini").c_str());
  EXPECT_EQ(info.GetInt("controllers.joystick1.index", -1), 1);
  EXPECT_STREQ(info.GetStringStatic("controllers.joystick1.brakes.axis", ""), "y");
  EXPECT_STREQ(info.GetStringStatic("controllers.keyboard.throttle.key", ""), "up");
  // The mouse group was empty, so a group without an enable key counts as enabled, and the save
  // writes that out.
  EXPECT_EQ(info.GetInt("controllers.mouse.enable", 0), 1);
}

TEST(RControllerEngineDeath, DuplicateNameIsFatal) {
  // The folder is made here, so that this process removes it after the child ended.
  Rig r("dup.ini", "controllers\n{\n  keyboard\n  {\n  }\n  keyboard\n  {\n  }\n}\n");
  // The statement runs in a child process. If loading came back, the exit code would be 0 and the
  // test would fail.
  EXPECT_EXIT(
      {
        r.engine->LoadControllers();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(RControllerTypes, MouseAxesAndButtons) {
  TestControlHost host;
  RMouseController mouse(&host);
  // The expected axes fit a window of 800 by 600: x / 400 - 1 and y / 300 - 1, so the point 800, 0
  // gives 1 and -1. Button 0 is the value 2 in the word, and 8 and 4 together are buttons 1 and 2.
  struct Case {
    int x, y, word;
    float ax, ay;
    int b0, b1, b2;
  } cases[] = {{0, 300, 0, -1.0f, 0.0f, 0, 0, 0},
               {400, 300, 2, 0.0f, 0.0f, 1, 0, 0},
               {800, 0, 8 | 4, 1.0f, -1.0f, 0, 1, 1}};
  for (const Case& c : cases) {
    host.pointerX = c.x;
    host.pointerY = c.y;
    host.buttonWord = c.word;
    mouse.Poll();
    EXPECT_FLOAT_EQ(mouse.GetAxis(0), c.ax) << c.x;
    EXPECT_FLOAT_EQ(mouse.GetAxis(1), c.ay) << c.y;
    EXPECT_FLOAT_EQ(mouse.GetAxis(2), 0.0f);
    EXPECT_EQ(mouse.GetButton(0), c.b0);
    EXPECT_EQ(mouse.GetButton(1), c.b1);
    EXPECT_EQ(mouse.GetButton(2), c.b2);
    EXPECT_EQ(mouse.GetButton(3), 0);
  }
}

TEST(RControllerTypes, DelayCountsWholeSeconds) {
  TempDir dir;
  // Equal bounds leave no choice of delay. Of the 1500 ms only the whole second counts: 1500 /
  // 1000 gives 1, so there is one sleep of 1000 ms.
  TempDir::WriteFile(dir.File("d.ini"), "d\n{\n  min_delay=1500\n  max_delay=1500\n}\n");
  QInfo info(dir.File("d.ini").c_str());
  TestControlHost host;
  RDelayController delay(&host);
  delay.Load(&info, "d");
  // The group has no enable key, so enabled is the default.
  EXPECT_TRUE(delay.IsEnabled());
  EXPECT_TRUE(delay.Engage());
  EXPECT_EQ(host.lines, std::vector<std::string>{"RDelayCtrl: delaying 0 out of 1\n"});
  EXPECT_EQ(host.sleeps, std::vector<int>{1000});
  // Engaging this controller waits and succeeds but does not move its state on.
  EXPECT_EQ(delay.GetState(), RController::STATE_CREATED);
}

TEST(RControllerTypes, DisabledControllerHasNoControls) {
  TempDir dir;
  TempDir::WriteFile(dir.File("k.ini"), "k\n{\n  enable=0\n  throttle\n  {\n    key=a\n  }\n}\n");
  QInfo info(dir.File("k.ini").c_str());
  RController c;
  c.Load(&info, "k");
  EXPECT_FALSE(c.IsEnabled());
  // The binding is there in the file, but a disabled group's controls are not created.
  EXPECT_EQ(c.GetControl(RControllerEngine::CONTROL_THROTTLE), nullptr);
}

TEST(RGearboxC2, MaskTable) {
  // Set beside the selector test above, the states are 0 for D, 1 for R, 2 for N and 3 for +. The
  // masks 2, 5 and 15 have no place of their own and leave the state as it was.
  struct Case {
    int from;
    bool latched;
    int mask;
    int want;
  } cases[] = {{2, false, 0, 2}, {3, false, 0, 0}, {4, false, 0, 0}, {1, true, 0, 0},
               {2, false, 1, 4}, {2, false, 4, 3}, {0, false, 8, 2}, {1, true, 8, 1},
               {0, false, 9, 1}, {0, false, 2, 0}, {2, false, 5, 2}, {0, false, 15, 0}};
  for (const Case& c : cases) {
    RGearboxC2 g;
    // Mask 9 sets the latch but also changes the state, so it must come before SetState. SetState
    // leaves the latch alone: from state 1 with the latch, mask 8 stays at 1.
    if (c.latched) g.Update(9);
    g.SetState(c.from);
    g.Update(c.mask);
    EXPECT_EQ(g.GetState(), c.want) << c.from << " mask " << c.mask;
    EXPECT_EQ(g.GetLastMask(), c.mask);
  }
  EXPECT_STREQ(RGearboxC2::GetStateName(7), "<?stateOut?>");
}

}  // namespace
