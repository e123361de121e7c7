#include "physics/prandom15.h"

#include "naxo/core/qrandom.h"

namespace {
// The process-wide generator the simulation names; the project's own 15-bit
// generator underneath.
QRandom g_random;
}  // namespace

void PRandomSeed(unsigned seed) {
  g_random.Seed(seed);
}

unsigned PRandomState() {
  return g_random.GetState();
}

int PRandom15() {
  return g_random.Next();
}
