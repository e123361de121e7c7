/*
 * Holds one process-wide set of model hooks and passes each call on to it, doing nothing for an
 * unset hook.
 */
#include "zq/texture/zqmodelhooks.h"

namespace {
DModelHooks hooks;
}  // namespace

void zqSetModelHooks(const DModelHooks& h) {
  hooks = h;
}

DGeodeManager* zqCreateGeodeManager() {
  return hooks.createGeodeManager ? hooks.createGeodeManager() : nullptr;
}

void zqDestroyGeodeManager(DGeodeManager* manager) {
  if (manager && hooks.destroyGeodeManager) hooks.destroyGeodeManager(manager);
}
