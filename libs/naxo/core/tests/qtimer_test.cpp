/*
 * Checks the stopwatch behaviour of QTimer against time that really passes: a test sleeps with
 * osSleepMs and then reads the count. A sleep is taken as a lower bound, so a running timer is
 * checked with "at least", and exact values are expected where the timer is stopped.
 */
#include "naxo/core/qtimer.h"

#include <gtest/gtest.h>

#include "messagecapture.h"
#include "platform/os/ostime.h"

namespace {

TEST(QTimerTest, NewTimerIsStoppedAndCountsNothing) {
  QTimer t;
  osSleepMs(20);
  EXPECT_FALSE(t.IsRunning());
  EXPECT_EQ(t.GetMilliSeconds(), 0);
}

TEST(QTimerTest, StartStopResumeAccumulate) {
  QTimer t;
  EXPECT_NE(t.Start(), 0u);
  osSleepMs(30);
  t.Stop();
  int first = t.GetMilliSeconds();
  EXPECT_GE(first, 30);
  osSleepMs(30);
  EXPECT_EQ(t.GetMilliSeconds(), first) << "a stopped timer does not count";
  t.Resume();
  osSleepMs(30);
  EXPECT_GE(t.GetMilliSeconds(), first + 30);
}

TEST(QTimerTest, StartOnRunningTimerReturnsZeroAndKeepsLastTick) {
  QTimer t;
  t.Start();
  osSleepMs(30);
  EXPECT_EQ(t.Start(), 0u);
  // Had the second Start moved the last tick, the 30 ms would be lost.
  EXPECT_GE(t.GetMilliSeconds(), 30);
}

TEST(QTimerTest, SecondsTruncateAndAdjustAddsSigned) {
  QTimer t;
  // 1999 ms truncate to 1 second, and after taking off 1000 the remaining 999 ms read as 0
  // seconds.
  t.AdjustMilliSeconds(1999);
  EXPECT_EQ(t.GetSeconds(), 1);
  EXPECT_EQ(t.GetMilliSeconds(), 1999);
  t.AdjustMilliSeconds(-1000);
  EXPECT_EQ(t.GetMilliSeconds(), 999);
  EXPECT_EQ(t.GetSeconds(), 0);
}

TEST(QTimerTest, ResetRestartAndSetTick) {
  QTimer t;
  t.AdjustMilliSeconds(500);
  t.Start();
  t.Reset();
  EXPECT_FALSE(t.IsRunning());
  EXPECT_EQ(t.GetMilliSeconds(), 0);

  t.AdjustMilliSeconds(500);
  t.Restart();
  EXPECT_TRUE(t.IsRunning());
  EXPECT_LT(t.GetMilliSeconds(), 500) << "restart clears the accumulated time";

  QTimer u;
  u.AdjustMilliSeconds(100);
  u.Start();
  osSleepMs(30);
  u.SetTick();  // drops the 30 ms, keeps the 100
  int ms = u.GetMilliSeconds();
  EXPECT_GE(ms, 100);
  // The count is 100 plus the few milliseconds since SetTick. Had the sleep been counted it would
  // be at least 130, so the limit of 125 tells the two apart and still leaves 25 ms for a slow
  // machine.
  EXPECT_LT(ms, 125);
}

TEST(QTimerTest, WaitUntilStartsAndWaits) {
  QTimer t;
  uint32_t before = osTickMs();
  t.WaitUntil(0, 50);
  EXPECT_TRUE(t.IsRunning());
  EXPECT_GE(t.GetMilliSeconds(), 50);
  EXPECT_GE(osTickMs() - before, 50u);
}

TEST(QTimerTest, GetTimeIsObsolete) {
  MessageCapture messages;
  QTimer t;
  EXPECT_EQ(t.GetTime(), 0);
  EXPECT_EQ(messages.Count("QTimer::GetTime() called; is OBSOLETE"), 1);
}

}  // namespace
