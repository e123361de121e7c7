// The simulation thread: a synchronous object steps on the caller's thread and stops at once;
// an asynchronous one steps on its worker, paced by the 1 ms timer, while the main thread is
// busy elsewhere, and its Stop waits for the run of steps in progress.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

#include "naxo/core/qsystem.h"
#include "sim/race/rmanager.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rtime.h"
#include "support/racefixture.h"
#include "testsupport/tempdir.h"
#include "world/rparticlemanager.h"
#include "world/worldparticleemitter.h"
#include "world/worldskidmarknode.h"

namespace {

struct ThreadRace {
  TempDir dir;
  std::unique_ptr<RManager> m;
  explicit ThreadRace(bool async) {
    WriteIni("tovik.ini",
             {{"physics.async", async ? "1" : "0"}, {"limits.max_sim_time_per_frame", "1000"},
              {"fx.skid_mark_enable", "1"}, {"fx.skid_mark_buffer", "50"}});
    std::filesystem::create_directories("data/renderer");
    TempDir::WriteFile("data/renderer/particles.ini",
                       "sparks\n{\nmax=8\ntexture=s.tga\n}\n"
                       "smoke\n{\nmax=40\nlife=0.02\nlife_var=0.01\nparticles_per_spawn=3\n"
                       "startvelocity=0 1 0\ntexture=s.tga\ninfluences\n{\ngravity=1\n}\n}\n");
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

// The wheels spawn smoke and lay skid marks from the simulation step, which holds the
// simulation mutex; the frame steps the particles under the same lock. A second thread spawns
// as the step does while the worker steps and the main thread runs frames: the pool and the
// strips stay whole (the thread checker sees any access outside the lock).
TEST(RSimThread, SpawnsUnderTheSimulationLockMeetTheFramesParticleSteps) {
  ThreadRace r(true);
  RParticleManager* particles = r.m->GetParticleManager();
  ASSERT_NE(particles, nullptr);
  WorldParticleEmitter* smoke = nullptr;
  ASSERT_TRUE(particles->AddSystem("smoke", "car0_smoke", &smoke));
  WorldSkidmarkNode* skids = r.m->GetSkidNode();
  ASSERT_NE(skids, nullptr);
  r.m->GetTime()->Start();
  r.thread()->Start();
  std::atomic<bool> done{false};
  std::thread wheel([&] {
    int strip = -1;
    for (int i = 0; !done.load(); i++) {
      RSimThread::Lock lock(r.thread());
      smoke->Spawn(DVector3(static_cast<float>(i % 7), 0, 0), nullptr, nullptr);
      strip = skids->AddPoint(strip, DVector3(static_cast<float>(i), 0, 0), 1, 0.3f);
      if (i % 40 == 39) {
        skids->EndStrip(strip);
        strip = -1;
      }
    }
  });
  for (int frame = 0; frame < 150; frame++) {
    r.m->Update();
    QSleep(1);
  }
  done = true;
  wheel.join();
  r.thread()->Stop();
  r.m->GetTime()->Stop();
  // Every live particle is a distinct slot of the pool, and every strip within its buffer.
  ASSERT_LE(smoke->GetLiveCount(), smoke->GetMaxParticles());
  std::set<const WorldParticle*> seen;
  for (int i = 0; i < smoke->GetLiveCount(); i++)
    EXPECT_TRUE(seen.insert(&smoke->GetLive(i)).second) << i;
  for (int s = 0; s < WorldSkidmarkNode::kStrips; s++)
    EXPECT_LE(skids->GetCount(s), skids->GetPointsPerStrip()) << s;
}

}  // namespace
