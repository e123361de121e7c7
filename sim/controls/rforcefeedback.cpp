/*
 * Fills the wave tables once, then sums the effects' outputs on each update, without limiting the
 * total; a reader that needs a bound must clamp it.
 */
#include "sim/controls/rforcefeedback.h"

#include <cmath>

#include "naxo/core/qdebug.h"
#include "naxo/core/qrandom.h"

RForceFeedback::RForceFeedback() {
  constexpr int n = RForceFeedbackEffect::kSamples;
  QRandom random;
  for (int i = 0; i < n; i++) {
    const float f = static_cast<float>(i);
    tables[0][i] = std::sin(f * 2.0f * static_cast<float>(M_PI) / n);
    constexpr float half = n / 2.0f;
    // Rises from -1 at sample 0 through 0 at 250 to 1 at 500, then falls through 0 at 750.
    tables[1][i] = i < n / 2 ? f / half * 2.0f - 1.0f : 1.0f - (f - half) / half * 2.0f;
    tables[2][i] = i < n / 2 ? 1.0f : -1.0f;
    tables[3][i] = static_cast<float>(random.Next() % 16383) / 16384.0f * 2.0f - 1.0f;
  }
}

RForceFeedback::~RForceFeedback() = default;

bool RForceFeedback::AddEffect(RForceFeedbackEffect* effect) {
  if (!effect) return false;
  if (count >= kMaxEffects) {
    qwarn("RForceFeedback:AddEffect(); out of effect space");
    return false;
  }
  if (effect->GetOwner()) {
    qwarn("RForceFeedback:AddEffect(); effect was already added somewhere");
    return false;
  }
  // The effect reads its wave table through this pointer; without an owner, table waves give 0.
  effect->SetOwner(this);
  effects[count++].reset(effect);
  return true;
}

void RForceFeedback::Update(int timeMs) {
  float sum = 0.0f;
  for (int i = 0; i < count; i++) {
    effects[i]->Update(timeMs);
    sum += effects[i]->GetOutput();
  }
  total = sum;
}

const float* RForceFeedback::GetWaveTable(int type) const {
  if (type < 0 || type >= RForceFeedbackEffect::kWaveTypes) {
    qwarn("RForceFeedback:GetWaveTable(%d) out of range", type);
    return nullptr;
  }
  return tables[type].data();
}

// Pointers obtained from GetEffect dangle after this. The total is zeroed too, so no old torque
// remains readable.
void RForceFeedback::Clear() {
  for (int i = 0; i < count; i++)
    effects[i].reset();
  count = 0;
  total = 0.0f;
}
