#include "sim/net/rautojoin.h"

#include "naxo/core/qinfo.h"

RAutoJoin::RAutoJoin(const QInfo* mainIni) {
  if (!mainIni) return;
  slave = mainIni->GetBool("autojoin.slave", false);
  port = mainIni->GetInt("autojoin.port", 25011);
}

void RAutoJoin::Start() {
  started = true;
}
