// RSimTimer: a stopwatch of simulation time (the manager's clock), used for
// intervals such as a car's time off the road.
#pragma once

class RSimTimer {
 public:
  enum { RUNNING = 1 };

  // Starts when not running, at the current simulation time.
  void Start();
  // Keeps the elapsed time.
  void Stop();
  void Reset();
  bool IsRunning() const { return (flags & RUNNING) != 0; }
  // simTime - start while running, stop - start otherwise.
  int GetElapsed() const;

 private:
  int flags = 0;
  int start = 0;
  int stop = 0;
};
