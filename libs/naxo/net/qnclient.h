// QNClient: the client end of a reliable connection to one QNServer, over
// an ENet host with one server peer. Polled from the main thread: Receive
// services ENet without waiting and hands back at most one message. The
// server is id 70; this client's id (71 and up) is agreed in the handshake.
#pragma once

#include <enet/enet.h>

#include <memory>

#include "naxo/core/qstring.h"
#include "naxo/net/qnmessage.h"

class QNInternetSimulator;

class QNClient {
 public:
  static constexpr int kServerId = 70;
  static constexpr int kFirstClientId = 71;
  static constexpr int kChannels = 2;
  // The longest a neat disconnection waits for the server's answer.
  static constexpr int kDisconnectWaitMs = 100;
  enum Flags { kFlagConnected = 0x1 };

  explicit QNClient(int peerCount = 1);
  ~QNClient();
  QNClient(const QNClient&) = delete;
  QNClient& operator=(const QNClient&) = delete;

  // Starts a connection to host:port (a name or dotted text); it is made
  // when Receive sees the server's answer. Nothing when connected.
  bool Connect(const char* host, int port, int channels = 1);
  bool IsConnected() const { return (flags & kFlagConnected) != 0; }
  // The received message (sender id 70, not yet rewound) or null.
  QNMessage* Receive();
  // Through the attached simulator when there is one, else SendNow.
  bool Send(QNMessage* message);
  // Stamps the header with the network time and sends the payload on
  // channel 0, reliable when the message says so. False when not connected.
  bool SendNow(QNMessage* message);
  void SetThrottle(int interval, int acceleration, int deceleration);
  // The server peer's round-trip time in ms; 0 without a peer.
  int GetRoundTripTime() const;
  // Asks the server to end the connection and waits up to 100 ms for it.
  void Disconnect();
  // Ends the connection without waiting.
  void DisconnectNow();

  // Services `host` for at most waitMs until the disconnect event of
  // `peer`; packets received meanwhile are released unread, other events go
  // to `other` when given. True when the disconnect came.
  static bool AwaitDisconnect(ENetHost* host, ENetPeer* peer, int waitMs,
                              void (*other)(const ENetEvent& event, const ENetPeer* peer));

  int GetClientId() const { return clientId; }
  bool HasHost() const { return host != nullptr; }
  void SetInternetSimulator(QNInternetSimulator* simulator) { internetSimulator = simulator; }
  QNInternetSimulator* GetInternetSimulator() const { return internetSimulator; }

 private:
  int flags = 0;
  qstring name;
  int clientId = 0;
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  ENetAddress serverAddress{};
  int channels = 1;
  std::unique_ptr<QNMessage> receiveMessage;
  QNInternetSimulator* internetSimulator = nullptr;
};
