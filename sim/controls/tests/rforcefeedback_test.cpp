// The force-feedback mixer: wave tables, the phase steps of an effect, the effect table's
// limits and the engine's three inputs.
#include "sim/controls/rforcefeedback.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/controls/rcontrollerengine.h"
#include "support/testcontrolhost.h"
#include "testsupport/warningcapture.h"

namespace {

TEST(RForceFeedback, WaveTables) {
  RForceFeedback mixer;
  const float* sine = mixer.GetWaveTable(0);
  const float* triangle = mixer.GetWaveTable(1);
  const float* square = mixer.GetWaveTable(2);
  const float* noise = mixer.GetWaveTable(3);
  EXPECT_NEAR(sine[250], 1.0f, 1e-6);
  EXPECT_NEAR(sine[750], -1.0f, 1e-6);
  EXPECT_FLOAT_EQ(triangle[0], -1.0f);
  EXPECT_FLOAT_EQ(triangle[250], 0.0f);
  EXPECT_FLOAT_EQ(triangle[500], 1.0f);
  EXPECT_FLOAT_EQ(triangle[750], 0.0f);
  EXPECT_FLOAT_EQ(square[499], 1.0f);
  EXPECT_FLOAT_EQ(square[500], -1.0f);
  float lo = 1, hi = -1;
  for (int i = 0; i < 1000; i++) {
    lo = std::min(lo, noise[i]);
    hi = std::max(hi, noise[i]);
  }
  EXPECT_GE(lo, -1.0f);
  EXPECT_LT(hi, 1.0f);
  EXPECT_LT(lo, -0.9f);
  EXPECT_GT(hi, 0.9f);
  // The same draws in every mixer.
  RForceFeedback other;
  EXPECT_EQ(other.GetWaveTable(3)[123], noise[123]);
  WarningCapture w;
  EXPECT_EQ(mixer.GetWaveTable(5), nullptr);
  EXPECT_EQ(mixer.GetWaveTable(-1), nullptr);
  EXPECT_EQ(w.Count("RForceFeedback:GetWaveTable(5) out of range"), 1);
  EXPECT_EQ(w.Total(), 2);
}

TEST(RForceFeedback, EffectPhaseSteps) {
  RForceFeedback mixer;
  auto* tri = new RForceFeedbackEffect(RForceFeedbackEffect::WAVE_TRIANGLE);
  auto* square = new RForceFeedbackEffect(RForceFeedbackEffect::WAVE_SQUARE);
  auto* constant = new RForceFeedbackEffect(RForceFeedbackEffect::WAVE_CONSTANT);
  ASSERT_TRUE(mixer.AddEffect(tri));
  ASSERT_TRUE(mixer.AddEffect(square));
  ASSERT_TRUE(mixer.AddEffect(constant));
  tri->gain = 2.0f;
  constant->gain = 3.0f;
  const struct {
    float frequency;
    int timeMs;
    int phase;
  } steps[] = {
      {1.0f, 250, 250},   // one sample per ms
      {0.5f, 251, 250},   // half a sample: no step
      {20.0f, 301, 250},  // 1000 samples: a whole period
      {20.0f, 311, 450},  //
      {1.0f, 100, 239},   // time went back 211 ms: wraps up by 1000
      {1e9f, 200, 239},   // a huge step (a whole number of periods) stays in range
  };
  for (const auto& s : steps) {
    tri->frequency = s.frequency;
    mixer.Update(s.timeMs);
    EXPECT_EQ(tri->GetPhase(), s.phase) << s.timeMs;
    EXPECT_FLOAT_EQ(tri->GetOutput(), 2.0f * mixer.GetWaveTable(1)[s.phase]) << s.timeMs;
  }
  // The square wave is computed: -1 in the first half.
  EXPECT_FLOAT_EQ(square->GetValue(), square->GetPhase() < 500 ? -1.0f : 1.0f);
  EXPECT_FLOAT_EQ(constant->GetOutput(), 3.0f);
  EXPECT_FLOAT_EQ(mixer.GetTotal(), tri->GetOutput() + square->GetOutput() + 3.0f);
  mixer.Clear();
  EXPECT_EQ(mixer.GetEffectCount(), 0);
}

TEST(RForceFeedback, EffectTableLimits) {
  RForceFeedback mixer, other;
  WarningCapture w;
  RForceFeedbackEffect* first = nullptr;
  for (int i = 0; i < 10; i++) {
    auto* e = new RForceFeedbackEffect(RForceFeedbackEffect::WAVE_SINE);
    if (!first) first = e;
    ASSERT_TRUE(mixer.AddEffect(e));
  }
  RForceFeedbackEffect eleventh(RForceFeedbackEffect::WAVE_SINE);
  EXPECT_FALSE(mixer.AddEffect(&eleventh));
  EXPECT_EQ(w.Count("RForceFeedback:AddEffect(); out of effect space"), 1);
  EXPECT_EQ(mixer.GetEffectCount(), 10);
  EXPECT_EQ(eleventh.GetOwner(), nullptr);
  EXPECT_FALSE(other.AddEffect(first));
  EXPECT_EQ(w.Count("RForceFeedback:AddEffect(); effect was already added somewhere"), 1);
  EXPECT_EQ(first->GetOwner(), &mixer);
}

TEST(RForceFeedback, EngineInputs) {
  TestControlHost host;
  RControllerEngine engine(&host);
  RForceFeedback* mixer = engine.GetForceFeedback();
  ASSERT_EQ(mixer->GetEffectCount(), 3);
  EXPECT_EQ(mixer->GetEffect(0), engine.GetSteeringEffect());
  EXPECT_EQ(engine.GetSteeringEffect()->GetWaveType(), RForceFeedbackEffect::WAVE_CONSTANT);
  EXPECT_EQ(engine.GetKerbEffect()->GetWaveType(), RForceFeedbackEffect::WAVE_TRIANGLE);
  EXPECT_EQ(engine.GetRoadEffect()->GetWaveType(), RForceFeedbackEffect::WAVE_NOISE);
  const struct {
    float rumble, speed;
    float kerbGain, kerbFrequency;
  } cases[] = {
      {5000, 0, 0, 0},  // standing still: no rumble whatever the kerb
      {5000, 0.019f, 0, 0.0095f},
      {5000, 10, 5, 5},     // half the speed in Hz
      {5000, 100, 5, 20},   // capped at 20 Hz
      {50000, 30, 10, 15},  // amplitude capped at 10
      {-3000, 30, 0, 15},
  };
  for (const auto& c : cases) {
    engine.SetForceFeedback(7.5f, c.rumble, c.speed, 0.25f);
    EXPECT_FLOAT_EQ(engine.GetKerbEffect()->gain, c.kerbGain) << c.rumble << " " << c.speed;
    EXPECT_FLOAT_EQ(engine.GetKerbEffect()->frequency, c.kerbFrequency) << c.speed;
    EXPECT_FLOAT_EQ(engine.GetSteeringEffect()->gain, 7.5f);
    EXPECT_FLOAT_EQ(engine.GetRoadEffect()->gain, 0.25f);
  }
  // The mixer runs at the simulation time: the road noise walks one sample per ms.
  host.simTime = 40;
  engine.SetForceFeedback(7.5f, 0, 0, 0.25f);
  EXPECT_EQ(engine.GetRoadEffect()->GetPhase(), 40);
  EXPECT_FLOAT_EQ(mixer->GetTotal(),
                  7.5f + 0.25f * mixer->GetWaveTable(RForceFeedbackEffect::WAVE_NOISE)[40]);
}

}  // namespace
