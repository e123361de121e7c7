/*
 * Averages a fixed ring of samples; once the ring is full, each new sample overwrites the oldest.
 */
#include "physics/pfiltermovingaverage.h"

#include "naxo/core/qdebug.h"

PFilterMovingAverage::PFilterMovingAverage(int n) {
  if (n <= 0) {
    qwarn("PFilterMovingAverage: maxSample must be >0");
    n = 1;
  }
  maxSamples = n;
  samples.assign(size_t(n), 0.0f);
}

int PFilterMovingAverage::AddSample(float x) {
  samples[size_t(next)] = x;
  next = (next + 1) % maxSamples;
  if (count < maxSamples) count++;
  return count;
}

float PFilterMovingAverage::GetAverage() const {
  if (count == 0) return 0;
  float sum = 0;
  // Slots fill from 0 upwards, so the first count slots are valid even before the ring wraps.
  for (int i = 0; i < count; i++)
    sum += samples[size_t(i)];
  return sum / float(count);
}
