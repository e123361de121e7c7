/*
 * Checks the names RRobot gives to state and substate numbers, and how its state changes when it
 * is built from two null pointers and so has no drive lines.
 */
#include "sim/race/rrobot.h"

#include <gtest/gtest.h>

#include "testsupport/warningcapture.h"

namespace {

TEST(RRobot, NamesTheStatesForTheDebugPage) {
  const char* const states[] = {"start", "driving", "airborne", "recover", "learn"};
  for (int s = 0; s < 5; s++)
    EXPECT_STREQ(RRobot::GetStateName(s), states[s]);
  // A number without a name comes back as prefix plus number, sign included.
  EXPECT_STREQ(RRobot::GetStateName(7), "state7");
  EXPECT_STREQ(RRobot::GetSubstateName(0), "clear");
  EXPECT_STREQ(RRobot::GetSubstateName(1), "obstacle");
  EXPECT_STREQ(RRobot::GetSubstateName(-2), "substate-2");
}

TEST(RRobot, WithoutLinesItDrivesNothingAndLearningNeedsItsState) {
  RRobot robot(nullptr, nullptr);
  EXPECT_EQ(robot.GetDriveLines().GetCount(), 0);
  robot.Update();  // no lines: nothing happens
  EXPECT_EQ(robot.GetState(), RRobot::STATE_START);
  EXPECT_FALSE(robot.SaveLines());
  {
    // The capture opens before Learn(), while the state is still STATE_START, which causes the
    // warning.
    WarningCapture w;
    robot.Learn();
    EXPECT_EQ(w.Count("RRobot:Learn() called without STATE_LEARN"), 1);
  }
  robot.SetLearning(true);
  EXPECT_EQ(robot.GetState(), RRobot::STATE_LEARN);
  robot.SetLearning(false);
  EXPECT_EQ(robot.GetState(), RRobot::STATE_START);
}

}  // namespace
