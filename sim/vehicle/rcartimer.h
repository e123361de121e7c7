// RCarTimer: a stopwatch of simulation time that a car runs while something is wrong with it
// (no wheel on the ground, off the road, not moving). The car hands it the time, so it needs
// no clock of its own; the race rules read the elapsed time.
#pragma once

class RCarTimer {
 public:
  // Starts at `now` when not running; a running stopwatch keeps running.
  void Start(int now) {
    if (running) return;
    running = true;
    start = now;
  }
  // Keeps the elapsed time.
  void Stop(int now) {
    if (!running) return;
    running = false;
    stop = now;
  }
  // Stops and forgets the elapsed time.
  void Clear() {
    running = false;
    start = stop = 0;
  }
  // Clears the running bit only, as a reset of the race state does.
  void ClearRunning() { running = false; }
  bool IsRunning() const { return running; }
  int GetElapsed(int now) const { return running ? now - start : stop - start; }

 private:
  bool running = false;
  int start = 0;
  int stop = 0;
};
