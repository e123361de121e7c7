// QThread: runs a start function with one argument on a new thread. Every
// thread object is listed in a process-wide table of 50 slots; objects are
// made and destroyed on the main thread. A thread is stopped cooperatively:
// Terminate asks it to stop (StopRequested) and waits for its function to
// return; it is never killed in the middle of its work.
#pragma once

#include <pthread.h>

#include <memory>

class OsThread;

class QThread {
 public:
  using StartFunc = void (*)(void* arg);

  static constexpr int kMaxThreads = 50;
  // How long Terminate waits for the function to return before it lets the
  // thread run on by itself.
  static constexpr int kStopWaitMs = 5000;

  // Registers the object in the first free table slot (a full table warns;
  // the object still works, unregistered). The thread starts with Create.
  QThread(StartFunc func, void* arg);
  // Unregisters the object, then stops the thread as Terminate does.
  ~QThread();
  QThread(const QThread&) = delete;
  QThread& operator=(const QThread&) = delete;

  bool Create();
  // Asks the thread to stop and waits for its function to return.
  void Terminate();
  // Set once Terminate was called; the start function polls it to stop.
  bool StopRequested() const;

  // This platform cannot suspend a thread: both report nyi and return -1.
  int Suspend();
  int Resume();
  // Level 0 (time critical) .. 6 (idle); other levels mean normal.
  // 1 when the system took the priority, else 0. A priority the process
  // may not give (above normal without privileges) is refused with a
  // warning, and the thread gets the nearest one it may have.
  int SetPriority(int level);
  // The priority number of a level: 15, 2, 1, 0, -1, -2, -15; other 0.
  static int PriorityOfLevel(int level);
  // Not implemented: warns and returns true.
  bool IsRunning();

  void* GetArgument() const { return arg; }
  // The thread's handle; meaningful only when HasHandle().
  pthread_t GetHandle() const;
  bool HasHandle() const;

 private:
  struct Shared;
  static void Entry(void* p);

  StartFunc func;
  void* arg;
  std::unique_ptr<OsThread> thread;
  std::shared_ptr<Shared> shared;
};

// The thread table (the constructor and destructor use them).
bool QThreadAdd(QThread* thread);
bool QThreadRemove(QThread* thread);
// The registered thread with that handle, or null.
QThread* QThreadFind(pthread_t handle);
// Destroys the thread object (may be null), then ends the process with a
// failure code (1).
[[noreturn]] void QThreadExit(QThread* thread);
// Not implemented for a real id: 0 gives false, others report nyi and true.
bool QProcessExists(int pid);
