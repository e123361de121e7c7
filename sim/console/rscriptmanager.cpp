#include "sim/console/rscriptmanager.h"

void RScriptManager::RunGroup(int group) {
  if (group < 0 || group >= kGroups) return;
  runs[group]++;
}

int RScriptManager::GetRunCount(int group) const {
  return (group >= 0 && group < kGroups) ? runs[group] : 0;
}
