// RTime: the simulation clock of a race. Simulation time is an integer count of
// milliseconds that only the 1 ms steps advance; beside it runs a real-time
// stopwatch scaled by the real-time factor, and the frame loop compares the two
// to decide how many steps are due. It also carries the controller periods and
// the AI decision schedule.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

class QFile;
class QInfo;
class RStopwatch;

class RTime {
 public:
  // Reads the controller and AI periods from the main ini (null: defaults).
  explicit RTime(const QInfo* mainIni);
  ~RTime();
  RTime(const RTime&) = delete;
  RTime& operator=(const RTime&) = delete;

  // The step is fixed at 1 ms; any other length is reported and ignored.
  void SetSpan(int ms);
  float GetSpan() const { return span; }
  int GetSpanMs() const { return spanMs; }

  void Start();
  void Stop();
  bool IsRunning() const;
  // Stopwatch to 0 and stopped; all simulation times to 0.
  void Reset();

  // Stopwatch ms times the scale, truncated: the time the race should have reached.
  int GetRealTime() const;
  int GetSimTime() const { return simTime.load(std::memory_order_acquire); }
  int GetLastSimTime() const { return lastSimTime; }
  void SetLastSimTime(int t) { lastSimTime = t; }
  // simTime += ms; the network clock follows the simulation time.
  void AddSimTime(int ms);

  // Changes the scale without a jump in GetRealTime; a paused clock stays paused.
  void SetRealTimeScale(float s);
  float GetRealTimeScale() const { return scale; }

  // The 8-byte state part: simTime, then lastSimTime, 4-byte little-endian each.
  bool SaveState(QFile* file) const;
  bool LoadState(QFile* file);

  // AI schedule: true (and the next tick moved on by the AI period) when the
  // simulation time has reached the next AI tick.
  bool AITickDue();
  int GetNextAITime() const { return nextAITime; }
  int GetAIPeriod() const { return aiPeriod; }

  int GetInputPeriod() const { return inputPeriod; }
  int GetOutputPeriod() const { return outputPeriod; }
  float GetInputPeriodS() const { return inputPeriodS; }
  float GetOutputPeriodS() const { return outputPeriodS; }

  // Test hook: replaces the real-time stopwatch (owned).
  void SetStopwatch(std::unique_ptr<RStopwatch> sw);
  RStopwatch* GetStopwatch() const { return timer.get(); }

 private:
  float span = 0.001f;
  int spanMs = 1;
  std::unique_ptr<RStopwatch> timer;
  // Guards the stopwatch, which the frame and the simulation thread both read.
  mutable std::mutex timerLock;
  int inputPeriod = 10;
  int outputPeriod = 10;
  float inputPeriodS = 0.01f;
  float outputPeriodS = 0.01f;
  float scale = 1.0f;
  // Written only by the stepping thread, read across threads.
  std::atomic<int> simTime{0};
  int lastSimTime = 0;
  int nextAITime = 0;
  int aiPeriod = 10;
};
