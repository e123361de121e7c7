/*
 * Reads the monotonic clock in two units and sleeps through one nanosecond helper that resumes
 * after signals.
 */
#include "platform/os/ostime.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

uint64_t osTickUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

uint32_t osTickMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms =
      static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  // The tick goes from 4294967295 to 0, yet unsigned differences stay right: 5 - 4294967290 is 11.
  return static_cast<uint32_t>(ms);
}

static void SleepNs(int64_t ns) {
  if (ns <= 0) {
    sched_yield();
    return;
  }
  timespec rest{};
  rest.tv_sec = static_cast<time_t>(ns / 1000000000);
  rest.tv_nsec = static_cast<long>(ns % 1000000000);
  // A signal handler must not shorten a sleep that callers use for pacing.
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

void osSleepMs(int ms) {
  // Widened first: 3000 ms is 3000000000 ns, more than an int holds.
  SleepNs(static_cast<int64_t>(ms) * 1000000);
}

void osSleepUs(int us) {
  SleepNs(static_cast<int64_t>(us) * 1000);
}
