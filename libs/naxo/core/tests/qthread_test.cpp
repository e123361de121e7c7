/*
 * Runs QThread, QMutex, QSema and QWaitableTimer with real threads and the real clock. Thread
 * functions receive their state through a void pointer and report back through atomics, which the
 * test reads after a sleep, a poll or a join. That state is declared before the thread object, so
 * it is destroyed after it. Time checks leave slack for scheduling, and MessageCapture counts the
 * logged warnings and errors.
 */
#include "naxo/core/qthread.h"
#include "naxo/core/qsystem.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <csignal>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "messagecapture.h"
#include "naxo/core/qmutex.h"
#include "naxo/core/qsema.h"
#include "naxo/core/qwaitabletimer.h"
#include "platform/os/osthread.h"
#include "platform/os/ostime.h"

namespace {

// The atomics are written by the running thread while the test reads them. The two plain pointers
// need no such care because they are set before Create() and not changed afterwards.
struct Shared {
  std::atomic<int> runs{0};
  std::atomic<int> tid{0};
  std::atomic<bool> done{false};
  std::atomic<QThread*> self{nullptr};
  QThread* thread = nullptr;
  QSema* release = nullptr;
};

// Needs a real Shared: the tests that pass null here never start the thread.
void CountOnce(void* p) {
  static_cast<Shared*>(p)->runs++;
}

TEST(QThreadTest, RunsTheFunctionWithItsArgument) {
  Shared s;
  {
    QThread t(CountOnce, &s);
    EXPECT_EQ(t.GetArgument(), &s);
    EXPECT_FALSE(t.HasHandle());
    ASSERT_TRUE(t.Create());
    EXPECT_TRUE(t.HasHandle());
  }  // the destructor waits for the function
  EXPECT_EQ(s.runs, 1);
}

void LoopUntilStopped(void* p) {
  auto* s = static_cast<Shared*>(p);
  // Looks itself up by its pthread id, from inside the running thread.
  s->self = QThreadFind(pthread_self());
  while (!s->thread->StopRequested())
    osSleepMs(1);
  s->done = true;
}

TEST(QThreadTest, TerminateStopsCooperatively) {
  Shared s;
  auto t = std::make_unique<QThread>(LoopUntilStopped, &s);
  s.thread = t.get();
  ASSERT_TRUE(t->Create());
  osSleepMs(20);
  EXPECT_FALSE(s.done);
  t->Terminate();
  EXPECT_TRUE(s.done) << "Terminate returns once the function has finished its work";
  EXPECT_EQ(s.self.load(), t.get()) << "the thread finds itself in the table";
  // The test's own thread was not started through a QThread, so the lookup finds nothing.
  EXPECT_EQ(QThreadFind(pthread_self()), nullptr);

  s.done = false;
  ASSERT_TRUE(t->Create()) << "a stopped thread object can run again";
  osSleepMs(20);
  EXPECT_FALSE(s.done) << "the earlier stop request does not carry over";
  // The loop ends only on a stop request, so this shows that the destructor makes one too, not
  // just Terminate().
  t.reset();
  EXPECT_TRUE(s.done);
}

// Never looks at StopRequested(), so only a signal on the semaphore ends it; Wait(0) means no time
// limit. The thread id is stored before blocking so that a test can poll for it.
void WaitForRelease(void* p) {
  auto* s = static_cast<Shared*>(p);
  s->tid = osCurrentThreadId();
  s->release->Wait(0);
  s->done = true;
}

TEST(QThreadTest, ThreadThatIgnoresStopIsLeftRunningNotKilled) {
  MessageCapture messages;
  Shared s;
  QSema release(1, 0);
  s.release = &release;
  auto t = std::make_unique<QThread>(WaitForRelease, &s);
  ASSERT_TRUE(t->Create());
  t.reset();  // waits kStopWaitMs, then lets the thread go on
  EXPECT_EQ(messages.Count("did not stop"), 1);
  EXPECT_FALSE(s.done);
  release.Signal();
  // With the QThread gone there is nothing left to join, so the test polls for up to about two
  // seconds. The thread still uses s and release, which must stay alive until it is done.
  for (int i = 0; i < 2000 && !s.done; i++)
    osSleepMs(1);
  EXPECT_TRUE(s.done) << "the thread finished its own work afterwards";
}

TEST(QThreadTest, TableHoldsFiftyThreads) {
  MessageCapture messages;
  std::vector<std::unique_ptr<QThread>> threads;
  threads.reserve(QThread::kMaxThreads);
  // The constructor takes the table slot, so these threads fill the table without ever being
  // started.
  for (int i = 0; i < QThread::kMaxThreads; i++)
    threads.push_back(std::make_unique<QThread>(CountOnce, nullptr));
  EXPECT_TRUE(messages.Empty());
  auto extra = std::make_unique<QThread>(CountOnce, nullptr);
  EXPECT_EQ(messages.Count("warn: AddThread(); out of thread space.\n"), 1);

  Shared s;
  auto unlisted = std::make_unique<QThread>(CountOnce, &s);
  ASSERT_TRUE(unlisted->Create()) << "an unlisted thread still works";
  unlisted.reset();
  EXPECT_EQ(s.runs, 1);
  messages.Clear();

  char expected[64];
  // The message contains the object's address, so the expected text is built while the object
  // still exists.
  snprintf(expected, sizeof(expected), "RemoveThread(); can't find thread %p!\n",
           static_cast<void*>(extra.get()));
  extra.reset();
  EXPECT_EQ(messages.Count(expected), 1);

  threads.pop_back();  // frees a slot
  messages.Clear();
  auto again = std::make_unique<QThread>(CountOnce, nullptr);
  EXPECT_TRUE(messages.Empty());
  again.reset();
  threads.clear();
  EXPECT_TRUE(messages.Empty());
}

TEST(QThreadTest, CreateFailures) {
  MessageCapture messages;
  QThread none(nullptr, nullptr);
  EXPECT_FALSE(none.Create());
  Shared s;
  QThread twice(CountOnce, &s);
  ASSERT_TRUE(twice.Create());
  EXPECT_FALSE(twice.Create());
  // One failure comes from the null function, the other from calling Create() on an object already
  // started.
  EXPECT_EQ(messages.Count("QThread:Create(); can't sproc()"), 2);
}

// Whether this process may bring a thread back from nice 10 to 0 (root, or
// a generous RLIMIT_NICE); probed on a thread of its own.
bool MayRaisePriority() {
  bool may = false;
  std::thread probe([&may] {
    const auto self = static_cast<id_t>(syscall(SYS_gettid));
    // Both calls use the kernel thread id, which on Linux changes that thread alone. If the way
    // back to 0 is refused, the niceness of 10 ends with the probe.
    may = setpriority(PRIO_PROCESS, self, 10) == 0 && setpriority(PRIO_PROCESS, self, 0) == 0;
  });
  probe.join();
  return may;
}

TEST(QThreadTest, PriorityLevels) {
  const int expected[] = {15, 2, 1, 0, -1, -2, -15};
  for (int level = 0; level < 7; level++)
    EXPECT_EQ(QThread::PriorityOfLevel(level), expected[level]) << level;
  // Levels outside the table, such as 9 and -1, fall back to the normal priority 0.
  EXPECT_EQ(QThread::PriorityOfLevel(3), QThread::PriorityOfLevel(9));
  EXPECT_EQ(QThread::PriorityOfLevel(-1), 0);

  const bool privileged = MayRaisePriority();
  Shared s;
  QSema release(1, 0);
  s.release = &release;
  QThread t(WaitForRelease, &s);
  ASSERT_TRUE(t.Create());
  // Zero means the thread has not yet stored its id, which getpriority needs below.
  while (s.tid == 0)
    osSleepMs(1);
  const auto tid = static_cast<id_t>(s.tid.load());
  MessageCapture messages;
  // Level 5 is priority -2 in the table above and shows up as niceness 10; level 0, priority 15,
  // shows up as -20.
  EXPECT_EQ(t.SetPriority(5), 1);  // lowest: anybody may
  EXPECT_EQ(getpriority(PRIO_PROCESS, tid), 10);
  EXPECT_EQ(messages.Count("not permitted"), 0);
  // Back to normal (an unknown level), then time critical: granted with
  // privileges; without, refused with a warning and the thread keeps the
  // nearest niceness it may have.
  EXPECT_EQ(t.SetPriority(9), privileged ? 1 : 0);
  if (privileged) {
    EXPECT_EQ(getpriority(PRIO_PROCESS, tid), 0);
    EXPECT_EQ(t.SetPriority(0), 1);
    EXPECT_EQ(getpriority(PRIO_PROCESS, tid), -20);
    EXPECT_EQ(messages.Count("not permitted"), 0);
  } else {
    // A refused request may still move the niceness part of the way, so this branch checks upper
    // bounds instead of exact values.
    const int kept = getpriority(PRIO_PROCESS, tid);
    EXPECT_LE(kept, 10);
    EXPECT_EQ(t.SetPriority(0), 0);
    EXPECT_LE(getpriority(PRIO_PROCESS, tid), kept);
    EXPECT_EQ(messages.Count("QThread:SetPriority(9); not permitted"), 1);
    EXPECT_EQ(messages.Count("QThread:SetPriority(0); not permitted"), 1);
  }
  // Must come before t is destroyed, or the destructor would wait out its stop limit and leave the
  // thread using s and release after they are gone.
  release.Signal();
}

TEST(QThreadTest, UnimplementedOperationsSaySo) {
  MessageCapture messages;
  Shared s;
  QThread t(CountOnce, &s);
  // Gives true even before Create(), so the result says nothing about the thread.
  EXPECT_TRUE(t.IsRunning());
  EXPECT_EQ(messages.Count("QThread:IsRunning() does not work; returns TRUE"), 1);
  EXPECT_EQ(messages.Count("QThread:IsRunning() NYI"), 0) << "only once started";
  ASSERT_TRUE(t.Create());
  EXPECT_TRUE(t.IsRunning());
  EXPECT_EQ(messages.Count("err: ** Error: QThread:IsRunning() NYI"), 1);
  EXPECT_EQ(t.Suspend(), -1);
  EXPECT_EQ(t.Resume(), -1);
  EXPECT_EQ(messages.Count("nyi"), 2);
  EXPECT_FALSE(QProcessExists(0));
  EXPECT_TRUE(QProcessExists(1234));
  EXPECT_EQ(messages.Count("QProcessExists() nyi"), 1);
}

TEST(QThreadTest, ThreadExitEndsTheProcessWithAFailureCode) {
  // The whole child process ends with code 1, not just one thread.
  EXPECT_EXIT(QThreadExit(new QThread(CountOnce, nullptr)), ::testing::ExitedWithCode(1), "");
}

TEST(QThreadTest, TerminationSignalAfterAThreadStartedEndsWithAFailureCode) {
  // ExitedWithCode accepts only a normal exit, so the signal has to be turned into an exit with
  // 128 + 15 = 143 instead of killing the process. The exit with 0 is reached only if the signal
  // has no effect, and then fails the test.
  EXPECT_EXIT(
      {
        QThread t([](void*) { QSleep(2000); }, nullptr);
        t.Create();
        QSleep(50);
        raise(SIGTERM);
        QSleep(1000);
        std::exit(0);
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "");
}

// Sets the flag only once it holds the mutex, so the flag shows whether the lock was still kept
// from it.
void LockAndMark(void* p) {
  auto* s = static_cast<std::pair<QMutex*, std::atomic<bool>*>*>(p);
  s->first->Lock();
  *s->second = true;
  s->first->Unlock();
}

TEST(QMutexTest, RecursiveAndExclusive) {
  MessageCapture messages;
  QMutex m;
  ASSERT_TRUE(m.IsValid());
  ASSERT_TRUE(m.Lock());
  ASSERT_TRUE(m.Lock()) << "the owner may lock again";
  std::atomic<bool> got{false};
  std::pair<QMutex*, std::atomic<bool>*> arg{&m, &got};
  QThread t(LockAndMark, &arg);
  ASSERT_TRUE(t.Create());
  // Gives the thread time to reach Lock(). A slow start weakens the check but cannot make it fail.
  osSleepMs(50);
  EXPECT_FALSE(got);
  // Two locks need two unlocks: this one leaves the mutex held once.
  EXPECT_TRUE(m.Unlock());
  osSleepMs(30);
  EXPECT_FALSE(got) << "still held once";
  EXPECT_TRUE(m.Unlock());
  for (int i = 0; i < 2000 && !got; i++)
    osSleepMs(1);
  EXPECT_TRUE(got);
  t.Terminate();
  EXPECT_TRUE(messages.Empty());
  EXPECT_FALSE(m.Unlock()) << "not owned any more";
  EXPECT_EQ(messages.Count("QMutex:Unlock(); failed (error #1)"), 1);
}

TEST(QMutexTest, InitiallyOwned) {
  QMutex m(true);
  std::atomic<bool> got{false};
  std::pair<QMutex*, std::atomic<bool>*> arg{&m, &got};
  QThread t(LockAndMark, &arg);
  ASSERT_TRUE(t.Create());
  osSleepMs(50);
  EXPECT_FALSE(got);
  EXPECT_TRUE(m.Unlock());
  // Terminate() waits for the function here, so the flag can be checked without polling.
  t.Terminate();
  EXPECT_TRUE(got);
}

void SignalLater(void* p) {
  osSleepMs(50);
  static_cast<QSema*>(p)->Signal();
}

TEST(QSemaTest, WaitForeverNoWaitAndTimed) {
  QSema sema(5, 0);
  uint64_t start = osTickUs();
  // The argument of Wait() is a limit in milliseconds, with two special cases: negative returns at
  // once and 0 waits without limit. The result is 1 when a count was taken and 0 when not.
  EXPECT_EQ(sema.Wait(-1), 0) << "no count, no wait";
  EXPECT_LT(osTickUs() - start, 20000u);

  start = osTickUs();
  EXPECT_EQ(sema.Wait(60), 0);
  EXPECT_GE(osTickUs() - start, 59000u);

  QThread t(SignalLater, &sema);
  ASSERT_TRUE(t.Create());
  start = osTickUs();
  EXPECT_EQ(sema.Wait(0), 1) << "waits until the signal";
  // The helper sleeps 50 ms, but may have begun before start was read, so only 40 ms are required.
  EXPECT_GE(osTickUs() - start, 40000u);
}

TEST(QSemaTest, CountFieldAndLimits) {
  MessageCapture messages;
  QSema sema(2, 2);
  EXPECT_EQ(sema.GetCount(), 0) << "the field starts at 0 whatever the semaphore holds";
  EXPECT_EQ(sema.Wait(-1), 1);
  EXPECT_EQ(sema.GetCount(), -1);
  EXPECT_TRUE(sema.Signal());
  // The field is not the true count: it went from 0 to -1 on the wait, then Signal() overwrote it
  // with the one count left plus 1. The refused signal below leaves it alone.
  EXPECT_EQ(sema.GetCount(), 2) << "previous count + 1";
  EXPECT_FALSE(sema.Signal()) << "already at the maximum";
  EXPECT_EQ(sema.GetCount(), 2);
  EXPECT_EQ(sema.Wait(-1), 1);
  EXPECT_EQ(sema.Wait(-1), 1);
  EXPECT_EQ(sema.Wait(-1), 0);
  EXPECT_EQ(sema.p(), -1);
  EXPECT_EQ(messages.Count("QSema::p() NYI on WIN32/Linux/Apple\n"), 1);
}

TEST(QWaitableTimerTest, TenPeriodsOfTenMilliseconds) {
  QWaitableTimer timer(10);
  EXPECT_EQ(timer.GetPeriod(), 10);
  ASSERT_TRUE(timer.Start());
  // Taken before the clock is read, so that the ten waits below span ten full periods, about 100
  // ms.
  ASSERT_TRUE(timer.Wait()) << "the first firing comes at once";
  uint64_t start = osTickUs();
  for (int i = 0; i < 10; i++)
    ASSERT_TRUE(timer.Wait());
  uint64_t elapsedUs = osTickUs() - start;
  EXPECT_GE(elapsedUs, 95000u);
  EXPECT_LE(elapsedUs, 250000u);
}

TEST(QWaitableTimerTest, WaitBeforeStartTimesOutAfterOneSecond) {
  MessageCapture messages;
  QWaitableTimer timer(10);
  uint64_t start = osTickUs();
  // A timer that was never started does not block forever: the wait gives up after about a second,
  // whatever the period.
  EXPECT_FALSE(timer.Wait());
  uint64_t elapsedUs = osTickUs() - start;
  EXPECT_GE(elapsedUs, 990000u);
  EXPECT_LE(elapsedUs, 1500000u);
  EXPECT_EQ(messages.Count("dbg: QWaitableTimer:Wait(); timeout"), 1);
}

}  // namespace
