/*
 * Runs functions on pthreads and builds a recursive mutex and a counting semaphore on the same
 * library. Start hands the function to a new thread through a counted block; Entry records the
 * thread id there, runs the function and marks the end. JoinTimed waits on that block's condition,
 * since pthread_join has no time limit, and then joins for real. The timed join and the semaphore
 * both use absolute monotonic deadlines, so early wakeups do not lengthen a wait.
 */
#include "platform/os/osthread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

// What the running thread and its object share. It is counted, because a
// detached thread may end after its object is gone.
struct OsThreadShared {
  // One reference belongs to the OsThread and one to the running thread; whichever is dropped last
  // frees the block.
  std::atomic<int> refs{2};
  std::atomic<bool> ended{false};
  std::atomic<int> tid{0};
  OsThreadFunc func = nullptr;
  void* arg = nullptr;
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t endedCond;
};

namespace {

// Absolute CLOCK_MONOTONIC time timeoutMs from now.
timespec DeadlineAfter(int timeoutMs) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  t.tv_sec += timeoutMs / 1000;
  t.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  // Both parts are below one second, so a single carry is enough: 1500 ms after 10.7 s gives 11 s
  // and 1200000000 ns, which becomes 12.2 s.
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

bool InitMonotonicCond(pthread_cond_t* cond) {
  pthread_condattr_t attr;
  if (pthread_condattr_init(&attr) != 0) return false;
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  const bool ok = pthread_cond_init(cond, &attr) == 0;
  pthread_condattr_destroy(&attr);
  return ok;
}

}  // namespace

int osCurrentThreadId() {
  return static_cast<int>(syscall(SYS_gettid));
}

int osProcessId() {
  return static_cast<int>(getpid());
}

static void DropShared(OsThreadShared* shared) {
  if (shared->refs.fetch_sub(1) == 1) {
    pthread_cond_destroy(&shared->endedCond);
    pthread_mutex_destroy(&shared->lock);
    delete shared;
  }
}

static void MarkEnded(void* p) {
  auto* shared = static_cast<OsThreadShared*>(p);
  pthread_mutex_lock(&shared->lock);
  // The flag changes under the lock, so JoinTimed cannot miss the broadcast between testing the
  // flag and going to sleep.
  shared->ended.store(true);
  pthread_cond_broadcast(&shared->endedCond);
  pthread_mutex_unlock(&shared->lock);
  // Comes after the unlock because this may free the block that holds the lock.
  DropShared(shared);
}

void* OsThread::Entry(void* p) {
  auto* s = static_cast<OsThreadShared*>(p);
  s->tid.store(osCurrentThreadId());
  s->func(s->arg);
  MarkEnded(s);
  return nullptr;
}

OsThread::~OsThread() {
  if (started) Join();
  if (shared) DropShared(shared);
}

bool OsThread::Start(OsThreadFunc fn, void* argument) {
  if (started || !fn) return false;
  // The block of a joined or detached run is kept so that HasEnded and ThreadId still answer; a
  // new run replaces it.
  if (shared) {
    DropShared(shared);
    shared = nullptr;
  }
  auto* s = new OsThreadShared;
  if (!InitMonotonicCond(&s->endedCond)) {
    delete s;
    return false;
  }
  s->func = fn;
  s->arg = argument;
  if (pthread_create(&handle, nullptr, &OsThread::Entry, s) != 0) {
    // No thread exists to drop the second reference, so the block is freed directly and not
    // through DropShared.
    pthread_cond_destroy(&s->endedCond);
    delete s;
    return false;
  }
  shared = s;
  started = true;
  return true;
}

bool OsThread::Join() {
  if (!started || pthread_equal(handle, pthread_self())) return false;
  if (pthread_join(handle, nullptr) != 0) return false;
  started = false;
  return true;
}

OsWaitResult OsThread::JoinTimed(int timeoutMs) {
  if (!started || pthread_equal(handle, pthread_self())) return kOsWaitFailed;
  if (timeoutMs < 0) return Join() ? kOsWaitSignalled : kOsWaitFailed;
  const timespec deadline = DeadlineAfter(timeoutMs);
  pthread_mutex_lock(&shared->lock);
  int rc = 0;
  while (!shared->ended.load() && rc != ETIMEDOUT) {
    rc = pthread_cond_timedwait(&shared->endedCond, &shared->lock, &deadline);
  }
  const bool ended = shared->ended.load();
  pthread_mutex_unlock(&shared->lock);
  if (!ended) return kOsWaitTimeout;
  // The flag is set shortly before Entry returns, so this join waits only for the thread's last
  // steps.
  return Join() ? kOsWaitSignalled : kOsWaitFailed;
}

bool OsThread::Detach() {
  if (!started) return false;
  if (pthread_detach(handle) != 0) return false;
  started = false;
  return true;
}

bool OsThread::HasEnded() const {
  return shared && shared->ended.load();
}

int OsThread::ThreadId() const {
  return shared ? shared->tid.load() : 0;
}

int OsThread::SetNice(int nice, int* granted) {
  const int tid = ThreadId();
  // A tid of 0 must not reach setpriority, which would take it to mean the calling thread.
  if (!started || tid == 0 || shared->ended.load()) return ESRCH;
  if (nice < -20) nice = -20;
  if (nice > 19) nice = 19;
  const auto who = static_cast<id_t>(tid);
  if (setpriority(PRIO_PROCESS, who, nice) == 0) {
    if (granted) *granted = nice;
    return 0;
  }
  const int refusal = errno;
  // -1 is also a valid niceness, so only errno, cleared beforehand, tells it from a failure.
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, who);
  if (current == -1 && errno != 0) return refusal;
  int closest = current;
  if (refusal == EACCES || refusal == EPERM) {
    // Without privileges a thread may come down only to the floor that
    // RLIMIT_NICE allows (20 - limit); take the nearest value to the request.
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) == 0) {
      // An RLIMIT_NICE of 30 gives a floor of -10, so a request of -15 becomes -10. A limit of 0
      // gives 20, which is never below the current value and so changes nothing. Limits of 40 and
      // up become -20 before the cast to int.
      const int floor = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 40
                            ? -20
                            : 20 - static_cast<int>(limit.rlim_cur);
      const int wanted = nice < floor ? floor : nice;
      if (wanted < current && setpriority(PRIO_PROCESS, who, wanted) == 0) closest = wanted;
    }
  }
  if (granted) *granted = closest;
  // The refusal is returned even when a nearer value was set; granted tells what the thread got.
  return refusal;
}

// ---------------------------------------------------------------------------

OsMutex::OsMutex(bool initiallyOwned) {
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) return;
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  valid = pthread_mutex_init(&mutex, &attr) == 0;
  pthread_mutexattr_destroy(&attr);
  if (valid && initiallyOwned) pthread_mutex_lock(&mutex);
}

OsMutex::~OsMutex() {
  if (valid) pthread_mutex_destroy(&mutex);
}

bool OsMutex::Lock() {
  return valid && pthread_mutex_lock(&mutex) == 0;
}

bool OsMutex::TryLock() {
  return valid && pthread_mutex_trylock(&mutex) == 0;
}

bool OsMutex::Unlock(int* error) {
  if (!valid) {
    if (error) *error = EINVAL;
    return false;
  }
  // A recursive mutex checks the owner, so a stray unlock fails with EPERM.
  const int rc = pthread_mutex_unlock(&mutex);
  if (error) *error = rc;
  return rc == 0;
}

// ---------------------------------------------------------------------------

OsSemaphore::OsSemaphore(int maxCount_, int initialCount) {
  maxCount = maxCount_ < 1 ? 1 : maxCount_;
  count = initialCount < 0 ? 0 : (initialCount > maxCount ? maxCount : initialCount);
  if (pthread_mutex_init(&mutex, nullptr) != 0) return;
  if (!InitMonotonicCond(&cond)) {
    pthread_mutex_destroy(&mutex);
    return;
  }
  // Set last, so the destructor destroys the mutex and the condition only when both were made.
  valid = true;
}

OsSemaphore::~OsSemaphore() {
  if (!valid) return;
  pthread_cond_destroy(&cond);
  pthread_mutex_destroy(&mutex);
}

OsWaitResult OsSemaphore::Wait(int timeoutMs) {
  if (!valid) return kOsWaitFailed;
  pthread_mutex_lock(&mutex);
  OsWaitResult result = kOsWaitSignalled;
  if (timeoutMs < 0) {
    while (count == 0)
      pthread_cond_wait(&cond, &mutex);
  } else if (count == 0 && timeoutMs > 0) {
    const timespec deadline = DeadlineAfter(timeoutMs);
    int rc = 0;
    while (count == 0 && rc != ETIMEDOUT)
      rc = pthread_cond_timedwait(&cond, &mutex, &deadline);
  }
  // The count decides, not the wait's return code, so a count that arrives right at the deadline
  // is still taken.
  if (count > 0) {
    --count;
  } else {
    result = kOsWaitTimeout;
  }
  pthread_mutex_unlock(&mutex);
  return result;
}

bool OsSemaphore::Signal(int* previousCount) {
  if (!valid) return false;
  pthread_mutex_lock(&mutex);
  const int before = count;
  const bool ok = count < maxCount;
  if (ok) {
    ++count;
    pthread_cond_signal(&cond);
  }
  pthread_mutex_unlock(&mutex);
  if (previousCount) *previousCount = before;
  return ok;
}

int OsSemaphore::Count() const {
  if (!valid) return 0;
  pthread_mutex_lock(&mutex);
  const int c = count;
  pthread_mutex_unlock(&mutex);
  return c;
}
