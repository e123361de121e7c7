// RSimThread: the object that runs the 1 ms simulation step, on the main thread or, in
// asynchronous mode (flag ASYNC), on a worker thread of its own paced by a 1 ms waitable timer.
// The worker steps under the mutex; the main thread takes the same mutex for its once-per-frame
// synchronisation and for painting the race. The manager owns one for its whole life.
#pragma once

#include <atomic>
#include <memory>

class QMutex;
class QThread;
class RManager;

class RSimThread {
 public:
  enum { RUNNING = 0x2, ASYNC = 0x4, ACKNOWLEDGED = 0x8 };

  // flags 0 (synchronous) or ASYNC; an asynchronous object starts its worker at once, idle.
  explicit RSimThread(int threadFlags);
  ~RSimThread();
  RSimThread(const RSimThread&) = delete;
  RSimThread& operator=(const RSimThread&) = delete;

  // One 1 ms step of the race.
  void Step();
  // The worker steps from now on.
  void Start();
  // The worker stops stepping; returns once it has finished any catch-up run it was in.
  void Stop();
  // Once per frame: every car's per-frame update and the camera copy, under the mutex when
  // asynchronous.
  void FrameSync();
  // The operating system's suspend and resume of the worker (this platform reports nyi).
  int Suspend();
  int Resume();
  bool IsRunning() const { return (flags.load() & RUNNING) != 0; }
  int GetFlags() const { return flags.load(); }
  bool IsAsync() const { return (flags.load() & ASYNC) != 0; }
  int GetStepCount() const { return stepCount.load(); }

  // Holds the simulation mutex while it lives (nothing in synchronous mode or for null).
  class Lock {
   public:
    explicit Lock(RSimThread* t);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    RSimThread* thread;
  };

 private:
  static void WorkerLoop(void* self);

  std::atomic<int> flags;
  std::atomic<bool> quit{false};
  std::unique_ptr<QMutex> mutex;
  std::unique_ptr<QThread> thread;
  std::atomic<int> stepCount{0};
};
