// RRamp: a value that grows linearly from 0 to a target over a duration,
// after a delay, on one clock shared by all ramps (the menu buttons grow in
// with one). A new ramp is finished and reads as its target.
#pragma once

class RRamp {
 public:
  using Clock = int (*)();

  explicit RRamp(int target = 100);
  ~RRamp();
  RRamp(const RRamp&) = delete;
  RRamp& operator=(const RRamp&) = delete;

  void Start(int target, int durationMs, int delayMs);
  int GetValue();
  bool IsFinished() const { return finished; }

  // The milliseconds every ramp reads; null gives back the shared timer.
  static void SetClock(Clock clock);

 private:
  int start = 0;
  int duration = 0;
  int delay = 0;
  int target;
  bool finished = true;
};
