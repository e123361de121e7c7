#include "sim/net/rnetwork.h"

#include "naxo/core/qinfo.h"

RNetwork::RNetwork(const QInfo* mainIni) {
  ResetClients();
  LoadSettings(mainIni);
}

void RNetwork::LoadSettings(const QInfo* ini) {
  if (!ini) return;
  enabled = ini->GetBool("multiplayer.enable", false);
  audience = ini->GetBool("multiplayer.audience", false);
  expectedClients = ini->GetInt("multiplayer.expected_clients", 0);
  expectedClientsTimeout = ini->GetInt("multiplayer.expected_clients_timeout", 0);
  linearInterpolation = ini->GetBool("multiplayer.linear_interpolation", false);
  server = ini->GetBool("multiplayer.server", false);
}

bool RNetwork::Create() {
  if (!enabled) return false;
  flags = server ? SERVER : CLIENT;
  return true;
}

void RNetwork::Handle() {
  handled++;
}

void RNetwork::ResetClients() {
  for (int& id : clientIds)
    id = -1;
  clientCount = 0;
}
