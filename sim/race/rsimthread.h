// RSimThread: the object that runs the 1 ms simulation step, on the main thread
// or, in asynchronous mode (flag ASYNC), on a thread of its own. It counts every
// step since it was made.
#pragma once

class RManager;

class RSimThread {
 public:
  enum { ASYNC = 0x4 };

  explicit RSimThread(int threadFlags);
  ~RSimThread();
  RSimThread(const RSimThread&) = delete;
  RSimThread& operator=(const RSimThread&) = delete;

  // One 1 ms step of the race.
  void Step();
  // Ends the thread loop (nothing to do while no thread runs).
  void Stop() { running = false; }
  // True while a thread of its own is stepping the simulation.
  bool IsRunning() const { return running; }
  int GetFlags() const { return flags; }
  bool IsAsync() const { return (flags & ASYNC) != 0; }
  int GetStepCount() const { return stepCount; }

 private:
  int flags;
  bool running = false;
  int stepCount = 0;
};
