/*
 * Step runs a clock and, once it passes period, draws a new amplitude between 0 and maxAmplitude
 * and restarts; GetValue evaluates the sine at that clock.
 */
#include "physics/prandomshaker.h"

#include <cmath>

#include "naxo/core/qdebug.h"
#include "physics/prandom15.h"

void PRandomShaker::Step(int dtMs) {
  if (amplitude <= 0 && maxAmplitude <= 0) return;
  time += float(dtMs) * 0.001f;
  if (time > period) {
    // The low 14 bits give 0 ... 16383, so the quotient covers 0 to 1 inclusive.
    amplitude = maxAmplitude * float(PRandom15() & 0x3FFF) / float(0x3FFF);
    time = 0;
  }
}

float PRandomShaker::GetValue() const {
  if (period == 0) return 0;
  return float(std::sin(time * 2 * 3.14159265358979 / period)) * amplitude;
}

void PRandomShaker::DbgPrint() const {
  qdbg("PRandomShaker\n");
}
