// PLightning: random lightning flashes and thunder of the weather, stepped
// per millisecond; random values from the process-wide generator.
#pragma once

class PLightning {
 public:
  PLightning();
  void SetRainLevel(float x) { rainLevel = x; }
  void SetFlashOverride(float x) { flashOverride = x; }
  float GetFlashIntensity() const;
  // Steps once per whole millisecond of the span; the first thunder sound
  // number (1 ... 5) a step gives, else 0.
  int Update(float spanMs);

  int flashCountdown = 0;
  int spare = 0;
  int flashesLeft = 0;
  int gap = 0;
  int nextStrike;
  int enabled = 1;
  int soundCount = 5;
  float rainLevel = 1.0f;
  float flashOverride = -1;

 private:
  int Step();
  void NewFlash();
};
