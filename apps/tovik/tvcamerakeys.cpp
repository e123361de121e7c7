/*
 * Turns the keypad keys held down at the moment of the call into camera changes. The car camera's
 * keys move rates, which drift back to zero once keys 1 to 9 are all up, while the edit camera's
 * keys move its parameters directly, scaled by the frame time. The field of view goes by single
 * degrees and keeps no state here.
 */
#include "apps/tovik/tvcamerakeys.h"

#include "apps/tovik/tvevents.h"

namespace {

constexpr int kCtrl = 17;
// Keypad 0 .. 9.
constexpr int kPad0 = 96;
constexpr float kAngleStep = 1.5f, kAngleLimit = 70.0f, kAngleDecay = 1.5f;
constexpr float kOffsetStep = 0.2f, kOffsetLimit = 20.0f, kOffsetDecay = 0.4f;
constexpr float kEditSpeed = 50.0f;
constexpr float kMaxFov = 179.0f, kMinFov = 2.0f;

bool Pad(int n) {
  return tvIsKeyDown(kPad0 + n);
}

// The limit is tested before the step, so a rate may pass it by less than one step.
void Raise(float* rate, float step, float limit) {
  if (*rate < limit) *rate += step;
}

void Lower(float* rate, float step, float limit) {
  if (*rate > -limit) *rate -= step;
}

// A rate within one step of zero is set to zero, so it cannot swing back and forth around it: an
// offset rate of 1.0 goes to about 0.6, 0.2 and then 0.
void Decay(float* rate, float by) {
  if (*rate > by)
    *rate -= by;
  else if (*rate < -by)
    *rate += by;
  else
    *rate = 0.0f;
}

}  // namespace

void tvCarCameraKeys(TvCameraUser* c) {
  float* ar = c->angleRate;
  float* orate = c->offsetRate;
  if (!tvIsKeyDown(kCtrl)) {
    if (Pad(4)) Raise(&ar[1], kAngleStep, kAngleLimit);
    if (Pad(6)) Lower(&ar[1], kAngleStep, kAngleLimit);
    if (Pad(8)) Raise(&ar[0], kAngleStep, kAngleLimit);
    if (Pad(2)) Lower(&ar[0], kAngleStep, kAngleLimit);
  } else {
    if (Pad(4)) Raise(&orate[0], kOffsetStep, kOffsetLimit);
    if (Pad(6)) Lower(&orate[0], kOffsetStep, kOffsetLimit);
    if (Pad(8)) Lower(&orate[1], kOffsetStep, kOffsetLimit);
    if (Pad(2)) Raise(&orate[1], kOffsetStep, kOffsetLimit);
  }
  if (Pad(7)) Lower(&ar[2], kAngleStep, kAngleLimit);
  if (Pad(9)) Raise(&ar[2], kAngleStep, kAngleLimit);
  if (Pad(1)) Lower(&orate[2], kOffsetStep, kOffsetLimit);
  if (Pad(3)) Raise(&orate[2], kOffsetStep, kOffsetLimit);
  if (Pad(5)) *c = TvCameraUser();
  bool any = false;
  for (int n = 1; n <= 9; n++)
    any = any || Pad(n);
  // The six rates fade together: one held key, 5 included, keeps the rates it does not touch from
  // decaying as well.
  if (any) return;
  for (int i = 0; i < 3; i++) {
    Decay(&ar[i], kAngleDecay);
    Decay(&orate[i], kOffsetDecay);
  }
}

void tvEditCameraParams(float params[3], float dt) {
  const float d = kEditSpeed * dt;
  if (Pad(4)) params[0] -= d;
  if (Pad(6)) params[0] += d;
  if (Pad(8)) params[1] += d;
  if (Pad(2)) params[1] -= d;
  if (Pad(1)) params[2] += d;
  if (Pad(3)) params[2] -= d;
}

float tvStepFov(float fovDeg, int direction) {
  if (direction > 0 && fovDeg < kMaxFov) return fovDeg + 1.0f;
  if (direction < 0 && fovDeg > kMinFov) return fovDeg - 1.0f;
  return fovDeg;
}
