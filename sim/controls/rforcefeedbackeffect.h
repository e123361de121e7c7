// RForceFeedbackEffect: one effect of the force-feedback mixer (RForceFeedback): a wave (sine,
// triangle, square, noise or constant) with a gain and a frequency, advanced to the simulation
// time on each update. The mixer it was added to owns it.
#pragma once

class RForceFeedback;

class RForceFeedbackEffect {
 public:
  enum { WAVE_SINE = 0, WAVE_TRIANGLE = 1, WAVE_SQUARE = 2, WAVE_NOISE = 3, WAVE_CONSTANT = 4 };
  static constexpr int kWaveTypes = 5;
  static constexpr int kSamples = 1000;

  explicit RForceFeedbackEffect(int waveType);

  // Advances the phase to timeMs and computes value and output.
  void Update(int timeMs);

  int GetWaveType() const { return waveType; }
  float gain = 1.0f;
  float frequency = 1.0f;  // periods per second: the phase moves frequency samples per ms
  int GetPhase() const { return phase; }
  float GetValue() const { return value; }
  float GetOutput() const { return output; }
  RForceFeedback* GetOwner() const { return owner; }
  void SetOwner(RForceFeedback* o) { owner = o; }

 private:
  int waveType;
  int lastTimeMs = 0;
  int phase = 0;
  float value = 0.0f;
  float output = 0.0f;
  RForceFeedback* owner = nullptr;  // not owned
};
