/*
 * Computes each ramp's value on demand from the time since Start. The file-wide Shared holds the
 * one timer, the count of live ramps that decides when it is made and dropped, and the clock that
 * replaces it when set.
 */
#include "apps/tovik/rramp.h"

#include <memory>

#include "naxo/core/qtimer.h"

namespace {

// The shared timer lives while any ramp does.
struct Shared {
  std::unique_ptr<QTimer> timer;
  int live = 0;
  RRamp::Clock clock = nullptr;
};
Shared shared;

int Now() {
  if (shared.clock) return shared.clock();
  return shared.timer ? shared.timer->GetMilliSeconds() : 0;
}

}  // namespace

RRamp::RRamp(int ptarget) : target(ptarget) {
  if (shared.live++ == 0 || !shared.timer) {
    shared.timer = std::make_unique<QTimer>();
    shared.timer->Start();
  }
}

RRamp::~RRamp() {
  if (--shared.live == 0) shared.timer.reset();
}

void RRamp::SetClock(Clock clock) {
  shared.clock = clock;
}

void RRamp::Start(int ptarget, int durationMs, int delayMs) {
  target = ptarget;
  duration = durationMs;
  delay = delayMs;
  start = Now();
  finished = false;
}

int RRamp::GetValue() {
  if (finished) return target;
  // With start 0, delay 100, duration 400 and target 100, time 300 gives t = 200 and 200 * 100 /
  // 400 = 50.
  const int t = Now() - (start + delay);
  if (t <= duration) {
    if (t < 0) return 0;
    return duration > 0 ? t * target / duration : target;
  }
  // Set only by a read past the end, so IsFinished() stays false until GetValue() is called then.
  finished = true;
  return target;
}
