// PShaker: a decaying sine the engine uses for its shift jitter. The owner
// starts a shake by setting frequency, amplitude and duration and time 0.
#pragma once

class PShaker {
 public:
  void Step(int dtMs);
  void DbgPrint() const;

  float frequency = 10;  // Hz
  float amplitude = 1000;
  float duration = 0.5f;  // s
  float time = 0.5f;      // s; at duration the shake is over
  float value = 0;
};
