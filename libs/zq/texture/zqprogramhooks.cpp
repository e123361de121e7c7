/*
 * Holds one process-wide set of program hooks, which readers get by reference.
 */
#include "zq/texture/zqprogramhooks.h"

namespace {
DProgramHooks hooks;
}  // namespace

void zqSetProgramHooks(const DProgramHooks& h) {
  hooks = h;
}

const DProgramHooks& zqGetProgramHooks() {
  return hooks;
}
