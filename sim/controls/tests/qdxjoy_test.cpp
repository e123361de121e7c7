// Game controllers through the input classes, on SDL's virtual joysticks: opening by position,
// the result names, an unplugged wheel with its bounded reports, acquiring, the shared input
// system and the rpm-lights command.
#include "sim/controls/qdxjoy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/joystick/jsresult.h"
#include "platform/joystick/tests/support/virtualjoystick.h"
#include "sim/controls/qdxinput.h"
#include "testsupport/warningcapture.h"

namespace {

class QDXJoyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (VirtualJoystick::OtherDevices() > 0) GTEST_SKIP() << "a real controller is attached";
    QDXJoy::ResetPollReports();
  }
  void TearDown() override { QDXJoy::ResetPollReports(); }
};

std::vector<uint8_t> LightsBlock(float current, float first, float redline) {
  std::vector<uint8_t> b(20);
  const uint32_t head[2] = {20, 1};
  const float values[3] = {current, first, redline};
  for (int i = 0; i < 2; i++)
    for (int k = 0; k < 4; k++)
      b[i * 4 + k] = static_cast<uint8_t>(head[i] >> (8 * k));
  for (int i = 0; i < 3; i++) {
    uint32_t v;
    memcpy(&v, &values[i], 4);
    for (int k = 0; k < 4; k++)
      b[8 + i * 4 + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  return b;
}

TEST_F(QDXJoyTest, OpensThePositionAskedFor) {
  VirtualJoystick wheel;
  WarningCapture w(WarningCapture::MUTE_DEBUG);
  QDXJoy second(1);
  EXPECT_STREQ(second.GetName(), "QDXJoy");
  EXPECT_FALSE(second.Open());
  EXPECT_EQ(w.Count("QDXJoy: can't create/find joystick #1"), 1) << w.All();
  EXPECT_FALSE(second.Acquire());  // nothing to take
  QDXJoy first(0);
  ASSERT_TRUE(first.Open());
  EXPECT_STREQ(first.GetName(), "Tovik Test Wheel");
  EXPECT_STREQ(first.GetLabel().cstr(), "Joystick");
  EXPECT_FALSE(first.HasForceFeedback());
  EXPECT_TRUE(first.Acquire());
  wheel.SetHat(0, SDL_HAT_RIGHT);
  wheel.SetAxis(0, 16384);
  wheel.SetButton(7, true);
  first.Poll();
  EXPECT_EQ(first.GetPOV(0), 9000);
  EXPECT_EQ(first.GetPOV(1), -1);
  EXPECT_EQ(first.GetAxis(0), 500);
  EXPECT_EQ(first.GetButton(7), 1);
  EXPECT_EQ(w.Total(), 1) << w.All();
}

TEST_F(QDXJoyTest, ResultNames) {
  const struct {
    int code;
    const char* name;
  } cases[] = {{JS_OK, "DI_OK"},
               {JS_TRUNCATEDANDRESTARTED, "DI_TRUNCATEDANDRESTARTED"},
               {JS_PENDING, "E_PENDING"},
               {JS_HANDLEEXISTS, "DIERR_HANDLEEXISTS"},
               {JS_INPUTLOST, "DIERR_INPUTLOST"},
               {JS_ALREADYINITIALIZED, "DIERR_ALREADYINITIALIZED"},
               {JS_RESULT_COUNT, "DIERR_25"},
               {0x7004beef, "DIERR_7004beef"},
               {-1, "DIERR_ffffffff"}};
  for (const auto& c : cases)
    EXPECT_STREQ(QDXInput::GetErrorName(c.code), c.name) << c.code;
}

TEST_F(QDXJoyTest, UnpluggedWheelReportsFiveTimesReadsZeroAndReturns) {
  VirtualJoystick wheel;
  QDXJoy joy(0);
  ASSERT_TRUE(joy.Open());
  wheel.SetAxis(1, 32767);
  wheel.SetButton(3, true);
  joy.Poll();
  ASSERT_EQ(joy.GetAxis(1), 1000);
  WarningCapture w(WarningCapture::MUTE_DEBUG);
  wheel.Detach();
  for (int i = 0; i < 20; i++)
    joy.Poll();
  EXPECT_EQ(w.Count("QDXJoy:Poll(); can't poll controller (DIERR_INPUTLOST)"), 5) << w.All();
  EXPECT_EQ(w.Count("QDXJoy: too many poll failures; no more reporting"), 1);
  EXPECT_EQ(w.Total(), 6) << w.All();
  EXPECT_EQ(joy.GetAxis(1), 0);
  EXPECT_EQ(joy.GetButton(3), 0);
  EXPECT_EQ(joy.GetPOV(0), 0);
  // Acquiring a missing device says so.
  EXPECT_FALSE(joy.Acquire());
  EXPECT_EQ(w.Count("QDXJoy:Acquire(); failed (DIERR_\?\?\?/0x1e)"), 1) << w.All();
  wheel.Attach();
  wheel.SetAxis(1, -32768);
  joy.Poll();
  EXPECT_EQ(joy.GetAxis(1), -1000);
  EXPECT_EQ(w.Total(), 7) << w.All();
}

TEST_F(QDXJoyTest, TwoJoysticksShareOneInputSystem) {
  VirtualJoystick wheel;
  VirtualJoystick pedals("Tovik Test Pedals");
  ASSERT_EQ(QDXInput::GetGlobal(), nullptr);
  {
    QDXJoy a(0);
    QDXInput* shared = QDXInput::GetGlobal();
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->IsOpen());
    {
      QDXJoy b(1);
      EXPECT_EQ(QDXInput::GetGlobal(), shared);
      EXPECT_EQ(shared->GetOpenCount(), 2);
      ASSERT_TRUE(b.Open());
      EXPECT_STREQ(b.GetName(), "Tovik Test Pedals");
    }
    EXPECT_EQ(shared->GetOpenCount(), 1);
  }
  EXPECT_EQ(QDXInput::GetGlobal(), nullptr);
  WarningCapture w;
  QDXInput spare;
  spare.Close();
  EXPECT_EQ(w.Count("QDXInput:Close(); refCount already at 0"), 1);
}

TEST_F(QDXJoyTest, RpmLightsSendTheBlockOnlyWithTheExtension) {
  VirtualJoystick wheel;
  VirtualJoystick plain("Tovik Test Pedals", false);
  QDXJoy joy(0), pedals(1);
  ASSERT_TRUE(joy.Open());
  ASSERT_TRUE(pedals.Open());
  joy.SetLEDs(1.0f);
  EXPECT_TRUE(wheel.commands.empty());
  joy.SetExtensions(QDXJoy::EXT_RPM_LIGHTS);
  joy.SetLEDs(0.0005f);
  joy.SetLEDs(1.0f);
  joy.SetLEDs(0.25f);
  ASSERT_EQ(wheel.commands.size(), 3u);
  EXPECT_EQ(wheel.commands[0], LightsBlock(0.0f, 10.0f, 20.0f));
  EXPECT_EQ(wheel.commands[1], LightsBlock(1.0f, 0.0f, 1.0f));
  EXPECT_EQ(wheel.commands[2], LightsBlock(0.25f, 0.0f, 1.0f));
  // A device without the command says so once, though asked every output period.
  WarningCapture w;
  pedals.SetExtensions(QDXJoy::EXT_RPM_LIGHTS);
  for (int i = 0; i < 10; i++)
    pedals.SetLEDs(0.5f);
  EXPECT_EQ(w.Count("QDXJoy:SetLEDs() failed (not available)"), 1);
  EXPECT_EQ(w.Total(), 1) << w.All();
}

}  // namespace
