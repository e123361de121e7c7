// RStopwatch: the real-time stopwatch of the simulation clock. It runs on the
// platform's millisecond tick (QTimer); the frame-timing tests derive from it to
// drive real time by hand, so the operations are virtual.
#pragma once

#include "naxo/core/qtimer.h"

class RStopwatch {
 public:
  RStopwatch() = default;
  virtual ~RStopwatch() = default;
  RStopwatch(const RStopwatch&) = delete;
  RStopwatch& operator=(const RStopwatch&) = delete;

  // Stopped at 0 ms.
  virtual void Reset() { timer.Reset(); }
  // No effect while running.
  virtual void Start() { timer.Start(); }
  virtual void Stop() { timer.Stop(); }
  virtual bool IsRunning() const { return timer.IsRunning(); }
  // Accumulated milliseconds, brought up to date while running.
  virtual int GetMilliSeconds() { return timer.GetMilliSeconds(); }
  virtual void AdjustMilliSeconds(int delta) { timer.AdjustMilliSeconds(delta); }

 private:
  QTimer timer;
};
