#include "naxo/core/qrandom.h"

// The linear congruential step of the C standard's portable example, so that
// sequences match what the content was tuned with.
int QRandom::Next() {
  state = state * 1103515245u + 12345u;
  return static_cast<int>((state / 65536u) % 32768u);
}

int QRandom::Next(int n) {
  if (n <= 0) return 0;
  return Next() % n;
}
