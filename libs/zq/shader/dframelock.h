// DFrameLock: the swap interval, and the hardware frame lock and swap groups
// that keep several machines of a multi-projector display in step. This
// platform has neither frame-lock nor swap-group extensions: those report
// "not available", and a simulated frame lock (flag SIMULATED) stands in for
// set-ups that only need the bookkeeping. Rendering thread only.
#pragma once

class DFrameLock {
 public:
  enum { SIMULATED = 0x1, ENABLED = 0x2 };

  DFrameLock();
  ~DFrameLock();
  DFrameLock(const DFrameLock&) = delete;
  DFrameLock& operator=(const DFrameLock&) = delete;

  // The interval last set successfully (0 until then).
  int GetSwapInterval() const { return swapInterval; }
  void SetSwapInterval(int n);

  bool EnableFrameLock();
  bool DisableFrameLock();
  bool IsFrameLockEnabled() const;
  bool IsFrameLockMaster() const;
  bool JoinSwapGroup(int group, int barrier);

  int GetFlags() const { return flags; }
  void SetFlags(int f) { flags = f; }

 private:
  int flags = 0;
  int swapInterval = 0;
};
