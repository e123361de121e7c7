/*
 * Runs a countdown machine for lightning: wait for a strike, then alternate flashes and dark gaps
 * until the strike's flashes are used up. Update drives Step once per millisecond, and
 * GetFlashIntensity turns the remaining flash time into brightness.
 */
#include "physics/plightning.h"

#include <cmath>

#include "physics/prandom15.h"

PLightning::PLightning() : nextStrike(7000 + PRandom15() % 10000) {}

float PLightning::GetFlashIntensity() const {
  if (flashOverride >= 0) return flashOverride;
  if (rainLevel == 0 || flashCountdown <= 0) return 0;
  if (flashCountdown >= 200) return 1;
  // The last 200 steps fade out linearly: 100 left gives 0.5.
  return float(flashCountdown) * 0.005f;
}

void PLightning::NewFlash() {
  flashCountdown = 80 + PRandom15() % 200;
  gap = 100 + PRandom15() % 200;
}

int PLightning::Step() {
  if (!(enabled & 1)) return 0;
  if (flashCountdown > 0) {
    flashCountdown--;
    return 0;
  }
  if (gap > 0) {
    gap--;
    // With flashesLeft at 3, two more flashes follow the first.
    if (gap == 0 && flashesLeft - 1 > 0) {
      flashesLeft--;
      NewFlash();
    }
    return 0;
  }
  if (nextStrike > 0) {
    nextStrike--;
    return 0;
  }
  flashesLeft = 1 + PRandom15() % 5;
  NewFlash();
  nextStrike = 7000 + PRandom15() % 10000;
  // The flash count doubles as the sound number; without rain the strike still runs, but silently.
  return rainLevel != 0 ? flashesLeft : 0;
}

int PLightning::Update(float spanMs) {
  if (!(enabled & 1) || !(spanMs >= 1)) return 0;
  // A span is at most a frame; the cap keeps a bad value from looping long.
  const int steps = spanMs > 1e6f ? 1000000 : int(spanMs);
  int result = 0;
  for (int i = 0; i < steps; i++) {
    const int r = Step();
    if (r && !result) result = r;
  }
  return result;
}
