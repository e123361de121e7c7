/*
 * Counts milliseconds one by one and wraps to 0 past onTime + offTime.
 */
#include "physics/rblinker.h"

void RBlinker::Update(int spanMs) {
  if (!(enabled & 1) || onTime == 0) return;
  for (int i = 0; i < spanMs; i++) {
    count++;
    if (count > onTime + offTime) count = 0;
  }
}
