// The race's time profile: slots charged by real time, the push stack and its fatal limits,
// the one-second window.
#include <gtest/gtest.h>

#include "naxo/core/qsystem.h"
#include "sim/race/rprofile.h"

TEST(RProfile, APushedSlotIsChargedItsTimeAndPopReturnsToThePreviousSlot) {
  RProfile p;
  // A new profile starts in SLOT_OTHER, so moving to another slot first shows that Pop restores
  // the previous slot and not the initial one.
  p.Switch(RProfile::SLOT_GRAPHICS);
  const int before = p.GetSlotTime(RProfile::SLOT_CAR_TRACK);
  p.Push(RProfile::SLOT_CAR_TRACK);
  QSleep(5);
  p.Pop();
  const int charged = p.GetSlotTime(RProfile::SLOT_CAR_TRACK) - before;
  EXPECT_GE(charged, 5);
  // The upper limit is loose because a sleep may overrun on a busy machine.
  EXPECT_LT(charged, 500);
  EXPECT_EQ(p.GetCurrent(), RProfile::SLOT_GRAPHICS);
  EXPECT_EQ(p.GetDepth(), 0);
  EXPECT_GT(p.GetPercentage(RProfile::SLOT_CAR_TRACK), 0.0f);
  EXPECT_LE(p.GetPercentage(RProfile::SLOT_CAR_TRACK), 100.0f);
}

TEST(RProfile, ResetClearsAndADisabledProfileIgnoresPushes) {
  RProfile p;
  EXPECT_EQ(p.GetCurrent(), RProfile::SLOT_OTHER);
  p.Push(RProfile::SLOT_AI);
  QSleep(2);
  p.Pop();
  p.Reset();
  EXPECT_EQ(p.GetSlotTime(RProfile::SLOT_AI), 0);
  EXPECT_EQ(p.GetPercentage(RProfile::SLOT_AI), 0.0f);
  p.Enable(false);
  p.Push(RProfile::SLOT_AI);
  EXPECT_EQ(p.GetDepth(), 0);
  p.Pop();  // no underflow while disabled
  EXPECT_FALSE(p.IsEnabled());
}

TEST(RProfile, AChargeAfterTheWindowStartsANewOne) {
  RProfile p;
  p.Push(RProfile::SLOT_NETWORK);
  QSleep(20);
  // Charge books the elapsed time to the current slot without popping it.
  p.Charge();
  EXPECT_GE(p.GetSlotTime(RProfile::SLOT_NETWORK), 20);
  QSleep(RProfile::kWindowMs + 20);
  p.Charge();
  // Even the slot that was current through the long sleep reads 0, so the interval that overran
  // the window is dropped and not carried into the new one.
  for (int s = 0; s < RProfile::kSlots; s++)
    EXPECT_EQ(p.GetSlotTime(s), 0) << s;
  p.Pop();
}

TEST(RProfile, LabelsNameEverySlot) {
  EXPECT_STREQ(RProfile::GetSlotLabel(0), "CPU% physics");
  EXPECT_STREQ(RProfile::GetSlotLabel(1), "CPU% CD:wheels-splines");
  EXPECT_STREQ(RProfile::GetSlotLabel(12), "CPU% AI");
  EXPECT_STREQ(RProfile::GetSlotLabel(13), "CPU% network");
  EXPECT_STREQ(RProfile::GetSlotLabel(14), "");
}

using RProfileDeathTest = ::testing::Test;

TEST_F(RProfileDeathTest, TheStackLimitsAreFatal) {
  // This style runs the test binary again for each death check, so the child does not depend on
  // threads of the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The loop pushes one more than the stack holds, and the modulo keeps each slot index valid. The
  // 6 in the message is the slot of the overflowing push, kStackDepth % kSlots, so changing either
  // constant can change the expected text.
  EXPECT_DEATH(
      {
        RProfile p;
        for (int i = 0; i <= RProfile::kStackDepth; i++)
          p.Push(i % RProfile::kSlots);
      },
      "RProfile:Push\\(6\\); stack overflow");
  EXPECT_DEATH(
      {
        RProfile p;
        p.Pop();
      },
      "RProfile:Pop\\(\\); stack underflow");
}
