// QNServer: the server end of the reliable transport, one ENet host with up
// to 100 client peers and a table of the connected clients (packed, in
// connection order). Polled from the main thread; connects and disconnects
// are queued as events for the owner, who drains them once per frame. Keeps
// an estimate of each client's clock so that it stamps every message it
// sends in the receiver's own time.
#pragma once

#include <enet/enet.h>

#include <array>
#include <memory>

#include "naxo/core/qstring.h"
#include "naxo/net/qnaddress.h"
#include "naxo/net/qneventqueue.h"
#include "naxo/net/qnmessage.h"

struct QNServerClient {
  ENetPeer* peer = nullptr;
  int clientId = -1;
  QNAddress address;
  int reserved[2] = {0, 0};
  // Client clock minus server clock in ms; 0 = not yet estimated.
  int clockOffset = 0;
};

class QNServer {
 public:
  static constexpr int kMaxClients = 100;
  static constexpr int kChannels = 2;
  static constexpr int kFirstObjectIdBatch = 500;
  static constexpr int kDisconnectWaitMs = 100;

  explicit QNServer(int maxClients = kMaxClients);
  ~QNServer();
  QNServer(const QNServer&) = delete;
  QNServer& operator=(const QNServer&) = delete;

  // Listens on `port` on every interface (only on 127.0.0.1 with loopbackOnly) with 100 peer
  // slots.
  bool Create(int port, int maxClients = kMaxClients, bool loopbackOnly = false);
  bool HasHost() const { return host != nullptr; }
  // A message from a known client (rewound past its header, sender id set)
  // or null.
  QNMessage* Receive();
  // To every client for clientId -1, else to that one; each receiver's copy
  // is stamped with the server time plus that client's clock offset.
  bool Send(QNMessage* message, int clientId);
  bool SendToAllBut(QNMessage* message, int clientId);
  // The payload unchanged, header included, to every client but A and B.
  void Relay(QNMessage* message, int clientIdA, int clientIdB);

  bool AddClient(const QNAddress& address);
  bool RemoveClient(int clientId);
  int FindClient(int clientId) const;
  int FindClientByAddress(const QNAddress& address) const;
  int GetClientCount() const { return clientCount; }
  // As given to the constructor; the host always has 100 slots.
  int GetMaxClients() const { return maxClients; }
  const QNServerClient& GetClient(int index) const { return clients[static_cast<size_t>(index)]; }
  int GetClientRoundTripTime(int clientId) const;
  int NextObjectIDBatch() { return objectIdBatch++; }
  QNEventQueue* GetEventQueue() { return &events; }
  void Dump() const;
  // Disconnects every client (waiting up to 100 ms for each remote one).
  void Disconnect();

  // One step of the clock-offset estimate for a message stamped `t` (the
  // client's time) that arrived at server time `now` over a link of
  // round-trip time `rtt`.
  static int UpdateClockOffset(int offset, int t, unsigned rtt, int now);

 private:
  void SendTo(QNServerClient& client, QNMessage* message, bool stamp);

  int maxClients;
  qstring name = "qnServer";
  std::array<QNServerClient, kMaxClients> clients;
  int clientCount = 0;
  int objectIdBatch = kFirstObjectIdBatch;
  ENetHost* host = nullptr;
  std::unique_ptr<QNMessage> receiveMessage;
  QNEventQueue events{kMaxClients};
};
