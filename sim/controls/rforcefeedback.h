// RForceFeedback: the small software mixer whose sum is the torque sent to a wheel: up to 10
// effects over five fixed wave tables, updated to the simulation time. The controller engine
// owns one with its steering, kerb and road effects; joystick controllers read its total.
#pragma once

#include <array>
#include <memory>

#include "sim/controls/rforcefeedbackeffect.h"

class RForceFeedback {
 public:
  static constexpr int kMaxEffects = 10;

  // Fills the wave tables; the noise table comes from the project's seeded generator.
  RForceFeedback();
  ~RForceFeedback();
  RForceFeedback(const RForceFeedback&) = delete;
  RForceFeedback& operator=(const RForceFeedback&) = delete;

  // True: the mixer owns the effect from now on. False (no room, or the effect belongs to a
  // mixer already), with a warning: the caller keeps it.
  bool AddEffect(RForceFeedbackEffect* effect);
  // Updates every effect in order; the total is the sum of their outputs.
  void Update(int timeMs);
  float GetTotal() const { return total; }
  // Null, with a warning, outside 0..4.
  const float* GetWaveTable(int type) const;
  int GetEffectCount() const { return count; }
  RForceFeedbackEffect* GetEffect(int i) const {
    return i >= 0 && i < count ? effects[i].get() : nullptr;
  }
  // Deletes all effects.
  void Clear();

 private:
  std::array<std::unique_ptr<RForceFeedbackEffect>, kMaxEffects> effects;
  int count = 0;
  std::array<std::array<float, RForceFeedbackEffect::kSamples>, RForceFeedbackEffect::kWaveTypes>
      tables{};
  float total = 0.0f;
};
