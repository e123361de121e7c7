// The joystick layer against SDL's virtual joysticks: opening by position, the state in the
// callers' units, a device unplugged and plugged in again, device commands and the haptic
// opener.
#include "platform/joystick/jsdevice.h"

#include <gtest/gtest.h>

#include "platform/joystick/jsrecordinghaptic.h"
#include "platform/joystick/jsresult.h"
#include "support/virtualjoystick.h"

namespace {

// Opens by fixed positions. A real controller could occupy position 0 and shift the virtual ones,
// so the tests are skipped when one is attached.
class JsDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (VirtualJoystick::OtherDevices() > 0) GTEST_SKIP() << "a real controller is attached";
  }
};

TEST_F(JsDeviceTest, OpensByPositionAndReadsScaledState) {
  VirtualJoystick wheel;
  ASSERT_TRUE(wheel.IsAttached()) << SDL_GetError();
  EXPECT_EQ(JsDevice::CountAttached(), 1);
  JsDevice missing;
  // With one controller attached, skipping one leaves none to open.
  EXPECT_EQ(missing.Open(1), JS_NOTFOUND);
  EXPECT_FALSE(missing.IsOpen());

  JsDevice d;
  ASSERT_EQ(d.Open(0), JS_OK);
  EXPECT_STREQ(d.GetName(), "Tovik Test Wheel");
  EXPECT_EQ(d.GetHaptic(), nullptr);  // a virtual device has no haptic half
  // Covers both ends of the raw range, where -32768 and 32767 must both reach full scale, and
  // small values that show truncation toward zero: 100 * 1000 / 32767 is 3.05 and gives 3, while
  // -100 gives -3.
  const struct {
    int16_t raw;
    int scaled;
  } axes[] = {{16384, 500},   {-32768, -1000}, {32767, 1000}, {0, 0},
              {-16384, -500}, {100, 3},        {-100, -3},    {8192, 250}};
  for (int i = 0; i < 8; i++)
    wheel.SetAxis(i, axes[i].raw);
  const struct {
    uint8_t bits;
    int angle;
  } hats[] = {{SDL_HAT_RIGHT, 9000},
              {SDL_HAT_CENTERED, -1},
              {SDL_HAT_LEFTUP, 31500},
              {SDL_HAT_DOWN, 18000}};
  for (int i = 0; i < 4; i++)
    wheel.SetHat(i, hats[i].bits);
  // The first and last buttons, so that an off-by-one in the loop over the buttons would show.
  wheel.SetButton(0, true);
  wheel.SetButton(31, true);
  JsState s;
  ASSERT_EQ(d.Poll(&s), JS_OK);
  for (int i = 0; i < 8; i++)
    EXPECT_EQ(s.axes[i], axes[i].scaled) << "axis " << i;
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(s.hats[i], hats[i].angle) << "hat " << i;
  for (int i = 0; i < 32; i++)
    EXPECT_EQ(s.buttons[i], i == 0 || i == 31 ? 1 : 0) << "button " << i;
}

// Walks through the whole cycle: attached, lost, still missing, returned. The new virtual device
// has the same name and type as the old one, which lets Acquire match it by identifier.
TEST_F(JsDeviceTest, UnpluggedDeviceIsLostUntilItReturns) {
  VirtualJoystick wheel;
  JsDevice d;
  ASSERT_EQ(d.Open(0), JS_OK);
  EXPECT_EQ(d.Acquire(), JS_OK);
  wheel.Detach();
  JsState s;
  EXPECT_EQ(d.Poll(&s), JS_INPUTLOST);
  EXPECT_EQ(d.Acquire(), JS_INPUTLOST);
  // A failed Acquire must leave the device lost, not closed, so Poll still answers JS_INPUTLOST
  // rather than JS_NOTINITIALIZED.
  EXPECT_EQ(d.Poll(&s), JS_INPUTLOST);
  wheel.Attach();
  // Set after Attach, since the axis belongs to the new SDL device. Reading 1000 below proves that
  // Poll uses the reopened handle and not the old one.
  wheel.SetAxis(2, 32767);
  ASSERT_EQ(d.Acquire(), JS_OK);
  ASSERT_EQ(d.Poll(&s), JS_OK);
  EXPECT_EQ(s.axes[2], 1000);
  // Never opened: nothing to acquire.
  JsDevice closed;
  EXPECT_EQ(closed.Acquire(), JS_NOTINITIALIZED);
  EXPECT_EQ(closed.Unacquire(), JS_NOTINITIALIZED);
  EXPECT_EQ(closed.Poll(&s), JS_NOTINITIALIZED);
}

TEST_F(JsDeviceTest, DeviceCommandsReachTheDeviceOrAreRefused) {
  VirtualJoystick wheel;
  VirtualJoystick plain("Tovik Test Pedals", false);
  // Declared after the virtual joysticks and so destroyed before them, while SDL's joystick
  // subsystem is still running.
  JsDevice d, p;
  ASSERT_EQ(d.Open(0), JS_OK);
  ASSERT_EQ(p.Open(1), JS_OK);
  ASSERT_STREQ(p.GetName(), "Tovik Test Pedals");
  const uint8_t bytes[] = {1, 2, 3, 250};
  EXPECT_EQ(d.SendEffect(bytes, 4), JS_OK);
  ASSERT_EQ(wheel.commands.size(), 1u);
  EXPECT_EQ(wheel.commands[0], std::vector<uint8_t>(bytes, bytes + 4));
  EXPECT_EQ(p.SendEffect(bytes, 4), JS_UNSUPPORTED);
}

TEST_F(JsDeviceTest, HapticOpenerGivesTheDeviceItsForceFeedback) {
  VirtualJoystick wheel;
  std::string asked;
  JsRecordingHaptic* made = nullptr;
  JsHapticOpener previous = JsSetHapticOpener([&](const char* product) {
    asked = product;
    auto h = std::make_unique<JsRecordingHaptic>();
    made = h.get();
    return std::unique_ptr<JsHaptic>(std::move(h));
  });
  {
    // The inner scope ends the device, and with it the recorder it owns; made may be followed only
    // inside.
    JsDevice d;
    ASSERT_EQ(d.Open(0), JS_OK);
    EXPECT_EQ(asked, "Tovik Test Wheel");
    EXPECT_EQ(d.GetHaptic(), made);
  }
  // The opener is shared by the whole process and captures locals by reference. Left installed, it
  // would make a later Open write to variables that no longer exist.
  JsSetHapticOpener(std::move(previous));
}

}  // namespace
