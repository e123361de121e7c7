// Wheels through the controller engine: a controls file binds a virtual joystick's axes,
// buttons and hats to controls, and a force-feedback wheel (on the recording haptic back end)
// gets the mixer's torque, the speed-dependent friction and the rpm lights.
#include "sim/controls/rjoystickcontroller.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qinfo.h"
#include "platform/joystick/jsrecordinghaptic.h"
#include "platform/joystick/tests/support/virtualjoystick.h"
#include "sim/controls/qdxjoy.h"
#include "sim/controls/rcontrol.h"
#include "sim/controls/rcontrollerengine.h"
#include "support/testcontrolhost.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

// The four placeholders are filled in this order: index, force feedback, greatest torque, inertia.
// The fixed values return in the checks below: 10000 as the full force, 3000 as the friction at
// speed and 6000 as that at rest.
const char* const kWheelFile = R"(controllers
{
  wheel_joystick
  {
    index=%d
    force_feedback=%d
    max_torque=%d
    max_force=10000
    friction=3000
    stick_friction=6000
    inertia=%d
    extensions=1
    throttle
    {
      axis=x
    }
    horn
    {
      button=5
    }
    pov_yaw
    {
      pov=0
    }
  }
}
)";

// An engine over a controls file with one wheel; the haptic back end of every device opened
// while it lives is a recorder.
struct WheelRig {
  TempDir dir;
  TestControlHost host;
  std::unique_ptr<QInfo> mainIni;
  std::unique_ptr<RControllerEngine> engine;
  // Points to the recorder opened last. The device that asked for it owns it, so the pointer is
  // null before a connect and must not be used once the device has let go of it.
  JsRecordingHaptic* haptic = nullptr;
  // A mask over the recorder's features: all bits set takes nothing away, and a cleared bit makes
  // the wheel lack that ability.
  uint32_t hapticFeatures = ~0u;
  bool giveHaptic = true;
  JsHapticOpener previous;

  explicit WheelRig(int index = 0, int ff = 0, int maxTorque = 20, int inertia = 0) {
    // The opener holds this rig's address, so the rig must stay where it was built. It reads the
    // flag and the mask at each opening, so a test can change them after construction as long as
    // it does so before Connect.
    previous = JsSetHapticOpener([this](const char*) -> std::unique_ptr<JsHaptic> {
      if (!giveHaptic) return nullptr;
      auto h = std::make_unique<JsRecordingHaptic>();
      h->features &= hapticFeatures;
      haptic = h.get();
      return h;
    });
    char text[2048];
    snprintf(text, sizeof(text), kWheelFile, index, ff, maxTorque, inertia);
    TempDir::WriteFile(dir.File("wheel.ini"), text);
    TempDir::WriteFile(dir.File("main.ini"), "ini\n{\n  controls=wheel.ini\n}\n");
    mainIni = std::make_unique<QInfo>(dir.File("main.ini").c_str());
    host.mainIni = mainIni.get();
    host.folder = dir.Path();
    engine = std::make_unique<RControllerEngine>(&host);
  }
  ~WheelRig() {
    // The engine must go while this rig's opener is still in place. Left to the member order, it
    // would outlive the call that puts the previous opener back.
    engine.reset();
    JsSetHapticOpener(std::move(previous));
  }
  // Null if the first controller is missing or of another type.
  RJoystickController* Wheel() const {
    return dynamic_cast<RJoystickController*>(engine->GetController(0));
  }
  // The forced update ignores the polling period, so one step is enough to see a changed axis or
  // button.
  void Step() {
    host.simTime++;
    engine->Update(true);
  }
};

class RJoystickControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Joysticks are found by index, so a real device could take the place of the virtual one.
    if (VirtualJoystick::OtherDevices() > 0) GTEST_SKIP() << "a real controller is attached";
    // The count of reported poll failures is shared by all devices and outlives a test. One that
    // used it up would silence the warnings another test counts, hence the reset on both sides.
    QDXJoy::ResetPollReports();
  }
  void TearDown() override { QDXJoy::ResetPollReports(); }
};

TEST_F(RJoystickControllerTest, SecondJoystickWithOneAttachedDoesNotConnect) {
  VirtualJoystick device;
  // The index counts from zero, so 1 asks for a second joystick while only one is attached.
  WheelRig r(1);
  ASSERT_TRUE(r.engine->LoadControllers());
  WarningCapture w(WarningCapture::MUTE_DEBUG);
  EXPECT_FALSE(r.engine->Connect());
  EXPECT_EQ(w.Count("QDXJoy: can't create/find joystick #1"), 1) << w.All();
  EXPECT_EQ(w.Count("RJoystickController:Connect(); can't open controller wheel_joystick "
                    "(gamecontroller index 1)"),
            1)
      << w.All();
  EXPECT_EQ(r.Wheel()->GetDevice(), nullptr);
  // Without its device it reads nothing and sends nothing.
  r.Step();
  r.Wheel()->Output();
  EXPECT_FLOAT_EQ(r.Wheel()->GetAxis(0), 0.0f);
}

TEST_F(RJoystickControllerTest, ControlsReadTheWheel) {
  VirtualJoystick device;
  WheelRig r;
  ASSERT_TRUE(r.engine->LoadControllers());
  ASSERT_STREQ(r.Wheel()->GetTypeName(), "joystick");
  ASSERT_TRUE(r.engine->Connect());
  // The axis is scaled by its full range: 16384 / 32767 is about 0.50002, hence the tolerance in
  // the check.
  device.SetAxis(0, 16384);
  device.SetButton(5, true);
  device.SetHat(0, SDL_HAT_RIGHT);
  r.Step();
  EXPECT_NEAR(r.engine->GetControlValue(RControllerEngine::CONTROL_THROTTLE), 0.5f, 0.002f);
  EXPECT_FLOAT_EQ(r.engine->GetControlValue(RControllerEngine::CONTROL_HORN), 1.0f);
  EXPECT_FLOAT_EQ(r.engine->GetControlValue(24), 9000.0f);  // pov_yaw carries the angle
  device.SetHat(0, SDL_HAT_CENTERED);
  device.SetAxis(0, 32767);
  r.Step();
  // A centred hat has no angle and reads -1, which stays distinct from 0, the angle of straight
  // up.
  EXPECT_FLOAT_EQ(r.engine->GetControlValue(24), -1.0f);
  EXPECT_FLOAT_EQ(r.engine->GetControlValue(RControllerEngine::CONTROL_THROTTLE), 1.0f);

  WarningCapture w;
  RJoystickController* wheel = r.Wheel();
  EXPECT_EQ(wheel->GetAxis(8), 0.0f);
  EXPECT_EQ(wheel->GetAxis(-1), 0.0f);
  EXPECT_EQ(wheel->GetButton(32), 0);
  // A bad hat index gives 0 and not the -1 of a centred hat, so the value alone does not tell the
  // caller that the index was wrong.
  EXPECT_EQ(wheel->GetPOV(4), 0);
  EXPECT_EQ(w.Count("RJoystickCtrl: bad axis (8)"), 1);
  EXPECT_EQ(w.Count("RJoystickCtrl: bad axis (-1)"), 1);
  EXPECT_EQ(w.Count("RJoystickCtrl: bad button index (32)"), 1);
  EXPECT_EQ(w.Count("RJoystickCtrl: bad pov index (4)"), 1);
  EXPECT_EQ(w.Total(), 4) << w.All();
  EXPECT_TRUE(r.engine->Disconnect());
}

TEST_F(RJoystickControllerTest, UnpluggedWheelGivesUpReportingAndComesBack) {
  VirtualJoystick device;
  WheelRig r;
  ASSERT_TRUE(r.engine->LoadControllers());
  ASSERT_TRUE(r.engine->Connect());
  device.SetAxis(0, 32767);
  r.Step();
  ASSERT_FLOAT_EQ(r.engine->GetControlValue(RControllerEngine::CONTROL_THROTTLE), 1.0f);
  WarningCapture w(WarningCapture::MUTE_DEBUG);
  device.Detach();
  // All fifty polls fail, but only five are reported, followed by one closing notice: six warnings
  // in all.
  for (int i = 0; i < 50; i++)
    r.Step();
  EXPECT_EQ(w.Count("can't poll controller (DIERR_INPUTLOST)"), 5) << w.All();
  EXPECT_EQ(w.Count("too many poll failures; no more reporting"), 1);
  EXPECT_EQ(w.Total(), 6) << w.All();
  // The axis was at full when the wheel went away. It must fall to zero, or the car would keep its
  // throttle.
  EXPECT_FLOAT_EQ(r.engine->GetControlValue(RControllerEngine::CONTROL_THROTTLE), 0.0f);
  device.Attach();
  device.SetAxis(0, 16384);
  // The wheel is read again without a second Connect.
  r.Step();
  EXPECT_NEAR(r.engine->GetControlValue(RControllerEngine::CONTROL_THROTTLE), 0.5f, 0.002f);
}

// The rpm-lights block: {20, 1, current, first, redline}, little-endian.
std::vector<uint8_t> Lights(float current, float first, float redline) {
  std::vector<uint8_t> b(20, 0);
  const float floats[3] = {current, first, redline};
  for (int i = 0; i < 5; i++) {
    uint32_t v = i == 0 ? 20 : 1;
    // Copies the bits of the float, not its rounded value: 1.0f becomes 0x3F800000, stored below
    // as 00 00 80 3F.
    if (i >= 2) memcpy(&v, &floats[i - 2], 4);
    for (int k = 0; k < 4; k++)
      b[i * 4 + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  return b;
}

TEST_F(RJoystickControllerTest, ConnectSetsUpAndStartsTheThreeEffects) {
  VirtualJoystick device;
  WheelRig r(0, 1, 20, 250);
  ASSERT_TRUE(r.engine->LoadControllers());
  WarningCapture w(WarningCapture::MUTE_DEBUG);
  ASSERT_TRUE(r.engine->Connect());
  ASSERT_NE(r.haptic, nullptr);
  EXPECT_TRUE(r.Wheel()->DeviceCanForceFeedback());
  EXPECT_FALSE(r.haptic->autoCenter);
  // The wheel's own centring spring is switched off before any effect is made, so that it does not
  // add to the computed force.
  EXPECT_EQ(r.haptic->calls.front(), "autocenter off");
  const JsEffect* constant = r.haptic->Find(JsEffect::CONSTANT);
  const JsEffect* friction = r.haptic->Find(JsEffect::FRICTION);
  const JsEffect* inertia = r.haptic->Find(JsEffect::INERTIA);
  ASSERT_TRUE(constant && friction && inertia);
  // The constant force starts at zero, so the wheel does not pull before the first output.
  EXPECT_EQ(constant->magnitude, 0);
  EXPECT_EQ(friction->coefficient, 3000);
  EXPECT_EQ(inertia->coefficient, 250);
  EXPECT_EQ(constant->gain, 10000);
  EXPECT_EQ(r.haptic->Count("run"), 3);
  for (const auto& [id, on] : r.haptic->running)
    EXPECT_TRUE(on) << id;
  EXPECT_EQ(w.Total(), 0) << w.All();
}

TEST_F(RJoystickControllerTest, TorqueFrictionAndLightsFollowTheCar) {
  VirtualJoystick device;
  WheelRig r(0, 1);
  ASSERT_TRUE(r.engine->LoadControllers());
  ASSERT_TRUE(r.engine->Connect());
  float torque = 0, speed = 0;
  // Output asks the host for fresh inputs through this callback, so changing the two captured
  // variables is enough to feed the next case.
  r.host.forceFeedback = [&] { r.engine->SetForceFeedback(torque, 0, speed, 0); };
  r.host.hasCar = true;
  // Force is torque / 20 * 10000, cut at both ends: 5 gives 2500, and -40 would give -20000 but
  // stops at -10000. Friction falls in a straight line from 6000 at rest to 3000 at 20 m/s: at 5
  // m/s it is 6000 - 3000 * 5 / 20 = 5250.
  const struct {
    bool computer;
    float torque, speed, rpm;
    int force, friction;
  } cases[] = {
      {false, 20, 0, 0.5f, 10000, 6000},  // 20 Nm: the full force; at rest: stick friction
      {false, 10, 10, 1.0f, 5000, 4500},  // the friction halfway down at 10 m/s
      {false, -40, 20, 0.0f, -10000, 3000}, {false, 5, 35, 0.25f, 2500, 3000},
      {true, 20, 5, 0.75f, 0, 5250},  // the computer drives: no force, the rest goes on
  };
  // Looked up once, since the outputs change the effects in place and make no new ones.
  const JsEffect* constant = r.haptic->Find(JsEffect::CONSTANT);
  const JsEffect* friction = r.haptic->Find(JsEffect::FRICTION);
  for (const auto& c : cases) {
    torque = c.torque;
    speed = c.speed;
    r.host.car.computerDriven = c.computer;
    r.host.car.speed = c.speed;
    r.host.car.rpmWarning = c.rpm;
    // Emptied for each case, so that the single command found below belongs to this output.
    device.commands.clear();
    r.Wheel()->Output();
    EXPECT_EQ(constant->magnitude, c.force) << c.torque << " " << c.speed;
    EXPECT_EQ(friction->coefficient, c.friction) << c.speed;
    ASSERT_EQ(device.commands.size(), 1u);
    EXPECT_EQ(device.commands[0],
              c.rpm >= 0.001f ? Lights(c.rpm, 0.0f, 1.0f) : Lights(0.0f, 10.0f, 20.0f));
  }
  // The inputs are asked for in every case, also when the computer drives and the force stays
  // zero.
  EXPECT_EQ(r.host.forceFeedbackRequests, 5);
  // Without a local car: no force, and neither lights nor friction.
  r.host.hasCar = false;
  device.commands.clear();
  // The friction effect has the id 2 in the recorder; its count must not grow without a car.
  const int frictionUpdates = r.haptic->Count("update 2");
  r.Wheel()->Output();
  EXPECT_EQ(constant->magnitude, 0);
  EXPECT_EQ(r.haptic->Count("update 2"), frictionUpdates);
  EXPECT_TRUE(device.commands.empty());
}

TEST_F(RJoystickControllerTest, NoTorqueRangeSendsNothing) {
  VirtualJoystick device;
  // With a greatest torque of zero there is no scale from torque to force, as it would mean
  // dividing by zero.
  WheelRig r(0, 1, 0);
  ASSERT_TRUE(r.engine->LoadControllers());
  ASSERT_TRUE(r.engine->Connect());
  r.host.hasCar = true;
  r.host.simTime = 1;
  r.engine->OutputIfDue();
  r.Wheel()->Output();
  EXPECT_EQ(r.haptic->Count("create"), 3);
  EXPECT_EQ(r.haptic->Count("run"), 3);
  // The effects were made and started by Connect, but neither output changes them, even though
  // both still ask the host for the inputs.
  EXPECT_EQ(r.haptic->Count("update"), 0);
  EXPECT_TRUE(device.commands.empty());
  EXPECT_EQ(r.host.forceFeedbackRequests, 2);
}

TEST_F(RJoystickControllerTest, MissingForceFeedbackIsSkippedWithOneWarning) {
  VirtualJoystick device;
  {
    // The inner block ends this rig before the next one is built, so the two openers are installed
    // and put back in turn.
    WheelRig r(0, 1);
    r.giveHaptic = false;
    ASSERT_TRUE(r.engine->LoadControllers());
    WarningCapture w(WarningCapture::MUTE_DEBUG);
    ASSERT_TRUE(r.engine->Connect());
    EXPECT_EQ(w.Count("Controller wheel_joystick can't do force feedback; disabling FF"), 1);
    EXPECT_FALSE(r.Wheel()->GetFlags() & RController::FORCE_FEEDBACK);
    r.host.hasCar = true;
    r.Wheel()->Output();
    // With the flag cleared, Output does not even ask the host for the force inputs.
    EXPECT_EQ(r.host.forceFeedbackRequests, 0);
    EXPECT_EQ(w.Total(), 1) << w.All();
  }
  WheelRig r(0, 1);
  // Takes away just two abilities; the constant force and the friction must go on working.
  r.hapticFeatures = ~static_cast<uint32_t>(JsHaptic::CAN_INERTIA | JsHaptic::CAN_AUTOCENTER);
  ASSERT_TRUE(r.engine->LoadControllers());
  WarningCapture w(WarningCapture::MUTE_DEBUG);
  ASSERT_TRUE(r.engine->Connect());
  r.host.hasCar = true;
  r.host.forceFeedback = [&] { r.engine->SetForceFeedback(10, 0, 0, 0); };
  // Several outputs show that the warnings come from the set-up alone and are not repeated at each
  // step.
  for (int i = 0; i < 3; i++)
    r.Wheel()->Output();
  EXPECT_EQ(w.Count("QDXFFEffect:SetupInertiaForce() failed (DIERR_UNSUPPORTED)"), 1);
  EXPECT_EQ(w.Count("QDXJoy:DisableAutoCenter() failed (DIERR_UNSUPPORTED)"), 1);
  EXPECT_EQ(w.Total(), 2) << w.All();
  // Half of the 20 Nm gives half of the full force, so the failed inertia effect did not stop the
  // others.
  EXPECT_EQ(r.haptic->Find(JsEffect::CONSTANT)->magnitude, 5000);
  EXPECT_EQ(r.haptic->Find(JsEffect::INERTIA), nullptr);
}

}  // namespace
