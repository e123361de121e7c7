/*
 * Averages samples in two phases: while the ring fills, Add divides by the samples held; once
 * full, it swaps the oldest value out of the sum and multiplies by the reciprocal.
 */
#include "naxo/core/qaverage.h"

#include "naxo/core/qmemory.h"

QAverage::QAverage(int window)
    : n(window < 1 ? 1 : window),
      reciprocal(1.0f / static_cast<float>(n)),
      ring(static_cast<float*>(qcalloc(sizeof(float) * static_cast<size_t>(n)))) {}

QAverage::~QAverage() {
  if (ring) qfree(ring);
}

float QAverage::Add(float x) {
  // Without a ring, the average is just the latest sample.
  if (!ring) {
    average = x;
    return average;
  }
  if (samples < n) {
    ring[index] = x;
    samples++;
    sum = sum + x;
    average = sum / static_cast<float>(samples);
    index = (index + 1) % n;
  } else {
    sum = sum - ring[index];
    ring[index] = x;
    if (++index == n) index = 0;
    sum = x + sum;
    average = sum * reciprocal;
  }
  return average;
}
