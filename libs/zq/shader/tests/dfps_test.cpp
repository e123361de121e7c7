// The frame-rate counter on a stopwatch the test drives.
#include "zq/shader/dfps.h"

#include <gtest/gtest.h>

#include "naxo/core/qtimer.h"
#include "testsupport/warningcapture.h"

namespace {

// Frames at fixed steps of the (stopped) timer.
void Frames(DFPS* fps, int count, int stepMs) {
  for (int i = 0; i < count; i++) {
    fps->GetTimer()->AdjustMilliSeconds(stepMs);
    fps->AddFrame();
  }
}

TEST(DFPS, CountedWindowReadsTwoDecimalsAndHalvesAfterTheWindow) {
  DFPS fps(DFPS::METHOD_WINDOW);
  fps.Reset();
  fps.GetTimer()->Stop();
  EXPECT_FLOAT_EQ(fps.GetFPS(), 0.0f);  // no time yet
  Frames(&fps, 10, 10);
  EXPECT_FLOAT_EQ(fps.GetFPS(), 100.0f);
  EXPECT_EQ(fps.GetFrames(), 10);  // below the window nothing is halved
  Frames(&fps, 3, 0);
  EXPECT_FLOAT_EQ(fps.GetFPS(), 130.0f);
  Frames(&fps, 7, 100 / 7);
  // 20 frames in 198 ms: 101.0101.. fps, cut to two decimals.
  EXPECT_EQ(fps.GetMilliSeconds(), 198);
  EXPECT_FLOAT_EQ(fps.GetFPS(), 101.01f);
  fps.GetTimer()->AdjustMilliSeconds(2);
  fps.AddFrame();
  EXPECT_EQ(fps.GetMilliSeconds(), 200);
  EXPECT_FLOAT_EQ(fps.GetFPS(), 105.0f);  // 21 frames in 200 ms
  // Only the timer and the frame count are halved; the stored time follows
  // the timer at the next frame.
  EXPECT_EQ(fps.GetFrames(), 10);
  EXPECT_EQ(fps.GetMilliSeconds(), 200);
  EXPECT_EQ(fps.GetTimer()->GetMilliSeconds(), 100);
  Frames(&fps, 1, 10);
  EXPECT_EQ(fps.GetMilliSeconds(), 110);
  EXPECT_FLOAT_EQ(fps.GetFPS(), 100.0f);  // 11 frames in 110 ms
}

TEST(DFPS, RunningAverageOfFrameTimes) {
  DFPS fps(DFPS::METHOD_AVERAGE);
  fps.Reset();
  fps.GetTimer()->Stop();
  EXPECT_FLOAT_EQ(fps.GetFPS(), 0.0f);
  Frames(&fps, 5, 20);
  EXPECT_FLOAT_EQ(fps.GetFPS(), 50.0f);
  Frames(&fps, 60, 10);  // the old samples leave the 60-frame window
  EXPECT_FLOAT_EQ(fps.GetFPS(), 100.0f);
}

TEST(DFPS, UnknownMethodWarnsAndReadsZero) {
  WarningCapture messages;
  DFPS fps(7);
  EXPECT_EQ(messages.Count("DFPS: unknown method (7)"), 1);
  fps.AddFrame();
  EXPECT_FLOAT_EQ(fps.GetFPS(), 0.0f);
}

}  // namespace
