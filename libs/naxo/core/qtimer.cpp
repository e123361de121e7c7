#include "naxo/core/qtimer.h"

#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"
#include "platform/os/ostime.h"

QTimer::QTimer() : lastTick(osTickMs()) {}

uint32_t QTimer::Reset() {
  lastTick = osTickMs();
  accumulatedMs = 0;
  running = false;
  return lastTick;
}

uint32_t QTimer::Start() {
  if (running) return 0;
  lastTick = osTickMs();
  running = true;
  return lastTick;
}

void QTimer::Resume() {
  if (running) return;
  lastTick = osTickMs();
  running = true;
}

void QTimer::Stop() {
  if (!running) return;
  Update();
  running = false;
}

uint32_t QTimer::Restart() {
  Reset();
  return Start();
}

void QTimer::Update() {
  if (!running) return;
  uint32_t now = osTickMs();
  // Unsigned difference, then wrapping addition: the counter may wrap.
  accumulatedMs = static_cast<int32_t>(static_cast<uint32_t>(accumulatedMs) + (now - lastTick));
  lastTick = now;
}

int QTimer::GetMilliSeconds() {
  Update();
  return accumulatedMs;
}

int QTimer::GetSeconds() {
  Update();
  return accumulatedMs / 1000;
}

void QTimer::AdjustMilliSeconds(int delta) {
  accumulatedMs =
      static_cast<int32_t>(static_cast<uint32_t>(accumulatedMs) + static_cast<uint32_t>(delta));
}

void QTimer::WaitUntil(int seconds, int milliseconds) {
  if (!running) Start();
  const int64_t targetMs = int64_t{seconds} * 1000 + milliseconds;
  for (;;) {
    Update();
    if (accumulatedMs >= targetMs) break;
    QSleepMicro(1);
  }
}

int QTimer::GetTime() {
  qerr("QTimer::GetTime() called; is OBSOLETE");
  return 0;
}

uint32_t QTimer::SetTick() {
  lastTick = osTickMs();
  return lastTick;
}
