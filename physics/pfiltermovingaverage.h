// PFilterMovingAverage: the mean of the last maxSamples values.
#pragma once

#include <vector>

class PFilterMovingAverage {
 public:
  explicit PFilterMovingAverage(int maxSamples);
  // Stores x (a ring); returns the number of samples held.
  int AddSample(float x);
  float GetAverage() const;

  int maxSamples;
  int count = 0;
  int next = 0;
  std::vector<float> samples;
};
