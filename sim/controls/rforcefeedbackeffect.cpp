#include "sim/controls/rforcefeedbackeffect.h"

#include <cassert>
#include <cmath>

#include "sim/controls/rforcefeedback.h"

RForceFeedbackEffect::RForceFeedbackEffect(int type) : waveType(type) {
  assert(type >= 0 && type < kWaveTypes);
}

void RForceFeedbackEffect::Update(int timeMs) {
  if (waveType == WAVE_CONSTANT) {
    value = 1.0f;
  } else {
    // Whole samples only; in double and reduced at once, so that a long jump of the clock or
    // a large frequency cannot overflow the phase.
    double step = std::trunc((static_cast<double>(timeMs) - lastTimeMs) * frequency);
    if (!std::isfinite(step)) step = 0.0;
    double p = std::fmod(phase + std::fmod(step, kSamples), kSamples);
    if (p < 0) p += kSamples;
    phase = static_cast<int>(p) % kSamples;
    lastTimeMs = timeMs;
    if (waveType == WAVE_SQUARE) {
      value = phase < kSamples / 2 ? -1.0f : 1.0f;
    } else {
      const float* table = owner ? owner->GetWaveTable(waveType) : nullptr;
      value = table ? table[phase] : 0.0f;
    }
  }
  output = value * gain;
}
