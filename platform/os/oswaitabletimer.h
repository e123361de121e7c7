// A periodic waitable timer over timerfd on the monotonic clock. Each firing
// releases one wait (auto reset); firings missed while nobody waited release
// a single wait, so a late waiter catches up without a burst.
#pragma once

#include "platform/os/osthread.h"

class OsWaitableTimer {
 public:
  OsWaitableTimer();
  ~OsWaitableTimer();
  OsWaitableTimer(const OsWaitableTimer&) = delete;
  OsWaitableTimer& operator=(const OsWaitableTimer&) = delete;

  bool IsValid() const { return fd >= 0; }
  // Arms the timer: first firing after dueMs (0 = at once), then every
  // periodMs (0 = once only). False when not valid or a value is negative.
  bool Start(int dueMs, int periodMs);
  // Disarms the timer; a pending firing is dropped.
  bool Stop();
  // Waits for the next firing: kOsWaitForever, kOsNoWait or milliseconds.
  // kOsWaitTimeout when none came in time (also when never started).
  OsWaitResult Wait(int timeoutMs);

 private:
  int fd = -1;
};
