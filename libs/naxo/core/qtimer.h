// QTimer: a millisecond stopwatch on the platform's tick counter, used for
// frame timing, time-outs and statistics. Ticks are differenced in 32-bit
// arithmetic, so a wrap of the counter within one interval is harmless.
// A plain value; every stopwatch belongs to the thread that uses it.
#pragma once

#include <cstdint>

class QTimer {
 public:
  // Stopped, nothing accumulated, last tick = now.
  QTimer();

  // The same as construction; returns the tick.
  uint32_t Reset();
  // Starts a stopped timer and returns the tick; a running timer is left
  // alone and 0 is returned.
  uint32_t Start();
  // Starts a stopped timer (no result).
  void Resume();
  // Adds the running time and stops.
  void Stop();
  // Reset, then Start; returns the start tick.
  uint32_t Restart();

  // Accumulated milliseconds, brought up to date.
  int GetMilliSeconds();
  // Accumulated whole seconds (truncated), brought up to date.
  int GetSeconds();
  void AdjustMilliSeconds(int delta);
  // Starts a stopped timer, then waits until seconds * 1000 + milliseconds
  // have accumulated.
  void WaitUntil(int seconds, int milliseconds);
  // Obsolete: reports so and returns 0.
  int GetTime();
  // Brings the accumulated time up to date.
  void Update();
  // Last tick = now (accumulated time untouched); returns it.
  uint32_t SetTick();

  bool IsRunning() const { return running; }

 private:
  int32_t accumulatedMs = 0;
  uint32_t lastTick = 0;
  bool running = false;
};
