/*
 * Arms a timerfd and waits for it with poll, followed by a read that takes the firing. Several
 * threads may wait on one timer: the read decides who gets a firing, and a loser polls again with
 * the time it has left.
 */
#include "platform/os/oswaitabletimer.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/os/ostime.h"

static timespec FromMs(int ms) {
  timespec t{};
  t.tv_sec = ms / 1000;
  t.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  return t;
}

OsWaitableTimer::OsWaitableTimer() {
  // Non-blocking, so a waiter that loses the race for a firing gets EAGAIN instead of hanging in
  // read past its time-out.
  fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
}

OsWaitableTimer::~OsWaitableTimer() {
  if (fd >= 0) close(fd);
}

bool OsWaitableTimer::Start(int dueMs, int periodMs) {
  if (fd < 0 || dueMs < 0 || periodMs < 0) return false;
  itimerspec spec{};
  spec.it_value = FromMs(dueMs);
  // A zero value disarms a timerfd; "at once" is the smallest real delay.
  if (dueMs == 0) spec.it_value.tv_nsec = 1;
  spec.it_interval = FromMs(periodMs);
  return timerfd_settime(fd, 0, &spec, nullptr) == 0;
}

bool OsWaitableTimer::Stop() {
  if (fd < 0) return false;
  itimerspec spec{};
  return timerfd_settime(fd, 0, &spec, nullptr) == 0;
}

OsWaitResult OsWaitableTimer::Wait(int timeoutMs) {
  if (fd < 0) return kOsWaitFailed;
  pollfd p{};
  p.fd = fd;
  p.events = POLLIN;
  const uint64_t deadlineUs =
      osTickUs() + static_cast<uint64_t>(timeoutMs < 0 ? 0 : timeoutMs) * 1000u;
  for (;;) {
    int waitMs = -1;
    if (timeoutMs >= 0) {
      const uint64_t now = osTickUs();
      // Rounds up: with 1 us left poll gets 1 ms, where rounding down would give 0 and report the
      // time-out early.
      waitMs = now >= deadlineUs ? 0 : static_cast<int>((deadlineUs - now + 999u) / 1000u);
    }
    const int rc = poll(&p, 1, waitMs);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) return kOsWaitFailed;
    if (rc == 0) return kOsWaitTimeout;
    uint64_t expirations = 0;
    // Reading resets the timer; another waiter may have taken this firing.
    if (read(fd, &expirations, sizeof expirations) == static_cast<ssize_t>(sizeof expirations))
      return kOsWaitSignalled;
    if (errno != EAGAIN && errno != EINTR) return kOsWaitFailed;
    // The firing went to another waiter and no time was left, so polling again is pointless.
    if (waitMs == 0) return kOsWaitTimeout;
  }
}
