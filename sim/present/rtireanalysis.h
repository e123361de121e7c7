// RTireAnalysis: how steady a tyre's simulation is. Started from the console ("analyse
// tires"), it records the front-left tyre load of the first local car over 5000 simulation
// steps and writes the standard deviation to data/dump/analysis.txt, which it then opens.
#pragma once

#include <functional>
#include <memory>

class RTireAnalysis {
 public:
  static constexpr int kSamples = 5000;

  RTireAnalysis() = default;
  ~RTireAnalysis() = default;
  RTireAnalysis(const RTireAnalysis&) = delete;
  RTireAnalysis& operator=(const RTireAnalysis&) = delete;

  void Start();
  void Step();
  bool IsRunning() const { return samples != nullptr; }
  int GetSampleCount() const { return count; }
  // Steps seen since the manager made it (whether recording or not).
  int GetStepCount() const { return steps; }
  // The population standard deviation of the samples, with pairwise single-precision sums.
  static float StandardDeviation(const float* values, int n);
  // Where the results go and what opens them (the system's viewer by default).
  void SetOutput(const char* fileName, std::function<void(const char* file)> open);

 private:
  int flags = 0;
  int active = 0;
  std::unique_ptr<float[]> samples;
  int count = 0;
  int steps = 0;
  const char* output = "data/dump/analysis.txt";
  std::function<void(const char* file)> opener;
};
