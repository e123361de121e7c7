// QAverage: the running mean of the last n samples (the frame-rate counter
// smooths with it). The sum is kept incrementally in single precision and
// never recomputed, so rounding error builds up over long runs.
#pragma once

#include "naxo/core/qobject.h"

class QAverage : public QObject {
 public:
  // A window below 1 sample is taken as 1.
  explicit QAverage(int n);
  ~QAverage() override;
  QAverage(const QAverage&) = delete;
  QAverage& operator=(const QAverage&) = delete;

  const char* GetClassName() const override { return "QAverage"; }

  // Stores the sample and returns the new average.
  float Add(float sample);
  float GetAverage() const { return average; }
  int GetSamples() const { return samples; }

 private:
  float sum = 0;
  float average = 0;
  int samples = 0;
  int n;
  int index = 0;
  float reciprocal;
  float* ring = nullptr;
};
