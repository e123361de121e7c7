/*
 * Keeps one link for remote race starts, either a server that pushes settings and commands or a
 * client that receives them. Create picks the role from the ini and builds only that side, and
 * calls meant for the other side return early or warn. On the master, HandleServer has to be
 * called repeatedly, as it takes one event per call; on the slave, Connect opens the connection
 * and HandleInput takes one command per call.
 */
#include "sim/net/rautojoin.h"

#include <enet/enet.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/net/qnclient.h"
#include "naxo/net/qnmessage.h"
#include "naxo/net/qnserver.h"
#include "sim/net/rmultiview.h"


RAutoJoin::RAutoJoin(QInfo* mainIni) : ini(mainIni), message(std::make_unique<QNMessage>()) {
  if (!ini) return;
  slave = ini->GetInt("autojoin.slave", 0) != 0;
  port = ini->GetInt("autojoin.port", kDefaultPort);
}

RAutoJoin::~RAutoJoin() {
  Destroy();
}

void RAutoJoin::Destroy() {
  server.reset();
  client.reset();
}

bool RAutoJoin::Create() {
  if (server || client) return true;
  if (!ini) return false;
  // Read again because the ini can change after construction; SwitchHost comes back through here.
  port = ini->GetInt("autojoin.port", kDefaultPort);
  slave = ini->GetInt("autojoin.slave", 0) != 0;
  if (slave) {
    client = std::make_unique<QNClient>(1);
    return true;
  }
  qstring list;
  ini->GetString("autojoin.slaves", &list, "127.0.0.1");
  allowedSlaves = RMultiviewParseAddresses(list.cstr());
  server = std::make_unique<QNServer>(kMaxClients);
  if (!server->Create(port, kMaxClients, RMultiviewAllLoopback(allowedSlaves))) {
    // Dropping the failed server lets a later Create try again instead of returning true at the
    // top.
    server.reset();
    qwarn("Autojoin: can't create server on port %d. Check firewall settings, or are you running "
          "Tovik twice?",
          port);
    return false;
  }
  return true;
}

int RAutoJoin::GetClientCount() const {
  return server ? server->GetClientCount() : 0;
}

void RAutoJoin::Connect() {
  // On a master Create leaves client null, so the next test ends the call.
  if (!client) Create();
  if (!client) return;
  char host[256];
  ini->GetHost("multiplayer.server", host, "");
  if (host[0] && client->Connect(host, port, 1))
    qlog("RAutoJoin: attempting connection to %s:%d\n", host, port);
  else
    qwarn("RAutoJoin: can't connect to server");
}

bool RAutoJoin::IsClientConnected() const {
  return client && client->IsConnected();
}

bool RAutoJoin::HandleInput(char* text, int size, const char* carsDir, const char* tracksDir) {
  if (size > 0) text[0] = 0;
  if (!client) return false;
  // The client's one peer is its own connection to the configured master.
  QNMessage* m = client->Receive();
  if (!m) return false;
  m->Rewind(true);
  // The unsigned cast keeps ids in 0 to 255, which leaves -1 free for an empty message. Empty and
  // unknown messages give an empty text but still return true.
  const int id = m->GetRemaining() > 0 ? static_cast<unsigned char>(m->GetChar()) : -1;
  const char* name = id == kAjStart ? "START" : id == kAjBreak ? "BREAK" : id == kAjQuit ? "QUIT"
                     : id == kAjSetRace ? "SET_RACE" : "";
  if (id == kAjSetRace) RMultiviewSetRaceSettings(m, ini, carsDir, tracksDir);
  if (size > 0) std::snprintf(text, static_cast<size_t>(size), "%s", name);
  qdbg("RAutoJoin:HandleInput: cmd='%s'\n", name);
  return true;
}

void RAutoJoin::SwitchHost(const char* host, bool raceLoaded) {
  qdbg("RAutoJoin:SwitchHost(%s)\n", host);
  if (!client) {
    qwarn("RAutoJoin:SwitchHost(%s); autojoin is not enabled", host);
    return;
  }
  if (raceLoaded) {
    qdbg("Not in menu; don't switch to avoid loss of connection\n");
    return;
  }
  char current[256];
  ini->GetHost("multiplayer.server", current, "");
  if (std::strcmp(current, host) == 0) {
    qdbg("Same host; avoid switch\n");
    return;
  }
  // The old link is closed before its client is destroyed. Create then builds a fresh client,
  // which stays unconnected until Connect is called.
  if (client->IsConnected()) client->DisconnectNow();
  client.reset();
  ini->SetString("multiplayer.server", host);
  qdbg("newHost=%s\n", ini->GetStringStatic("multiplayer.server", ""));
  Create();
}

void RAutoJoin::SendRaceSettings() {
  if (!server) {
    qwarn("RAutoJoin:SendRaceSettings(); not a server");
    return;
  }
  // SET_RACE has the id and the fields of the multiview race settings.
  RMultiviewPackRaceSettings(ini, message.get());
  // Each copy that arrives is a SET_RACE of its own for HandleInput, so a slave can report it
  // several times.
  for (int i = 0; i < 5; i++) server->Send(message.get(), -1);
}

// A reliable command alone, sent at once (the slaves share the server's one ENet host).
void RAutoJoin::SendCommand(int type) {
  if (!server) return;
  message->Clear(true);
  message->SetReliable();
  message->AddChar(static_cast<char>(type));
  server->Send(message.get(), -1);
  // ENet holds queued packets until the host is serviced or flushed. Any peer leads to the shared
  // host, so client 0 will do.
  if (server->GetClientCount() > 0 && server->GetClient(0).peer)
    enet_host_flush(server->GetClient(0).peer->host);
}

void RAutoJoin::SendStart() {
  SendCommand(kAjStart);
}

void RAutoJoin::SendBreak() {
  SendCommand(kAjBreak);
}

void RAutoJoin::HandleServer(bool raceLoaded) {
  if (!server) return;
  server->Receive();  // slaves send nothing
  const QNEvent* e = server->GetEventQueue()->Get();
  if (!e) return;
  if (e->type == QNEvent::kConnect) {
    const int index = server->FindClient(e->clientId);
    bool allowed = false;
    if (index >= 0)
      for (unsigned a : allowedSlaves)
        if (a == server->GetClient(index).address.GetIP()) allowed = true;
    if (!allowed) {
      qwarn("AutoJoin: client %d is not a configured slave; dropped", e->clientId);
      // ENet raises no local disconnect event after this call, so the entry is removed by hand.
      // The peer is reached through that entry and must be cut off first.
      if (index >= 0 && server->GetClient(index).peer)
        enet_peer_disconnect_now(server->GetClient(index).peer, 0);
      if (index >= 0) server->RemoveClient(e->clientId);
      return;
    }
    qdbg("AutoJoin: client %d connected\n", e->clientId);
    // A slave that joins after loading has missed the earlier commands; it needs the settings
    // before the start.
    if (raceLoaded) {
      SendRaceSettings();
      SendStart();
    }
  } else if (e->type == QNEvent::kDisconnect) {
    qdbg("AutoJoin: Client %d DISCONNECTED\n", e->clientId);
  }
}
