/*
 * Swings the wind's power with a phase that Update moves back and forth, and holds the
 * program-wide wind pointer.
 */
#include "world/worldwind.h"

#include <cmath>

namespace {
WorldWind* globalWind = nullptr;
}

WorldWind::WorldWind(const DVector3& dir, int dirVariance, float dirChangeRate, float pow, float powVariance,
                     float powChangeRate)
    : direction(dir),
      directionVariance(dirVariance),
      directionChangeRate(dirChangeRate),
      power(pow),
      powerVariance(powVariance),
      powerChangeRate(powChangeRate),
      currentDirection(dir),
      currentPower(pow) {}

void WorldWind::Update(float step) {
  // Uses the phase from before this step: power 10, variance 4, rate 2 and phase 1 give 12. A rate
  // of 0 keeps the configured power and avoids the division.
  currentPower = powerChangeRate != 0 ? power + phase / powerChangeRate * powerVariance : power;
  phase += phaseSign * step;
  if (powerChangeRate != 0 && std::fabs(phase) >= std::fabs(powerChangeRate)) phaseSign = -phaseSign;
}

WorldWind* WorldWind::GetGlobal() { return globalWind; }
void WorldWind::SetGlobal(WorldWind* wind) { globalWind = wind; }
