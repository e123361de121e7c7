#include "sim/net/rstatsclient.h"

#include <cstdio>

#include "naxo/core/qinfo.h"

void RStatsClient::Load(const QInfo* ini, const char* prefix) {
  if (!ini || !prefix) return;
  char key[128];
  snprintf(key, sizeof(key), "%s.enable", prefix);
  enabled = ini->GetBool(key, false);
  snprintf(key, sizeof(key), "%s.host", prefix);
  ini->GetString(key, &host, "");
  snprintf(key, sizeof(key), "%s.port", prefix);
  port = ini->GetInt(key, 0);
}
