/*
 * Finds the plug-in's Execute function and calls it with the object's record, after updating the
 * times the plug-in may read.
 */
#include "sim/track/rmotionplugin.h"

#include "naxo/core/qdebug.h"

bool RMotionPlugin::ResolveExports() {
  if (!IsLoaded()) return false;
  executeEntry = reinterpret_cast<ExecuteFn>(GetProc("Execute"));
  if (!executeEntry) {
    qwarn("RMotionPlugin: no Execute() function found");
    return false;
  }
  return true;
}

void RMotionPlugin::Execute(void** record, int nowMs) {
  // Previous calls at 1000 and now 1016 give -16; both times advance even for a null record.
  elapsed = lastTime - nowMs;
  lastTime = nowMs;
  if (!record) return;
  record[1] = this;
  if (executeEntry) executeEntry(record);
}
