// Threads and blocking primitives of the platform layer, over pthreads:
// OsThread runs one function with one argument on a new thread, OsMutex is a
// recursive mutex (the owner may lock it again), OsSemaphore a counting
// semaphore with a maximum count. Every call reports failure in its result.
#pragma once

#include <pthread.h>

#include <cstdint>

using OsThreadFunc = void (*)(void* arg);

// State shared by a thread and its OsThread (defined in osthread.cpp).
struct OsThreadShared;

// Time-out values of the waits below (any other value is milliseconds).
constexpr int kOsWaitForever = -1;
constexpr int kOsNoWait = 0;

// Results of the waits below.
enum OsWaitResult : int {
  kOsWaitFailed = -1,
  kOsWaitTimeout = 0,
  kOsWaitSignalled = 1,
};

// The calling thread's id (the kernel thread id, as in /proc/<pid>/task).
int osCurrentThreadId();
// The process id.
int osProcessId();

class OsThread {
 public:
  OsThread() = default;
  // Joins a thread that is still joinable: a thread never outlives the
  // object that started it.
  ~OsThread();
  OsThread(const OsThread&) = delete;
  OsThread& operator=(const OsThread&) = delete;

  // Starts `fn(arg)` on a new thread with the default stack. False when a
  // thread is already started (and not joined or detached) or when the
  // system refuses.
  bool Start(OsThreadFunc fn, void* arg);
  // Waits for the thread to end. False when it was not started, was
  // detached, or is the calling thread.
  bool Join();
  // Waits at most `timeoutMs` for the end; kOsWaitSignalled when it has
  // ended (and is joined), kOsWaitTimeout, or kOsWaitFailed when not started.
  OsWaitResult JoinTimed(int timeoutMs);
  // Lets the thread run on without a joiner; its resources go when it ends.
  bool Detach();

  // Started and neither joined nor detached.
  bool IsStarted() const { return started; }
  // The function has returned.
  bool HasEnded() const;
  // The kernel thread id once the thread runs (0 before).
  int ThreadId() const;
  pthread_t Handle() const { return handle; }

  // Scheduling niceness of the thread, -20 (most favoured) .. 19 (idle);
  // raising priority needs privileges. 0 on success, else an errno value;
  // when the system refuses (EACCES, EPERM) the thread gets the value
  // nearest to the request that it may take. granted, when given, receives
  // the niceness the thread has afterwards. The thread must be running.
  int SetNice(int nice, int* granted = nullptr);

 private:
  static void* Entry(void* self);

  pthread_t handle{};
  bool started = false;
  OsThreadShared* shared = nullptr;
};

class OsMutex {
 public:
  // initiallyOwned: the constructing thread holds the mutex once.
  explicit OsMutex(bool initiallyOwned = false);
  ~OsMutex();
  OsMutex(const OsMutex&) = delete;
  OsMutex& operator=(const OsMutex&) = delete;

  bool IsValid() const { return valid; }
  // Waits without time-out. False when the mutex is not valid.
  bool Lock();
  bool TryLock();
  // False (and *error the errno value, when given) when the calling thread
  // does not own the mutex or the mutex is not valid.
  bool Unlock(int* error = nullptr);

 private:
  pthread_mutex_t mutex{};
  bool valid = false;
};

class OsSemaphore {
 public:
  // maxCount of 1 or more; initialCount is clamped to 0 .. maxCount.
  OsSemaphore(int maxCount, int initialCount);
  ~OsSemaphore();
  OsSemaphore(const OsSemaphore&) = delete;
  OsSemaphore& operator=(const OsSemaphore&) = delete;

  bool IsValid() const { return valid; }
  // Takes one count: kOsWaitForever blocks until one is there, kOsNoWait
  // returns at once, a positive time-out waits that many milliseconds.
  OsWaitResult Wait(int timeoutMs);
  // Gives one count back. False (count unchanged) when the count is already
  // at its maximum. *previousCount receives the count before the call.
  bool Signal(int* previousCount = nullptr);
  // The count now (may change at once on other threads).
  int Count() const;
  int MaxCount() const { return maxCount; }

 private:
  mutable pthread_mutex_t mutex{};
  pthread_cond_t cond{};
  int count = 0;
  int maxCount = 1;
  bool valid = false;
};
