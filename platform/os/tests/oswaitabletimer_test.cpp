#include "platform/os/oswaitabletimer.h"

#include <gtest/gtest.h>

#include "platform/os/ostime.h"

TEST(OsWaitableTimer, WaitBeforeStartTimesOut) {
  OsWaitableTimer timer;
  ASSERT_TRUE(timer.IsValid());
  const uint64_t start = osTickUs();
  EXPECT_EQ(timer.Wait(50), kOsWaitTimeout);
  EXPECT_GE(osTickUs() - start, 50000u);
  EXPECT_EQ(timer.Wait(kOsNoWait), kOsWaitTimeout);
}

TEST(OsWaitableTimer, FiresAtOnceThenPeriodically) {
  OsWaitableTimer timer;
  ASSERT_TRUE(timer.Start(0, 20));
  EXPECT_EQ(timer.Wait(1000), kOsWaitSignalled) << "due time 0 fires at once";
  const uint64_t start = osTickUs();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(timer.Wait(1000), kOsWaitSignalled);
  // Three periods of 20 ms, less a little for the first one running already.
  EXPECT_GE(osTickUs() - start, 40000u);
}

TEST(OsWaitableTimer, MissedFiringsReleaseOneWait) {
  OsWaitableTimer timer;
  ASSERT_TRUE(timer.Start(0, 5));
  osSleepMs(40);
  EXPECT_EQ(timer.Wait(kOsNoWait), kOsWaitSignalled);
  EXPECT_EQ(timer.Wait(kOsNoWait), kOsWaitTimeout) << "the backlog is one wait, not a burst";
}

TEST(OsWaitableTimer, StopAndBadValues) {
  OsWaitableTimer timer;
  EXPECT_FALSE(timer.Start(-1, 10));
  EXPECT_FALSE(timer.Start(0, -10));
  ASSERT_TRUE(timer.Start(10, 10));
  ASSERT_TRUE(timer.Stop());
  EXPECT_EQ(timer.Wait(50), kOsWaitTimeout);
  ASSERT_TRUE(timer.Start(5, 0));
  EXPECT_EQ(timer.Wait(1000), kOsWaitSignalled);
  EXPECT_EQ(timer.Wait(50), kOsWaitTimeout) << "a period of 0 fires once";
}
