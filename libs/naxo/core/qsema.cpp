/*
 * Translates this class's time-out values into those of OsSemaphore and updates the count mirror
 * after each successful Wait or Signal.
 */
#include "naxo/core/qsema.h"

#include "naxo/core/qdebug.h"
#include "platform/os/osthread.h"

QSema::QSema(int maxCount, int initialCount)
    : sema(std::make_unique<OsSemaphore>(maxCount, initialCount)) {}

QSema::~QSema() = default;

bool QSema::IsValid() const {
  return sema->IsValid();
}

int QSema::Wait(int timeoutMs) {
  int osTimeout = timeoutMs == 0 ? kOsWaitForever : timeoutMs == -1 ? kOsNoWait : timeoutMs;
  // Other negative values have no meaning; they do not wait either.
  if (osTimeout < 0 && osTimeout != kOsWaitForever) osTimeout = kOsNoWait;
  if (sema->Wait(osTimeout) != kOsWaitSignalled) return 0;
  count--;
  return 1;
}

bool QSema::Signal() {
  int previous = 0;
  if (!sema->Signal(&previous)) return false;
  // The semaphore reports its count before the release, so a previous 2 sets the mirror to 3,
  // whatever it held.
  count = previous + 1;
  return true;
}

int QSema::p() {
  qwarn("QSema::p() NYI on WIN32/Linux/Apple\n");
  return -1;
}
