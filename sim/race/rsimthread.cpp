/*
 * Advances the race one millisecond at a time and keeps the frame's reads apart from that work. In
 * asynchronous mode the worker compares simulation time with the scaled real time and runs the
 * missing steps in short slices under the mutex, which FrameSync and Lock take between slices.
 * Start and Stop only change bits in the shared flags, and Stop then waits for the worker's
 * acknowledgement. Step reaches its parts through the manager and moves the clock on as its last
 * act on the race.
 */
#include "sim/race/rsimthread.h"

#include "naxo/core/qdebug.h"
#include "naxo/core/qmutex.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qthread.h"
#include "naxo/core/qwaitabletimer.h"
#include "sim/console/rscriptmanager.h"
#include "sim/present/rtireanalysis.h"
#include "sim/race/rlog.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmotionlink.h"
#include "sim/race/rscene.h"
#include "sim/race/rtime.h"
#include "sim/track/renvironment.h"
#include "sim/track/rsun.h"
#include "sim/track/rtrackvrml.h"
#include "world/worldscene.h"
#include "zq/camera/dcamera.h"

namespace {
// Upper bound on the steps run per hold of the mutex: a worker 50 ms behind takes it three times,
// for 20, 20 and 10 steps.
constexpr int kStepsPerSlice = 20;
}  // namespace

RSimThread::RSimThread(int threadFlags)
    : flags(threadFlags & ASYNC), mutex(std::make_unique<QMutex>(false)) {
  if (!(threadFlags & ASYNC)) return;
  // Stored before Create because the worker reads this member in its loop condition.
  thread = std::make_unique<QThread>(&RSimThread::WorkerLoop, this);
  if (!thread->Create()) {
    qwarn("RSimThread: can't start the simulation thread; stepping on the main thread");
    thread.reset();
    // Without ASYNC, Lock becomes a no-op and Stop returns without waiting for a worker that does
    // not exist.
    flags.fetch_and(~ASYNC);
  }
}

RSimThread::~RSimThread() {
  Stop();
  quit.store(true);
  // The worker sees the request at its next pass and returns; the thread is then joined.
  thread.reset();
}

void RSimThread::Start() {
  flags.fetch_or(RUNNING);
}

// Must not be called while holding Lock in asynchronous mode: the worker may be waiting for the
// mutex inside its run and would never get to the acknowledgement.
void RSimThread::Stop() {
  if (!IsAsync() || !IsRunning() || !thread) {
    flags.fetch_and(~RUNNING);
    return;
  }
  // Both bits go in one atomic operation, so an acknowledgement seen afterwards comes from a pass
  // that found RUNNING cleared. For example 0xE becomes 0x4, and the worker's next pass makes it
  // 0xC.
  flags.fetch_and(~(RUNNING | ACKNOWLEDGED));
  // The worker sets the acknowledgement at the top of its next pass, after its run of steps.
  while (!(flags.load() & ACKNOWLEDGED) && !quit.load())
    QSleep(1);
}

void RSimThread::WorkerLoop(void* arg) {
  auto* self = static_cast<RSimThread*>(arg);
  QWaitableTimer pace(1);
  pace.Start();
  while (!self->quit.load() && !(self->thread && self->thread->StopRequested())) {
    // fetch_or returns the bits from before the change, so acknowledging and reading RUNNING
    // cannot be split by a Stop in between.
    const int seen = self->flags.fetch_or(ACKNOWLEDGED);
    if (!(seen & RUNNING)) {
      QSleep(10);
      continue;
    }
    if (!pace.Wait()) qdbg("QWaitableTimer:Wait(); timeout");
    RManager* m = RManager::GetInstance();
    if (!m || !m->time) continue;
    // Read once per pass, which gives the run a fixed end even though real time moves on while it
    // steps.
    const int target = m->time->GetRealTime();
    // The run catches up to the target in slices of steps; between them the frame may take
    // the mutex, so a worker that falls behind never shuts the frame out. A stop asked for
    // meanwhile ends the run.
    while (m->time->GetSimTime() < target && (self->flags.load() & RUNNING)) {
      self->mutex->Lock();
      for (int n = 0;
           n < kStepsPerSlice && m->time->GetSimTime() < target && (self->flags.load() & RUNNING);
           n++)
        self->Step();
      self->mutex->Unlock();
    }
  }
}

int RSimThread::Suspend() {
  return thread ? thread->Suspend() : 0;
}

int RSimThread::Resume() {
  return thread ? thread->Resume() : 0;
}

void RSimThread::FrameSync() {
  Lock lock(this);
  RManager* m = RManager::GetInstance();
  if (!m) return;
  if (m->scene) m->scene->UpdateCars();
  if (m->camera && m->frameCamera) m->frameCamera->CopyFrom(*m->camera);
}

// The choice is made once and remembered in the pointer, so the destructor unlocks exactly what
// was locked here.
RSimThread::Lock::Lock(RSimThread* t) : thread(t && t->IsAsync() ? t : nullptr) {
  if (thread) thread->mutex->Lock();
}

RSimThread::Lock::~Lock() {
  if (thread) thread->mutex->Unlock();
}

void RSimThread::Step() {
  RManager* m = RManager::GetInstance();
  if (!m || !m->time) return;
  bool slave = m->IsMultiviewSlave();
  int t = m->time->GetSimTime();
  m->stepFlags = 0;
  // The masks pick multiples of 16, 128 and 1024 ms, so a longer period's bit comes with the
  // shorter ones: t = 48 sets STEP_16 alone, t = 1024 sets all three.
  if ((t & 15) == 0) m->stepFlags |= RManager::STEP_16;
  if ((t & 127) == 0) m->stepFlags |= RManager::STEP_128;
  if ((t & 1023) == 0) m->stepFlags |= RManager::STEP_1024;

  // A multiview slave skips graphs, controls, tire analysis and the data log, but still steps its
  // cars and clock.
  if (!slave) {
    m->SampleGraphs(true);
    m->Log("graphs");
    m->StepControls();
    m->Log("controls");
    if (m->tireAnalysis) {
      m->tireAnalysis->Step();
      m->Log("tireAnalysis");
    }
  }
  if (m->scene) {
    m->scene->StepCars(0);
    m->Log("cars");
  }
  if (m->worldScene) {
    m->worldScene->Update(0.001f);
    m->Log("worldScene");
  }
  if (m->scene && m->scene->GetEnvironment()) {
    m->scene->GetEnvironment()->StepThunder();
    m->Log("thunder");
  }
  if (m->track && m->track->GetSun()) {
    m->track->GetSun()->UpdateFade(0.001f);
    m->Log("sunFade");
  }
  if (m->motionLink && m->motionLink->IsActive()) {
    m->motionLink->PreStep();
    m->motionLink->PostStep();
    m->Log("motionLink");
  }
  if (m->scene) {
    m->scene->UpdateEffectsAndAI();
    m->scene->RecordReplayFrame();
    m->Log("effectsAI");
  }
  if (!slave && m->dataLog) {
    m->dataLog->Step();
    m->Log("dataLog");
  }
  if (m->scripts) {
    if (m->stepFlags & RManager::STEP_128) {
      m->scripts->RunGroup(0);
      m->Log("scripts0");
    }
    m->scripts->RunGroup(2);
    m->Log("scripts2");
  }
  // The clock moves after the parts have run, so they all work at the same simulation time t.
  m->time->AddSimTime(1);
  m->Log("clock");
  stepCount.fetch_add(1);
}
