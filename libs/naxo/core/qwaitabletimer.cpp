/*
 * Hands arming and waiting to an OsWaitableTimer that it owns.
 */
#include "naxo/core/qwaitabletimer.h"

#include "naxo/core/qdebug.h"
#include "platform/os/oswaitabletimer.h"

QWaitableTimer::QWaitableTimer(int period)
    : timer(std::make_unique<OsWaitableTimer>()), periodMs(period) {}

// Defined here because unique_ptr needs the complete OsWaitableTimer to delete it, and the header
// only declares that class.
QWaitableTimer::~QWaitableTimer() = default;

bool QWaitableTimer::Start() {
  return timer->Start(0, periodMs);
}

bool QWaitableTimer::Wait() {
  if (timer->Wait(kWaitTimeoutMs) == kOsWaitSignalled) return true;
  qdbg("QWaitableTimer:Wait(); timeout");
  return false;
}
