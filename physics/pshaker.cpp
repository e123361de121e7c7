/*
 * Evaluates a sine that fades linearly over duration, and only then advances time, so a shake
 * begins at value 0.
 */
#include "physics/pshaker.h"

#include <cmath>

#include "naxo/core/qdebug.h"

void PShaker::Step(int dtMs) {
  if (time >= duration) return;
  value = float(std::sin(time * frequency * 2 * 3.14159265358979)) * amplitude * (duration - time) /
          duration;
  time += float(dtMs) * 0.001f;
}

void PShaker::DbgPrint() const {
  qdbg("PShaker\n");
}
