// RProfile: the race's CPU profile, time charged to numbered slots (0 the whole
// frame, 9 the controller outputs, 13 the network). The manager owns it; in
// asynchronous physics it is disabled, since the slots would mix two threads.
#pragma once

#include "naxo/core/qtimer.h"

class RProfile {
 public:
  static constexpr int kSlots = 20;

  RProfile() = default;
  ~RProfile() = default;
  RProfile(const RProfile&) = delete;
  RProfile& operator=(const RProfile&) = delete;

  void Enter(int slot);
  void Leave(int slot);
  void Disable() { enabled = false; }
  bool IsEnabled() const { return enabled; }
  // Milliseconds charged to the slot so far.
  int GetMilliSeconds(int slot) const;
  // The slot's share of slot 0, in percent (0 when nothing was charged).
  float GetPercentage(int slot) const;

 private:
  bool enabled = true;
  QTimer timers[kSlots];
  int totals[kSlots] = {};
};
