/*
 * Keeps the menus' network links going through one shared Links record. Opening fills it with the
 * main ini and a fresh auto-join link, each pass then acts as slave or master on both links, and
 * closing empties it again. The multiview link is fetched from tvGetMultiview at each use and is
 * not owned here.
 */
#include "apps/tovik/tvmenulinks.h"

#include <memory>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "sim/net/rautojoin.h"
#include "sim/net/rmultiview.h"
#include "sim/race/rmultiviewglue.h"
#include "sim/race/tv.h"

namespace {

struct Links {
  QInfo* ini = nullptr;
  std::unique_ptr<RAutoJoin> autoJoin;
  // The retry timers belong to the slave side of a pass, the service timers to the master side.
  tvLinkRetry multiviewRetry, autoJoinRetry;
  tvLinkRetry multiviewService, autoJoinService;
};
Links links;

bool MultiviewSlave() {
  RMultiview* mv = tvGetMultiview();
  return mv && mv->HasClient();
}

}  // namespace

void tvMenuLinksOpen(QInfo* mainIni) {
  links.ini = mainIni;
  links.autoJoin = std::make_unique<RAutoJoin>(mainIni);
  // A port already taken leaves the menus without auto-join slaves; they still run.
  links.autoJoin->Start();
  tvSetMenuAutoJoinHook(tvMenuAutoJoin);
}

void tvMenuLinksClose() {
  // The hook goes first, so nobody asks for the link while it is being deleted.
  tvSetMenuAutoJoinHook(nullptr);
  links.autoJoin.reset();
  links.ini = nullptr;
}

RAutoJoin* tvMenuAutoJoin() {
  return links.autoJoin.get();
}

// Multiview comes before auto-join: when its master starts the race, the auto-join link is not
// looked at in that pass.
int tvMenuLinksPass() {
  RMultiview* mv = tvGetMultiview();
  if (MultiviewSlave()) {
    if (tvMultiviewMenuPass(mv, links.ini, &links.multiviewRetry) == TV_LINK_RACE) return TV_LINK_RACE;
  } else if (mv && mv->HasServer() && links.multiviewService.Due(500)) {
    mv->HandleServer(links.ini, false, nullptr, nullptr);
  }
  RAutoJoin* aj = links.autoJoin.get();
  if (aj && aj->IsSlave()) {
    if (tvAutoJoinMenuPass(aj, links.ini, &links.autoJoinRetry) == TV_LINK_RACE) {
      tvAutoJoinPrepareJoin(links.ini);
      return TV_LINK_RACE;
    }
  } else if (aj && aj->HasServer() && links.autoJoinService.Due(200)) {
    aj->HandleServer(false);
  }
  return TV_LINK_NONE;
}

const char* tvMenuLinksStatus() {
  RMultiview* mv = tvGetMultiview();
  RAutoJoin* aj = links.autoJoin.get();
  bool slave = false, connected = false;
  if (MultiviewSlave()) {
    slave = true;
    connected = mv->IsClientConnected();
  } else if (aj && aj->IsSlave()) {
    slave = true;
    connected = aj->IsClientConnected();
  }
  if (!slave) return "";
  return connected ? "Connected. Waiting for action..." : "Searching for master...";
}

void tvMenuLinksStartSlaves() {
  RMultiview* mv = tvGetMultiview();
  // A multiview slave starts no slaves of its own.
  if (mv && !mv->HasClient()) tvMultiviewStartSlaves(mv, links.ini);
  tvAutoJoinStartSlaves(links.autoJoin.get());
}
