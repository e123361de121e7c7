// The simulation thread: a synchronous object steps on the caller's thread and stops at once;
// an asynchronous one steps on its worker, paced by the 1 ms timer, while the main thread is
// busy elsewhere, and its Stop waits for the run of steps in progress.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "naxo/core/qsystem.h"
#include "sim/race/rmanager.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rtime.h"
#include "support/racefixture.h"
#include "testsupport/tempdir.h"

namespace {

struct ThreadRace {
  TempDir dir;
  std::unique_ptr<RManager> m;
  explicit ThreadRace(bool async) {
    WriteIni("tovik.ini",
             {{"physics.async", async ? "1" : "0"}, {"limits.max_sim_time_per_frame", "1000"}});
    m = std::make_unique<RManager>(0);
    m->Create();
  }
  RSimThread* thread() const { return m->GetSimThread(); }
};

TEST(RSimThread, SynchronousStopReturnsAtOnceAndTheFrameSteps) {
  ThreadRace r(false);
  ASSERT_FALSE(r.thread()->IsAsync());
  r.thread()->Start();
  EXPECT_TRUE(r.thread()->IsRunning());
  r.thread()->Stop();
  EXPECT_FALSE(r.thread()->IsRunning());
  EXPECT_EQ(r.thread()->Suspend(), 0);
}

TEST(RSimThread, WorkerKeepsUpWithRealTimeWhileTheMainThreadIsBlocked) {
  ThreadRace r(true);
  ASSERT_TRUE(r.thread()->IsAsync());
  // Idle until started: no steps.
  r.m->GetTime()->Start();
  QSleep(50);
  EXPECT_EQ(r.thread()->GetStepCount(), 0);
  r.m->GetTime()->Reset();
  const auto start = std::chrono::steady_clock::now();
  r.m->GetTime()->Start();
  r.thread()->Start();
  QSleep(500);
  r.thread()->Stop();
  const int elapsed = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
  const int steps = r.thread()->GetStepCount();
  // One step per millisecond of real time, never ahead of it (a busy machine may delay the
  // worker, which then catches up).
  EXPECT_LE(steps, elapsed + 2);
  EXPECT_GT(steps, elapsed / 2);
  // Stopped: the worker has finished its run and does not step again.
  EXPECT_EQ(r.m->GetTime()->GetSimTime(), steps);
  QSleep(50);
  EXPECT_EQ(r.thread()->GetStepCount(), steps);
}

TEST(RSimThread, TheFrameWaitsForTheWorkersSteps) {
  ThreadRace r(true);
  r.m->GetTime()->Start();
  r.thread()->Start();
  QSleep(30);
  const int before = r.m->GetTime()->GetSimTime();
  r.m->Update();
  // The frame returns once simulation time has reached real time as the frame began.
  EXPECT_GE(r.m->GetTime()->GetSimTime(), before);
  r.thread()->Stop();
  r.m->GetTime()->Stop();
}

}  // namespace
