#include "sim/race/rprofile.h"

void RProfile::Enter(int slot) {
  if (!enabled || slot < 0 || slot >= kSlots) return;
  timers[slot].Restart();
}

void RProfile::Leave(int slot) {
  if (!enabled || slot < 0 || slot >= kSlots) return;
  timers[slot].Stop();
  totals[slot] += timers[slot].GetMilliSeconds();
}

int RProfile::GetMilliSeconds(int slot) const {
  return (slot >= 0 && slot < kSlots) ? totals[slot] : 0;
}

float RProfile::GetPercentage(int slot) const {
  if (slot < 0 || slot >= kSlots || totals[0] == 0) return 0.0f;
  return 100.0f * static_cast<float>(totals[slot]) / static_cast<float>(totals[0]);
}
