// QWaitableTimer: a periodic timer that a thread waits on (the timing
// threads of the simulator pace themselves with it). Each firing releases
// one Wait; a Wait gives up after one second.
#pragma once

#include <memory>

class OsWaitableTimer;

class QWaitableTimer {
 public:
  static constexpr int kWaitTimeoutMs = 1000;

  explicit QWaitableTimer(int periodMs);
  ~QWaitableTimer();
  QWaitableTimer(const QWaitableTimer&) = delete;
  QWaitableTimer& operator=(const QWaitableTimer&) = delete;

  // Arms the timer: it fires at once, then every period.
  bool Start();
  // Waits for the next firing, at most one second; false on time-out.
  bool Wait();

  int GetPeriod() const { return periodMs; }

 private:
  std::unique_ptr<OsWaitableTimer> timer;
  int periodMs;
};
