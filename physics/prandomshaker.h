// PRandomShaker: a sine whose amplitude is drawn anew every period, used by
// cameras to shake. The random values come from the process-wide generator.
#pragma once

class PRandomShaker {
 public:
  void Step(int dtMs);
  float GetValue() const;
  void DbgPrint() const;

  float period = 1;  // s
  float amplitude = 0;
  float maxAmplitude = 0;
  float time = 0;  // s
};
