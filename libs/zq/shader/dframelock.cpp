/*
 * Passes the swap interval to the system and keeps the frame-lock state as two flag bits. Only
 * with SIMULATED set can the lock be enabled; joining a swap group or being master is refused in
 * either case.
 */
#include "zq/shader/dframelock.h"

#include "naxo/core/qdebug.h"
#include "platform/os/osgl.h"

// The frame-lock and swap-group entry points the system looks for; none
// exists on this platform.
DFrameLock::DFrameLock() {
  static constexpr const char* kFrameLockCalls[] = {
      "wglGetFrameUsageI3D",      "wglEnableFrameLockI3D",      "wglDisableFrameLockI3D",
      "wglIsEnabledFrameLockI3D", "wglQueryFrameLockMasterI3D",
  };
  for (const char* name : kFrameLockCalls)
    qdbg("%s not found.\n", name);
}

DFrameLock::~DFrameLock() = default;

void DFrameLock::SetSwapInterval(int n) {
  // A refused interval leaves the old value, so the getter reports what is in force.
  if (osGLSetSwapInterval(n)) swapInterval = n;
}

bool DFrameLock::EnableFrameLock() {
  if (flags & SIMULATED) {
    flags |= ENABLED;
    return true;
  }
  qwarn("DFrameLock:EnableFrameLock(); no framelock API present - need Quadro for example");
  return false;
}

bool DFrameLock::DisableFrameLock() {
  // SIMULATED stays set, so a simulated lock can be enabled again.
  flags &= ~ENABLED;
  return true;
}

bool DFrameLock::IsFrameLockEnabled() const {
  if (flags & SIMULATED) return (flags & ENABLED) != 0;
  return false;
}

bool DFrameLock::IsFrameLockMaster() const {
  return false;
}

bool DFrameLock::JoinSwapGroup(int group, int barrier) {
  qwarn("DFrameLock:JoinSwapGroup(%d,%d): no WGL extension to support this", group, barrier);
  return false;
}
