#include "sim/race/rlog.h"

#include "naxo/core/qinfo.h"

RLog::RLog(const QInfo* mainIni) {
  if (mainIni) enabled = mainIni->GetBool("log.enable", false);
}

void RLog::Step() {
  steps++;
}
