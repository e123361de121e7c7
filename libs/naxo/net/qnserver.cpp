/*
 * Runs an ENet host and keeps its connected clients packed at the front of an array, in the order
 * they joined. After Create the owner calls Receive repeatedly; each call handles at most one ENet
 * event, turning joins and leaves into queue entries and handing back data messages. A client id
 * kept in the ENet peer ties an event to its array entry. The times in incoming messages feed a
 * clock offset per client, which Send and SendToAllBut use to stamp outgoing messages in that
 * client's own time.
 */
#include "naxo/net/qnserver.h"

#include <cstdint>

#include "naxo/core/qdebug.h"
#include "naxo/net/qnclient.h"
#include "naxo/net/qnet.h"

namespace {
// The client id kept in the peer's user data (0 = none).
int PeerId(const ENetPeer* peer) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(peer->data));
}
// The number itself is stored in the pointer field; nothing is allocated, so nothing needs
// freeing.
void SetPeerId(ENetPeer* peer, int id) {
  peer->data = reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
}
// ENet keeps the host in network byte order but the port in the machine's order, so only the port
// is converted.
QNAddress ToAddress(const ENetAddress& a) {
  QNAddress address;
  sockaddr_in s = address.GetSockAddr();
  s.sin_addr.s_addr = a.host;
  s.sin_port = htons(a.port);
  address.SetSockAddr(s);
  return address;
}
// What else arrives while one client is being disconnected.
void LogOther(const ENetEvent& event, const ENetPeer* awaited) {
  if (event.type == ENET_EVENT_TYPE_DISCONNECT)
    qdbg("QNServer:Disconnect() from peer %p, not the one we disconnected (%p)\n",
         static_cast<const void*>(event.peer), static_cast<const void*>(awaited));
  else
    qdbg("ENet unknown event during QNServer:Disconnect()\n");
}
}  // namespace

QNServer::QNServer(int maxClientsWanted)
    : maxClients(maxClientsWanted), receiveMessage(std::make_unique<QNMessage>()) {
  qnInit();
}

QNServer::~QNServer() {
  // Must come before the host is destroyed, because waiting for the peers to disconnect still
  // services it.
  Disconnect();
  if (host) enet_host_destroy(host);
}

bool QNServer::Create(int port, int maxClientsWanted, bool loopbackOnly) {
  if (maxClientsWanted > kMaxClients) {
    qwarn("QNServer:Create(); max. # clients limited to %d", kMaxClients);
    maxClientsWanted = kMaxClients;
  }
  // A second call keeps the existing host, whatever port it asks for, and counts as success.
  if (host) return true;
  ENetAddress address{};
  address.host = loopbackOnly ? htonl(INADDR_LOOPBACK) : ENET_HOST_ANY;
  address.port = static_cast<enet_uint16>(port);
  host = enet_host_create(&address, kMaxClients, kChannels, 0, 0);
  if (!host) {
    qerr("QNServer:Create(); can't create enet host (port %d, maxClient=%d)", port,
         maxClientsWanted);
    return false;
  }
  return true;
}

// Estimates how far the client's clock is ahead of ours, taking half the round trip as the
// message's travel time. With t 5000, rtt 40 and now 1000 the first estimate is 5000 + 20 - 1000 =
// 4020. Later errors are only partly applied to smooth out jitter: an error of 300 adds 30, one of
// 100 adds 5, and one below 20 rounds to nothing. The unsigned arithmetic wraps where signed would
// overflow.
int QNServer::UpdateClockOffset(int offset, int t, unsigned rtt, int now) {
  const auto halfRtt = static_cast<int>(rtt >> 1);
  const auto error =
      static_cast<int>(static_cast<std::uint32_t>(t) + static_cast<std::uint32_t>(halfRtt) -
                       static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(offset));
  // Zero stands for no estimate yet, so the whole error becomes the offset at once.
  if (offset == 0) return error;
  return offset + (error > 200 ? error / 10 : error / 20);
}

// Null does not mean that nothing is left to read: joins, leaves and rejected packets give null
// too. The message returned is the server's single receive buffer, overwritten by the next data
// packet.
QNMessage* QNServer::Receive() {
  if (!host) return nullptr;
  ENetEvent event;
  // The zero time-out makes this a poll that never waits for traffic.
  if (enet_host_service(host, &event, 0) <= 0) return nullptr;
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      if (!AddClient(ToAddress(event.peer->address))) {
        // No room in the list: the peer is dropped on this side without telling the other end.
        enet_peer_reset(event.peer);
        return nullptr;
      }
      // AddClient appends, so the new entry is the last one; it holds only the address until the
      // id and peer are filled in here.
      QNServerClient& client = clients[static_cast<size_t>(clientCount - 1)];
      // ENet's incomingPeerID is the peer's place in the host's table: unique among current
      // connections, but used again after a client leaves.
      client.clientId = event.peer->incomingPeerID + QNClient::kFirstClientId;
      client.peer = event.peer;
      SetPeerId(event.peer, client.clientId);
      events.Put(QNEvent::kConnect, client.clientId, 0);
      return nullptr;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      const int id = PeerId(event.peer);
      if (FindClient(id) < 0) {
        qwarn("QNServer: disconnect from client %d; not found in our own admin", id);
        return nullptr;
      }
      // When the owner drains this event the client has already left the list, so looking up its
      // id then finds nothing.
      events.Put(QNEvent::kDisconnect, id, 0);
      RemoveClient(id);
      SetPeerId(event.peer, 0);
      return nullptr;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
      const int index = FindClient(PeerId(event.peer));
      // A known id must also come from that client's own peer.
      if (index < 0 || clients[static_cast<size_t>(index)].peer != event.peer) {
        qerr("QNServer::Receive; unknown client");
        enet_packet_destroy(event.packet);
        return nullptr;
      }
      // MakeFrom copies the bytes, so the packet can be destroyed straight after, whether they
      // fitted or not.
      const bool fits =
          receiveMessage->MakeFrom(event.packet->data, static_cast<int>(event.packet->dataLength));
      enet_packet_destroy(event.packet);
      if (!fits) return nullptr;
      QNServerClient& client = clients[static_cast<size_t>(index)];
      receiveMessage->SetClientId(client.clientId);
      // Takes the time header off, so the caller's first read gets the first field. A packet
      // shorter than four bytes turns the message bad and is dropped.
      receiveMessage->Rewind(true);
      if (receiveMessage->IsBad()) return nullptr;
      client.clockOffset = UpdateClockOffset(client.clockOffset, receiveMessage->GetTime(),
                                             event.peer->roundTripTime, qnGetTime());
      return receiveMessage.get();
    }
    default:
      return nullptr;
  }
}

void QNServer::SendTo(QNServerClient& client, QNMessage* message, bool stamp) {
  if (!client.peer) return;
  // Now 2000 with an offset of 3020 stamps 5020. The packet below gets its own copy of the bytes,
  // so the same message can be stamped again for the next client.
  if (stamp) message->SetTime(qnGetTime() + client.clockOffset);
  ENetPacket* packet =
      enet_packet_create(message->GetPayload(), static_cast<size_t>(message->GetLength()),
                         message->IsReliable() ? ENET_PACKET_FLAG_RELIABLE : 0);
  // ENet owns the packet only once it has been queued; after a failed send it is still ours to
  // destroy.
  if (packet && enet_peer_send(client.peer, 0, packet) < 0) enet_packet_destroy(packet);
}

// An id of -1 addresses every client. The result is true even when there is no host or the id is
// unknown.
bool QNServer::Send(QNMessage* message, int clientId) {
  if (!host || !message) return true;
  for (int i = 0; i < clientCount; i++) {
    QNServerClient& client = clients[static_cast<size_t>(i)];
    if (clientId == -1 || client.clientId == clientId) SendTo(client, message, true);
  }
  return true;
}

bool QNServer::SendToAllBut(QNMessage* message, int clientId) {
  if (clientId < 0) {
    qwarn("QNServer:SendToAllBut(msg,clientID) has bad clientID");
    return false;
  }
  if (!host || !message) return false;
  for (int i = 0; i < clientCount; i++) {
    QNServerClient& client = clients[static_cast<size_t>(i)];
    if (client.clientId != clientId) SendTo(client, message, true);
  }
  return true;
}

// Passes a message on with the time its sender wrote, since no stamp is applied. The read cursor
// ends up behind the header, so the caller's reading position is lost.
void QNServer::Relay(QNMessage* message, int clientIdA, int clientIdB) {
  if (!host || !message) return;
  message->Rewind(true);
  for (int i = 0; i < clientCount; i++) {
    QNServerClient& client = clients[static_cast<size_t>(i)];
    if (client.clientId != clientIdA && client.clientId != clientIdB)
      SendTo(client, message, false);
  }
}

bool QNServer::AddClient(const QNAddress& address) {
  if (clientCount >= kMaxClients) {
    qwarn("QNServer:AddClient(); max #clients reached");
    return false;
  }
  QNServerClient& client = clients[static_cast<size_t>(clientCount++)];
  client = QNServerClient{};
  client.address = address;
  return true;
}

bool QNServer::RemoveClient(int clientId) {
  const int index = FindClient(clientId);
  if (index < 0) {
    qwarn("QNServer:RemoveClient(); id %d was not found in client list", clientId);
    return false;
  }
  // Closing the gap keeps the join order, but it moves later clients down by one: indices and
  // references taken before the call no longer fit.
  for (auto i = static_cast<size_t>(index); i + 1 < static_cast<size_t>(clientCount); i++)
    clients[i] = clients[i + 1];
  clientCount--;
  clients[static_cast<size_t>(clientCount)] = QNServerClient{};
  return true;
}

int QNServer::FindClient(int clientId) const {
  for (int i = 0; i < clientCount; i++)
    if (clients[static_cast<size_t>(i)].clientId == clientId) return i;
  return -1;
}

int QNServer::FindClientByAddress(const QNAddress& address) const {
  for (int i = 0; i < clientCount; i++)
    if (clients[static_cast<size_t>(i)].address.IsSameHost(address)) return i;
  return -1;
}

// The 0 returned for an unknown id cannot be told from a real round trip of 0 ms.
int QNServer::GetClientRoundTripTime(int clientId) const {
  const int index = FindClient(clientId);
  if (index < 0 || !clients[static_cast<size_t>(index)].peer) {
    qwarn("QNServer:GetClientRoundTripTime(); id %d was not found in client list", clientId);
    return 0;
  }
  return static_cast<int>(clients[static_cast<size_t>(index)].peer->roundTripTime);
}

void QNServer::Dump() const {
  qdbg("QNServer(%p) has %d clients:\n", static_cast<const void*>(this), clientCount);
  for (int i = 0; i < clientCount; i++) {
    const QNServerClient& c = clients[static_cast<size_t>(i)];
    qdbg("#%d: %11s, id %d, peer 0x%p\n", i, c.address.ToString(), c.clientId,
         static_cast<const void*>(c.peer));
  }
}

// Dismisses clients one after another, so the time needed can grow by a full wait for each remote
// one that does not answer. The host itself stays open.
void QNServer::Disconnect() {
  if (!host) return;
  Dump();
  while (clientCount > 0) {
    // A copy, because RemoveClient shifts the array and a reference would then show the next
    // client.
    QNServerClient client = clients[0];
    qdbg("QNServer: disconnect clientID %d (%s, peer %p)\n", client.clientId,
         client.address.ToString(), static_cast<const void*>(client.peer));
    RemoveClient(client.clientId);
    if (client.address.GetIP() == htonl(INADDR_LOOPBACK)) {
      qdbg("  local client! Don't disconnect neatly.\n");
    } else if (client.peer) {
      // With the id cleared, anything that still arrives from this peer no longer matches a
      // client.
      SetPeerId(client.peer, 0);
      enet_peer_disconnect(client.peer, 0);
      const bool done = QNClient::AwaitDisconnect(host, client.peer, kDisconnectWaitMs, LogOther);
      if (done) {
        qdbg("QNServer:Disconnect() for peer succeeded.\n");
      } else {
        qwarn(
            "QNServer:Disconnect(); timeout in disconnecting clientID %d (peer %p); forceful "
            "reset",
            client.clientId, static_cast<const void*>(client.peer));
        // Frees the peer at once without notice to the other end, which has to find out by its own
        // time-out.
        enet_peer_reset(client.peer);
      }
    }
    Dump();
  }
}
