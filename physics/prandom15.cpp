#include "physics/prandom15.h"

#include <cstdint>

namespace {
// The generator's state: the process-wide generator the simulation names.
uint32_t g_state = 1;
}  // namespace

void PRandomSeed(unsigned seed) { g_state = seed; }

int PRandom15() {
  g_state = g_state * 1103515245u + 12345u;
  return int((g_state >> 16) & 0x7FFF);
}
