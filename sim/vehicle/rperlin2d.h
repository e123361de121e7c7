// RPerlin2D: a small 2D noise generator, a sum of up to four octaves of simplex noise or of
// smoothed value noise, each with its own frequency, amplitude and dead zone. Every surface
// type owns one; the wheel samples it at its contact point for road roughness. It lives with
// the wheel's library because the track library, which owns the surfaces, sits above it.
#pragma once

class RPerlin2D {
 public:
  enum { VALUE = 0, SIMPLEX = 1 };
  static constexpr int kMaxOctaves = 4;

  explicit RPerlin2D(int kind);

  void SetFrequency(int octave, float value);
  void SetAmplitude(int octave, float value);
  void SetAmplitudes(float value);
  void SetThreshold(int octave, float value);
  void SetThresholds(float value);
  // Taken only when n is at most 4.
  void SetOctaves(int n);
  int GetOctaves() const { return octaves; }
  void SetBaseFrequency(float f);
  void SetFrequencyFactor(float f);
  void SetPersistence(float p);
  void SetSpare(int index, float value);
  float GetSpare(int index) const;

  float GetFrequency(int octave) const { return frequency[Clamp(octave)]; }
  float GetPersistencePower(int octave) const { return persistencePower[Clamp(octave)]; }
  float GetThreshold(int octave) const { return threshold[Clamp(octave)]; }
  float GetBaseFrequency() const { return baseFrequency; }
  float GetPersistence() const { return persistence; }
  float GetFrequencyFactor() const { return frequencyFactor; }
  float GetAmplitude() const { return amplitude[0]; }
  float GetAmplitude(int octave) const { return amplitude[Clamp(octave)]; }

  // The octave sum at (|x|, |y|).
  float Evaluate(float x, float y) const;

  // The two bases, exposed for the tests.
  static float Simplex(float x, float y);
  static float Value(float x, float y);

 private:
  static int Clamp(int octave) { return octave < 0 ? 0 : octave >= kMaxOctaves ? kMaxOctaves - 1 : octave; }
  void RebuildFrequencies();

  int kind;
  float frequency[kMaxOctaves] = {1, 2, 4, 8};
  float persistencePower[kMaxOctaves] = {1, 0.5f, 0.25f, 0.125f};
  float baseFrequency = 1;
  float persistence = 0.5f;
  float frequencyFactor = 0.5f;
  float amplitude[kMaxOctaves] = {1, 1, 1, 1};
  float threshold[kMaxOctaves] = {0, 0, 0, 0};
  int octaves = kMaxOctaves;
  float spare[3] = {0, 0, 0};
};
