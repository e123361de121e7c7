/*
 * Keeps 1 / damping ready for Update, replacing a near-zero or NaN damping with 1.
 */
#include "physics/rfilter.h"

#include <cmath>

#include "naxo/core/qdebug.h"

void RFilter::SetDamping(float d) {
  if (!(std::fabs(d) >= 0.00001f)) {
    qwarn("RFilter; can't use 0 damping; forcing to 1");
    d = 1;
  }
  damping = d;
  inverse = 1 / damping;
}
