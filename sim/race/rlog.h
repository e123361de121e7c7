// RLog: the car data log of a race: channels of car values sampled on the 1 ms
// steps and written to log files. The manager owns it and steps it on every
// simulation step of a master machine.
#pragma once

class QInfo;

class RLog {
 public:
  // Reads the log.* settings (null: defaults).
  explicit RLog(const QInfo* mainIni);
  ~RLog() = default;
  RLog(const RLog&) = delete;
  RLog& operator=(const RLog&) = delete;

  void Step();
  bool IsEnabled() const { return enabled; }
  int GetStepCount() const { return steps; }

 private:
  bool enabled = false;
  int steps = 0;
};
