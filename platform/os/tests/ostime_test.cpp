#include "platform/os/ostime.h"

#include <gtest/gtest.h>

TEST(OsTime, SleepsMoveTheTickCountersAtLeastThatFar) {
  const uint32_t startMs = osTickMs();
  const uint64_t startUs = osTickUs();
  osSleepMs(25);
  EXPECT_GE(static_cast<uint32_t>(osTickMs() - startMs), 24u);
  EXPECT_GE(osTickUs() - startUs, 25000u);

  const uint64_t beforeUs = osTickUs();
  osSleepUs(3000);
  EXPECT_GE(osTickUs() - beforeUs, 3000u);
}

TEST(OsTime, MillisecondsAndMicrosecondsAgree) {
  const uint64_t us = osTickUs();
  const uint32_t ms = osTickMs();
  // Both read the same clock; the millisecond count is the truncated one.
  EXPECT_LE(static_cast<uint32_t>(ms - static_cast<uint32_t>(us / 1000)), 5u);
}

TEST(OsTime, ZeroAndNegativeSleepsReturn) {
  osSleepMs(0);
  osSleepMs(-5);
  osSleepUs(0);
  osSleepUs(-1);
  SUCCEED();
}
