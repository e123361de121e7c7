// The dash-link packet's receiver and sender (88-byte "DL" datagrams of the chair controller's
// type 4) and a test pattern that fills one. Nothing in the programs makes them; an outside
// dashboard's bridge does. The receiver takes datagrams only from its configured peer.
#pragma once

#include <cstdint>
#include <memory>

#include "naxo/net/qnaddress.h"

class QNSocket;

class RDashLinkServer {
 public:
  static constexpr int kPacketSize = 88;
  // Binds the port; only datagrams from peerHost:peerPort are taken.
  RDashLinkServer(int port, const char* peerHost, int peerPort);
  ~RDashLinkServer();
  bool IsOpen() const;
  // The port bound (the kernel's choice for port 0).
  int GetPort() const;
  // One waiting datagram: exactly 88 bytes from the peer are copied, true. Another length is
  // refused with a warning, a datagram from anyone else dropped; false.
  bool Receive(uint8_t packet[kPacketSize]);

 private:
  std::unique_ptr<QNSocket> socket;
  QNAddress peer;
};

class RDashLinkClient {
 public:
  RDashLinkClient(const char* host, int port);
  ~RDashLinkClient();
  bool IsOpen() const;
  bool Send(const uint8_t packet[RDashLinkServer::kPacketSize]);

 private:
  std::unique_ptr<QNSocket> socket;
  QNAddress destination;
};

// Fills a DL packet from the time t (ms): a moving pattern for a dashboard's bench test.
void tvDashTestPattern(uint8_t packet[RDashLinkServer::kPacketSize], int t);
