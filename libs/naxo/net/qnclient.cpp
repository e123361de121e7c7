/*
 * Runs the client end of one ENet connection by polling. Connect only sends the request; a later
 * Receive sees the answer and sets peer and the connected flag, which SendNow needs. The two are
 * set and cleared together, by Receive and by both ways of disconnecting. Outgoing messages pass
 * through the simulator when one is attached, otherwise straight to ENet.
 */
#include "naxo/net/qnclient.h"

#include "naxo/core/qdebug.h"
#include "naxo/core/qtimer.h"
#include "naxo/net/qnet.h"
#include "naxo/net/qninternetsimulator.h"

QNClient::QNClient(int peerCount) : receiveMessage(std::make_unique<QNMessage>()) {
  // ENet must be initialised before a host is created; when the network is already started this
  // call returns at once.
  qnInit();
  host = enet_host_create(nullptr, static_cast<size_t>(peerCount > 0 ? peerCount : 1), kChannels, 0,
                          0);
  if (!host) qerr("QNClient: failed to create enet_host");
}

QNClient::~QNClient() {
  // Flushed while the connection is still up, since SendNow refuses to send without one. The
  // simulator is not owned, so it must outlive the client or be detached first.
  if (internetSimulator) internetSimulator->Flush();
  Disconnect();
  if (host) enet_host_destroy(host);
}

bool QNClient::Connect(const char* hostName, int port, int channelCount) {
  if (IsConnected()) return true;
  Disconnect();
  if (!host || !hostName) return true;
  if (enet_address_set_host(&serverAddress, hostName) != 0) {
    qwarn("QNClient:Connect(); host '%s' unknown", hostName);
    return true;
  }
  serverAddress.port = static_cast<enet_uint16>(port);
  channels = channelCount;
  qmsg("QNClient:Connect() attempt to %s:%d", hostName, port);
  // The returned peer is not kept: peer stays null until the connect event arrives in Receive.
  if (!enet_host_connect(host, &serverAddress, static_cast<size_t>(channels), 0)) {
    qwarn("QNClient:Connect(); failed to create enet peer; out of connections");
    return true;
  }
  enet_host_flush(host);
  return true;
}

QNMessage* QNClient::Receive() {
  if (internetSimulator) internetSimulator->Poll();
  if (!host) return nullptr;
  ENetEvent event;
  // One call handles at most one event, and connects and disconnects also return null, so null
  // does not prove that the queue is empty.
  if (enet_host_service(host, &event, 0) <= 0) return nullptr;
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
      if (peer) {
        qmsg("QNClient: connect event but peer already connected, so drop this one");
        enet_peer_disconnect(event.peer, 0);
        enet_host_flush(host);
        return nullptr;
      }
      flags |= kFlagConnected;
      peer = event.peer;
      // outgoingPeerID is the slot the server gave this client, so slot 0 becomes id 71 and both
      // ends can work out the same number.
      clientId = peer->outgoingPeerID + kFirstClientId;
      qmsg("QNClient: connected to server (our clientID=%d)", clientId);
      // Zero acceleration and deceleration freeze ENet's throttle, so a swing in round-trip time
      // does not make it drop unreliable packets.
      enet_peer_throttle_configure(peer, 1000, 0, 0);
      return nullptr;
    case ENET_EVENT_TYPE_DISCONNECT:
      qdbg("QNClient: event DISCONNECT\n");
      if (event.peer == peer) {
        qmsg("QNClient %d disconnected from server", clientId);
        flags &= ~kFlagConnected;
        peer = nullptr;
      } else {
        qmsg("QNClient: disconnect event but non-relevant peer (peer giving up connecting?)");
      }
      return nullptr;
    case ENET_EVENT_TYPE_RECEIVE: {
      // The peer is compared first, so data from another peer is never parsed. The packet is freed
      // on either outcome, but only after MakeFrom has read it.
      const bool fits =
          event.peer == peer &&
          receiveMessage->MakeFrom(event.packet->data, static_cast<int>(event.packet->dataLength));
      enet_packet_destroy(event.packet);
      if (!fits) return nullptr;
      receiveMessage->SetClientId(kServerId);
      // This is the client's own buffer, reused by the next Receive; the caller must not delete
      // it.
      return receiveMessage.get();
    }
    default:
      return nullptr;
  }
}

bool QNClient::Send(QNMessage* message) {
  if (!message) return false;
  if (internetSimulator) {
    internetSimulator->Poll();
    internetSimulator->Store(*message, this);
    return true;
  }
  SendNow(message);
  return true;
}

bool QNClient::SendNow(QNMessage* message) {
  if (!IsConnected() || !peer || !message) return false;
  // Stamped before the packet is created, because ENet copies the payload at that point.
  message->SetTime(qnGetTime());
  ENetPacket* packet =
      enet_packet_create(message->GetPayload(), static_cast<size_t>(message->GetLength()),
                         message->IsReliable() ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!packet) return false;
  // ENet takes over the packet only when the send succeeds; after a failure it is still ours to
  // free.
  if (enet_peer_send(peer, 0, packet) < 0) {
    enet_packet_destroy(packet);
    return false;
  }
  return true;
}

void QNClient::SetThrottle(int interval, int acceleration, int deceleration) {
  if (!peer) {
    qwarn("QNClient:SetThrottle(); no peer yet");
    return;
  }
  enet_peer_throttle_configure(peer, static_cast<enet_uint32>(interval),
                               static_cast<enet_uint32>(acceleration),
                               static_cast<enet_uint32>(deceleration));
}

int QNClient::GetRoundTripTime() const {
  return peer ? static_cast<int>(peer->roundTripTime) : 0;
}

void QNClient::Disconnect() {
  if (!IsConnected() || !peer || !host) return;
  enet_peer_disconnect(peer, 0);
  if (AwaitDisconnect(host, peer, kDisconnectWaitMs, nullptr))
    qdbg("QNClient:Disconnect() succeeded.\n");
  else
    enet_peer_reset(peer);
  // Cleared here because Receive will not see this disconnect: either AwaitDisconnect consumed the
  // event or the reset raises none.
  flags &= ~kFlagConnected;
  peer = nullptr;
}

bool QNClient::AwaitDisconnect(ENetHost* host, ENetPeer* peer, int waitMs,
                               void (*other)(const ENetEvent& event, const ENetPeer* peer)) {
  QTimer wait;
  wait.Restart();
  ENetEvent event;
  while (wait.GetMilliSeconds() < waitMs) {
    // The timer may pass waitMs between the loop test and this line. A negative rest cast to
    // unsigned would be an enormous wait, hence the clamp to 0.
    const int left = waitMs - wait.GetMilliSeconds();
    if (enet_host_service(host, &event, static_cast<enet_uint32>(left > 0 ? left : 0)) <= 0)
      continue;
    if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer == peer) return true;
    if (event.type == ENET_EVENT_TYPE_RECEIVE)
      enet_packet_destroy(event.packet);
    else if (other)
      other(event, peer);
  }
  return false;
}

void QNClient::DisconnectNow() {
  if (!IsConnected() || !peer || !host) return;
  enet_peer_disconnect(peer, 0);
  // The flush sits between the other two calls for a reason: the disconnect is only queued, and
  // the reset would discard it unsent.
  enet_host_flush(host);
  enet_peer_reset(peer);
  flags &= ~kFlagConnected;
  peer = nullptr;
}
