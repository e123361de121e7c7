/*
 * Tests RTime's two times: real time, read from a stopwatch and scaled, and simulation time, which
 * moves only by AddSimTime. Clock swaps in a stopwatch that is advanced by hand, so real time is
 * exact and no test has to wait. The rest covers periods from the ini, the AI schedule, and saving
 * and loading the state.
 */
#include "sim/race/rtime.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"
#include "support/racefixture.h"
#include "testsupport/tempdir.h"

namespace {

struct Clock {
  RTime time{nullptr};
  ManualStopwatch* sw;
  Clock() {
    auto p = std::make_unique<ManualStopwatch>();
    // The pointer is taken before the move, since the clock owns the stopwatch afterwards. It is
    // valid as long as that stopwatch stays installed.
    sw = p.get();
    time.SetStopwatch(std::move(p));
  }
};

TEST(RTime, DefaultsAndPeriodsFromTheMainIni) {
  TempDir dir;
  WriteIni(
      "main.ini",
      {{"controls.time_input", "20"}, {"controls.time_output", "5"}, {"ai.time_per_update", "50"}});
  QInfo ini("main.ini");
  RTime t(&ini);
  EXPECT_EQ(t.GetInputPeriod(), 20);
  EXPECT_EQ(t.GetOutputPeriod(), 5);
  EXPECT_FLOAT_EQ(t.GetInputPeriodS(), 0.02f);
  EXPECT_FLOAT_EQ(t.GetOutputPeriodS(), 0.005f);
  EXPECT_EQ(t.GetAIPeriod(), 50);
  EXPECT_FALSE(t.IsRunning());

  RTime d(nullptr);
  EXPECT_EQ(d.GetInputPeriod(), 10);
  EXPECT_EQ(d.GetAIPeriod(), 10);
  EXPECT_FLOAT_EQ(d.GetRealTimeScale(), 1.0f);
  EXPECT_EQ(d.GetSimTime(), 0);
}

// Any span but 1 is refused with a message and leaves the step at 1 ms; asking for 1 stays silent.
TEST(RTime, SpanStaysOneMillisecond) {
  struct Case {
    int ms;
    bool error;
  } cases[] = {{0, true}, {2, true}, {1, false}};
  for (const Case& c : cases) {
    MessageCapture cap;
    RTime t(nullptr);
    t.SetSpan(c.ms);
    EXPECT_EQ(t.GetSpanMs(), 1);
    EXPECT_FLOAT_EQ(t.GetSpan(), 0.001f);
    EXPECT_EQ(cap.Contains("can only use 1 ms/step"), c.error) << c.ms;
  }
}

// Real time is the stopwatch times the scale, so a new scale also resets the stopwatch: 1000 at
// 0.5 needs 2000. Another 100 then gives 2100 * 0.5 = 1050.
TEST(RTime, RealTimeScaleContinuesWithoutAJump) {
  Clock c;
  c.time.Start();
  c.sw->Advance(1000);
  EXPECT_EQ(c.time.GetRealTime(), 1000);
  c.time.SetRealTimeScale(0.5f);
  EXPECT_EQ(c.time.GetRealTime(), 1000);
  EXPECT_EQ(c.sw->GetMilliSeconds(), 2000);
  EXPECT_TRUE(c.time.IsRunning());
  c.sw->Advance(100);
  EXPECT_EQ(c.time.GetRealTime(), 1050);
}

TEST(RTime, ScaleChangeKeepsAPausedClockPaused) {
  Clock c;
  c.time.Start();
  c.sw->Advance(400);
  c.time.Stop();
  // The stopwatch goes to 200, as 200 * 2 = 400, and must not be started by the change.
  c.time.SetRealTimeScale(2.0f);
  EXPECT_FALSE(c.time.IsRunning());
  EXPECT_EQ(c.time.GetRealTime(), 400);
  c.sw->Advance(100);  // a stopped stopwatch does not move
  EXPECT_EQ(c.time.GetRealTime(), 400);
}

TEST(RTime, TooLowScaleWarnsAndKeepsTheOldScale) {
  MessageCapture cap;
  Clock c;
  c.time.SetRealTimeScale(2.0f);
  c.time.SetRealTimeScale(0.000001f);
  EXPECT_FLOAT_EQ(c.time.GetRealTimeScale(), 2.0f);
  EXPECT_TRUE(cap.Contains("RTime:SetRealTimeScale(0.00); scale too low"));
}

TEST(RTime, ResetClearsEverything) {
  Clock c;
  c.time.Start();
  c.sw->Advance(500);
  c.time.AddSimTime(300);
  c.time.SetLastSimTime(250);
  // Moves the next AI time away from 0, so that the reset has something to clear.
  c.time.AITickDue();
  c.time.Reset();
  EXPECT_EQ(c.time.GetRealTime(), 0);
  EXPECT_EQ(c.time.GetSimTime(), 0);
  EXPECT_EQ(c.time.GetLastSimTime(), 0);
  EXPECT_EQ(c.time.GetNextAITime(), 0);
  EXPECT_FALSE(c.time.IsRunning());
}

TEST(RTime, AIScheduleTicksEveryPeriod) {
  RTime t(nullptr);  // period 10
  int ticks = 0;
  for (int ms = 0; ms < 35; ms++) {
    if (t.AITickDue()) ticks++;
    t.AddSimTime(1);
  }
  EXPECT_EQ(ticks, 4);  // at 0, 10, 20, 30
  EXPECT_EQ(t.GetNextAITime(), 40);
}

TEST(RTime, StateIsEightLittleEndianBytes) {
  TempDir dir;
  {
    // The block ends the QFile's life, which closes the file before it is read back.
    RTime t(nullptr);
    t.AddSimTime(0x01020304);
    t.SetLastSimTime(-2);
    QFile f("state.bin", QFile::WRITE);
    ASSERT_TRUE(f.IsOpen());
    EXPECT_TRUE(t.SaveState(&f));
  }
  FILE* raw = fopen("state.bin", "rb");
  ASSERT_NE(raw, nullptr);
  // Larger than the state, so a file that is too long would show up in the count.
  unsigned char b[16];
  size_t n = fread(b, 1, sizeof(b), raw);
  fclose(raw);
  ASSERT_EQ(n, 8u);
  // Simulation time comes first, then the last one: -2 is fe ff ff ff in two's complement, low
  // byte first.
  const unsigned char want[8] = {0x04, 0x03, 0x02, 0x01, 0xfe, 0xff, 0xff, 0xff};
  for (int i = 0; i < 8; i++)
    EXPECT_EQ(b[i], want[i]) << i;

  Clock c;
  QFile in("state.bin", QFile::READ);
  EXPECT_TRUE(c.time.LoadState(&in));
  EXPECT_EQ(c.time.GetSimTime(), 0x01020304);
  EXPECT_EQ(c.time.GetLastSimTime(), -2);
}

TEST(RTime, ShortStateFileChangesNothing) {
  TempDir dir;
  FILE* raw = fopen("short.bin", "wb");
  // A whole first value, 16, and one byte of the second. The load must not apply the first by
  // itself, so the time stays 7.
  fwrite("\x10\x00\x00\x00\x20", 1, 5, raw);
  fclose(raw);
  Clock c;
  c.time.AddSimTime(7);
  QFile in("short.bin", QFile::READ);
  EXPECT_FALSE(c.time.LoadState(&in));
  EXPECT_EQ(c.time.GetSimTime(), 7);
  EXPECT_EQ(c.time.GetLastSimTime(), 0);
}

// The saved state holds only simulation times, so loading it leaves the running stopwatch and its
// 120 ms alone.
TEST(RTime, LoadStateKeepsTheStopwatchRunningAtScaleOne) {
  TempDir dir;
  {
    RTime t(nullptr);
    QFile f("s.bin", QFile::WRITE);
    t.SaveState(&f);
  }
  Clock c;
  c.time.Start();
  c.sw->Advance(120);
  QFile in("s.bin", QFile::READ);
  EXPECT_TRUE(c.time.LoadState(&in));
  EXPECT_TRUE(c.time.IsRunning());
  EXPECT_EQ(c.time.GetRealTime(), 120);
}

}  // namespace
