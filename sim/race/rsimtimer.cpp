/*
 * Measures an interval by noting the simulation time at its two ends, so it stands still whenever
 * that clock does.
 */
#include "sim/race/rsimtimer.h"

#include "sim/race/rmanager.h"
#include "sim/race/rtime.h"

static int CurrentSimTime() {
  RManager* m = RManager::GetInstance();
  return (m && m->GetTime()) ? m->GetTime()->GetSimTime() : 0;
}

void RSimTimer::Start() {
  if (IsRunning()) return;
  flags |= RUNNING;
  // Overwrites the earlier start, so stopping and starting again measures anew instead of
  // accumulating.
  start = CurrentSimTime();
}

void RSimTimer::Stop() {
  if (!IsRunning()) return;
  stop = CurrentSimTime();
  flags &= ~RUNNING;
}

void RSimTimer::Reset() {
  flags = 0;
  start = stop = 0;
}

int RSimTimer::GetElapsed() const {
  return IsRunning() ? CurrentSimTime() - start : stop - start;
}
