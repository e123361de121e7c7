/*
 * Keeps two clocks side by side: an atomic count of simulated milliseconds moved by AddSimTime,
 * and a stopwatch whose reading is multiplied by the scale. The mutex covers the stopwatch
 * operations, since even a reading can update it, while simulation time crosses threads through
 * the atomic alone. The AI schedule is compared with simulation time, so it pauses and speeds up
 * with the race.
 */
#include "sim/race/rtime.h"

#include <cstdint>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qtimer.h"
#include "naxo/net/qnet.h"
#include "sim/race/rstopwatch.h"

RTime::RTime(const QInfo* mainIni) : timer(std::make_unique<RStopwatch>()) {
  timer->Reset();
  if (mainIni) {
    inputPeriod = mainIni->GetInt("controls.time_input", 10);
    outputPeriod = mainIni->GetInt("controls.time_output", 10);
    aiPeriod = mainIni->GetInt("ai.time_per_update", 10);
  }
  inputPeriodS = static_cast<float>(inputPeriod) / 1000.0f;
  outputPeriodS = static_cast<float>(outputPeriod) / 1000.0f;
}

RTime::~RTime() = default;

void RTime::SetSpan(int ms) {
  if (ms != 1) {
    qerr("RTime:SetSpan(); Tovik is compiled using TV_FIXED_1000HZ, can only use 1 ms/step");
  }
  spanMs = 1;
  span = 0.001f;
}

void RTime::Start() {
  std::lock_guard<std::mutex> hold(timerLock);
  timer->Start();
}
void RTime::Stop() {
  std::lock_guard<std::mutex> hold(timerLock);
  timer->Stop();
}
bool RTime::IsRunning() const {
  std::lock_guard<std::mutex> hold(timerLock);
  return timer->IsRunning();
}

// The scale and the controller and AI periods survive a reset.
void RTime::Reset() {
  std::lock_guard<std::mutex> hold(timerLock);
  timer->Reset();
  simTime.store(0, std::memory_order_release);
  lastSimTime = 0;
  nextAITime = 0;
}

int RTime::GetRealTime() const {
  // A reading brings the stopwatch up to date, and both the frame and the simulation thread
  // read it.
  std::lock_guard<std::mutex> hold(timerLock);
  return static_cast<int>(static_cast<float>(timer->GetMilliSeconds()) * scale);
}

void RTime::AddSimTime(int ms) {
  // The relaxed load is enough because the stepping thread is the writer; the release store pairs
  // with the acquire in GetSimTime.
  int t = simTime.load(std::memory_order_relaxed) + ms;
  simTime.store(t, std::memory_order_release);
  if (qnClock) {
    // Network time follows simulation time, not the wall clock.
    qnClock->Reset();
    qnClock->AdjustMilliSeconds(t);
  }
}

void RTime::SetRealTimeScale(float s) {
  // Also turns away zero and negative scales, which would break the division below.
  if (s < 0.00001f) {
    qwarn("RTime:SetRealTimeScale(%.2f); scale too low", static_cast<double>(s));
    return;
  }
  std::lock_guard<std::mutex> hold(timerLock);
  bool wasRunning = timer->IsRunning();
  int m = timer->GetMilliSeconds();
  // The scaled time r is kept and the stopwatch rebased to it: 1000 ms at scale 1 changed to scale
  // 2 gives n = 500, which still reads as 1000.
  int r = static_cast<int>(static_cast<float>(m) * scale);
  int n = static_cast<int>(static_cast<float>(r) / s);
  timer->Reset();
  timer->AdjustMilliSeconds(n);
  // A paused race stays paused across a change of scale.
  if (wasRunning) timer->Start();
  scale = s;
}

bool RTime::SaveState(QFile* file) const {
  if (!file || !file->IsOpen()) return false;
  return file->WriteInt(GetSimTime()) == 4 && file->WriteInt(lastSimTime) == 4;
}

bool RTime::LoadState(QFile* file) {
  if (!file || !file->IsOpen()) return false;
  int32_t sim = 0, last = 0;
  // Both values are read before either is stored, so a short file leaves the clock untouched.
  if (file->ReadInt(&sim) != 4 || file->ReadInt(&last) != 4) {
    qwarn("RTime:LoadState(); state file too short");
    return false;
  }
  simTime.store(sim, std::memory_order_release);
  lastSimTime = last;
  std::lock_guard<std::mutex> hold(timerLock);
  bool wasRunning = timer->IsRunning();
  timer->Stop();
  int m = timer->GetMilliSeconds();
  timer->AdjustMilliSeconds(static_cast<int>(static_cast<float>(m) * scale) - m);
  if (wasRunning) timer->Start();
  return true;
}

bool RTime::AITickDue() {
  if (GetSimTime() < nextAITime) return false;
  // Moves on by the period, not from the current time, so late ticks are made up one per call.
  // With period 10, next tick 20 and time 35, two calls return true, and the third returns false
  // with the next tick at 40.
  nextAITime += aiPeriod;
  return true;
}

// A null argument keeps the present stopwatch. The swap takes no lock, so it belongs before other
// threads use the clock.
void RTime::SetStopwatch(std::unique_ptr<RStopwatch> sw) {
  if (sw) timer = std::move(sw);
}
