// Force-feedback effects on a wheel whose haptic half is the recording back end: each kind's
// parameters, updates in place, and an effect that could not be set up doing nothing.
#include "sim/controls/qdxffeffect.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/joystick/jsrecordinghaptic.h"
#include "platform/joystick/tests/support/virtualjoystick.h"
#include "sim/controls/qdxjoy.h"
#include "testsupport/warningcapture.h"

namespace {

class QDXFFEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (VirtualJoystick::OtherDevices() > 0) GTEST_SKIP() << "a real controller is attached";
    previous = JsSetHapticOpener([this](const char*) {
      auto h = std::make_unique<JsRecordingHaptic>();
      h->features &= features;
      haptic = h.get();
      return std::unique_ptr<JsHaptic>(std::move(h));
    });
  }
  void TearDown() override { JsSetHapticOpener(std::move(previous)); }

  uint32_t features = ~0u;
  JsRecordingHaptic* haptic = nullptr;
  JsHapticOpener previous;
};

TEST_F(QDXFFEffectTest, EachKindCarriesItsParameters) {
  VirtualJoystick wheel;
  QDXJoy joy(0);
  ASSERT_TRUE(joy.Open());
  ASSERT_TRUE(joy.HasForceFeedback());
  EXPECT_EQ(joy.GetEffectBits(),
            QDXJoy::EFFECT_CONSTANT | QDXJoy::EFFECT_FRICTION | QDXJoy::EFFECT_INERTIA);
  QDXFFEffect periodic(&joy), inertia(&joy), constant(&joy);
  ASSERT_TRUE(periodic.SetupPeriodicForce());
  EXPECT_EQ(periodic.GetParameters().type, JsEffect::TRIANGLE);
  EXPECT_EQ(periodic.GetParameters().periodUs, 100000);
  EXPECT_EQ(periodic.GetParameters().magnitude, 0);
  ASSERT_TRUE(periodic.UpdatePeriodicForce(4000, 50000));
  const JsEffect* sent = haptic->Find(JsEffect::TRIANGLE);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->gain, 4000);
  EXPECT_EQ(sent->magnitude, 4000);
  EXPECT_EQ(sent->periodUs, 50000);
  EXPECT_EQ(sent->samplePeriodUs, 50000);
  ASSERT_TRUE(inertia.SetupInertiaForce(700));
  EXPECT_EQ(haptic->Find(JsEffect::INERTIA)->coefficient, 700);
  ASSERT_TRUE(constant.SetupConstantForce());
  ASSERT_TRUE(constant.UpdateConstantForce(-2500, 0));
  EXPECT_EQ(haptic->Find(JsEffect::CONSTANT)->magnitude, -2500);
  // Updates do not restart: one run each, however many updates.
  ASSERT_TRUE(constant.Start());
  ASSERT_TRUE(constant.UpdateConstantForce(100, 0));
  EXPECT_EQ(haptic->Count("run"), 1);
  EXPECT_EQ(haptic->Count("create"), 3);
  constant.Release();
  EXPECT_EQ(haptic->Find(JsEffect::CONSTANT), nullptr);
  EXPECT_FALSE(constant.Start());
}

TEST_F(QDXFFEffectTest, AnEffectThatWasNotSetUpDoesNothing) {
  features = ~static_cast<uint32_t>(JsHaptic::CAN_FRICTION);
  VirtualJoystick wheel;
  QDXJoy joy(0);
  ASSERT_TRUE(joy.Open());
  EXPECT_EQ(joy.GetEffectBits() & QDXJoy::EFFECT_FRICTION, 0u);
  WarningCapture w;
  QDXFFEffect friction(&joy);
  EXPECT_FALSE(friction.SetupFrictionForce(3000));
  EXPECT_EQ(w.Count("QDXFFEffect:SetupFrictionForce() failed (DIERR_UNSUPPORTED)"), 1);
  EXPECT_FALSE(friction.IsSetUp());
  EXPECT_FALSE(friction.UpdateFrictionForce(2000));
  EXPECT_FALSE(friction.Start());
  friction.Stop();
  EXPECT_EQ(w.Total(), 1) << w.All();
  EXPECT_EQ(haptic->Count("update"), 0);
  EXPECT_EQ(haptic->Count("run"), 0);
  // A wheel without a haptic half refuses every effect the same way.
  QDXFFEffect none(nullptr);
  EXPECT_FALSE(none.SetupConstantForce());
  EXPECT_EQ(w.Count("QDXFFEffect:SetupConstantForce() failed (DIERR_NOTINITIALIZED)"), 1);
}

}  // namespace
