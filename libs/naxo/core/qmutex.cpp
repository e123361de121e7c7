/*
 * Wraps an OsMutex so that a failed creation, lock or unlock leaves a qwarn line, and the last two
 * also return false.
 */
#include "naxo/core/qmutex.h"

#include <cerrno>

#include "naxo/core/qdebug.h"
#include "platform/os/osthread.h"

QMutex::QMutex(bool initiallyOwned) : mutex(std::make_unique<OsMutex>(initiallyOwned)) {
  if (!mutex->IsValid()) qwarn("QMutex: can't create mutex");
}

// Defaulted here because the header only forward-declares OsMutex, and unique_ptr needs the
// complete type to delete it.
QMutex::~QMutex() = default;

bool QMutex::IsValid() const {
  return mutex->IsValid();
}

bool QMutex::Lock() {
  if (!mutex->Lock()) {
    qwarn("QMutex:Lock(); WAIT_FAILED");
    return false;
  }
  return true;
}

bool QMutex::Unlock() {
  int error = 0;
  if (!mutex->Unlock(&error)) {
    qwarn("QMutex:Unlock(); failed (error #%d)", error);
    return false;
  }
  return true;
}
