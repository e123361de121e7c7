#include "platform/os/osthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

#include "platform/os/ostime.h"

namespace {

struct Flag {
  std::atomic<int> value{0};
  int threadId = 0;
};

void SetFlag(void* p) {
  auto* flag = static_cast<Flag*>(p);
  flag->threadId = osCurrentThreadId();
  flag->value.store(42);
}

// Runs until its flag is set.
void SleepUntilStopped(void* p) {
  auto* stop = static_cast<std::atomic<bool>*>(p);
  while (!stop->load())
    osSleepMs(2);
}

TEST(OsThread, RunsTheFunctionWithItsArgumentAndJoins) {
  Flag flag;
  OsThread thread;
  ASSERT_TRUE(thread.Start(SetFlag, &flag));
  EXPECT_TRUE(thread.IsStarted());
  EXPECT_FALSE(thread.Start(SetFlag, &flag)) << "a second start while running";
  ASSERT_TRUE(thread.Join());
  EXPECT_EQ(flag.value.load(), 42);
  EXPECT_TRUE(thread.HasEnded());
  EXPECT_NE(flag.threadId, osCurrentThreadId());
  EXPECT_EQ(thread.ThreadId(), flag.threadId);
  EXPECT_FALSE(thread.Join()) << "joined twice";
  // The object can start again once joined.
  ASSERT_TRUE(thread.Start(SetFlag, &flag));
  EXPECT_TRUE(thread.Join());
}

TEST(OsThread, NotStartedRefusesEverything) {
  OsThread thread;
  EXPECT_FALSE(thread.Join());
  EXPECT_FALSE(thread.Detach());
  EXPECT_EQ(thread.JoinTimed(0), kOsWaitFailed);
  EXPECT_FALSE(thread.HasEnded());
  EXPECT_EQ(thread.ThreadId(), 0);
  EXPECT_FALSE(thread.Start(nullptr, nullptr));
}

TEST(OsThread, TimedJoinWaitsForTheEnd) {
  std::atomic<bool> stop{false};
  OsThread thread;
  ASSERT_TRUE(thread.Start(SleepUntilStopped, &stop));
  EXPECT_EQ(thread.JoinTimed(30), kOsWaitTimeout);
  EXPECT_FALSE(thread.HasEnded());
  EXPECT_TRUE(thread.IsStarted()) << "a timed-out join leaves the thread joinable";
  stop.store(true);
  EXPECT_EQ(thread.JoinTimed(5000), kOsWaitSignalled);
  EXPECT_TRUE(thread.HasEnded());
  EXPECT_FALSE(thread.IsStarted());
}

TEST(OsThread, DetachedThreadOutlivesItsObject) {
  static Flag flag;
  {
    OsThread thread;
    ASSERT_TRUE(thread.Start(SetFlag, &flag));
    ASSERT_TRUE(thread.Detach());
    EXPECT_FALSE(thread.IsStarted());
  }
  const uint32_t start = osTickMs();
  while (flag.value.load() != 42 && osTickMs() - start < 5000)
    osSleepMs(1);
  EXPECT_EQ(flag.value.load(), 42);
}

TEST(OsThread, NiceLevelOfARunningThread) {
  std::atomic<bool> stop{false};
  OsThread thread;
  ASSERT_TRUE(thread.Start(SleepUntilStopped, &stop));
  while (thread.ThreadId() == 0)
    osSleepMs(1);
  EXPECT_EQ(thread.SetNice(5), 0) << "lowering the priority needs no privilege";
  stop.store(true);
  thread.Join();
  EXPECT_NE(thread.SetNice(0), 0) << "the thread has ended";
}

struct MutexProbe {
  OsMutex* mutex;
  std::atomic<int> tryLock{-1};
  std::atomic<int> unlockError{-1};
};

void ProbeMutex(void* p) {
  auto* probe = static_cast<MutexProbe*>(p);
  probe->tryLock.store(probe->mutex->TryLock() ? 1 : 0);
  int error = 0;
  probe->mutex->Unlock(&error);
  probe->unlockError.store(error);
}

TEST(OsMutex, RecursiveForTheOwnerAndClosedToOthers) {
  OsMutex mutex;
  ASSERT_TRUE(mutex.IsValid());
  ASSERT_TRUE(mutex.Lock());
  ASSERT_TRUE(mutex.Lock()) << "the owner locks again";

  MutexProbe probe{&mutex};
  OsThread other;
  ASSERT_TRUE(other.Start(ProbeMutex, &probe));
  other.Join();
  EXPECT_EQ(probe.tryLock.load(), 0) << "another thread must not get the mutex";
  EXPECT_EQ(probe.unlockError.load(), EPERM) << "a stray unlock fails";

  EXPECT_TRUE(mutex.Unlock());
  EXPECT_TRUE(mutex.Unlock());
  int error = 0;
  EXPECT_FALSE(mutex.Unlock(&error)) << "unlocked once too often";
  EXPECT_EQ(error, EPERM);

  ASSERT_TRUE(other.Start(ProbeMutex, &probe));
  other.Join();
  EXPECT_EQ(probe.tryLock.load(), 1) << "free once every lock is undone";
}

TEST(OsMutex, InitiallyOwnedIsHeldByTheConstructor) {
  OsMutex mutex(true);
  MutexProbe probe{&mutex};
  OsThread other;
  ASSERT_TRUE(other.Start(ProbeMutex, &probe));
  other.Join();
  EXPECT_EQ(probe.tryLock.load(), 0);
  EXPECT_TRUE(mutex.Unlock());
}

TEST(OsSemaphore, CountsClampedToTheirRange) {
  struct Case {
    int maxCount, initial, expectCount, expectMax;
  };
  const Case cases[] = {{3, 2, 2, 3}, {3, 9, 3, 3}, {3, -4, 0, 3}, {0, 1, 1, 1}, {-2, 0, 0, 1}};
  for (const Case& c : cases) {
    OsSemaphore sema(c.maxCount, c.initial);
    EXPECT_EQ(sema.Count(), c.expectCount) << c.maxCount << "/" << c.initial;
    EXPECT_EQ(sema.MaxCount(), c.expectMax) << c.maxCount << "/" << c.initial;
  }
}

TEST(OsSemaphore, NoWaitAndTimedWaitOnAnEmptySemaphore) {
  OsSemaphore sema(2, 0);
  ASSERT_TRUE(sema.IsValid());
  EXPECT_EQ(sema.Wait(kOsNoWait), kOsWaitTimeout);
  const uint64_t start = osTickUs();
  EXPECT_EQ(sema.Wait(40), kOsWaitTimeout);
  EXPECT_GE(osTickUs() - start, 40000u) << "a timed wait does not give up early";

  int previous = -1;
  EXPECT_TRUE(sema.Signal(&previous));
  EXPECT_EQ(previous, 0);
  EXPECT_TRUE(sema.Signal(&previous));
  EXPECT_EQ(previous, 1);
  EXPECT_FALSE(sema.Signal(&previous)) << "beyond the maximum";
  EXPECT_EQ(previous, 2);
  EXPECT_EQ(sema.Count(), 2);
  EXPECT_EQ(sema.Wait(kOsNoWait), kOsWaitSignalled);
  EXPECT_EQ(sema.Wait(100), kOsWaitSignalled);
  EXPECT_EQ(sema.Count(), 0);
}

struct SemaPair {
  OsSemaphore request{1, 0};
  OsSemaphore reply{1, 0};
  std::atomic<int> woke{0};
};

void Waiter(void* p) {
  auto* pair = static_cast<SemaPair*>(p);
  pair->request.Wait(kOsWaitForever);
  pair->woke.store(1);
  pair->reply.Signal();
}

TEST(OsSemaphore, WaitForeverReturnsOnSignal) {
  SemaPair pair;
  OsThread waiter;
  ASSERT_TRUE(waiter.Start(Waiter, &pair));
  osSleepMs(20);
  EXPECT_EQ(pair.woke.load(), 0) << "the waiter must still block";
  EXPECT_TRUE(pair.request.Signal());
  EXPECT_EQ(pair.reply.Wait(5000), kOsWaitSignalled);
  EXPECT_EQ(pair.woke.load(), 1);
  waiter.Join();
}

}  // namespace
