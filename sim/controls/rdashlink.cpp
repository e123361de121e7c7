/*
 * Moves fixed 88-byte datagrams over UDP, with a receiver bound to a local port and a sender aimed
 * at one destination. A constructor that fails drops its socket, and that null pointer is the
 * closed state which the other methods test, so a closed link answers false or 0 instead of
 * failing. The test pattern writes its numbers at fixed byte offsets, low byte first, whatever the
 * byte order of the machine.
 */
#include "sim/controls/rdashlink.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/net/qnsocket.h"

RDashLinkServer::RDashLinkServer(int port, const char* peerHost, int peerPort)
    : socket(std::make_unique<QNSocket>()) {
  // Non-blocking, so that Receive returns at once when no datagram waits.
  if (!socket->Open(port, QNSocket::kTypeUDP) || socket->SetNonBlocking(true) != 0) {
    qerr("RDashLinkServer: Can't open UDP socket at port %d\n", port);
    socket.reset();
    return;
  }
  if (!peer.GetByName(peerHost ? peerHost : "")) {
    qerr("RDashLinkServer: unknown peer '%s'", peerHost ? peerHost : "");
    socket.reset();
    return;
  }
  peer.SetPort(peerPort);
}

RDashLinkServer::~RDashLinkServer() = default;

bool RDashLinkServer::IsOpen() const { return socket != nullptr; }

int RDashLinkServer::GetPort() const { return socket ? socket->GetLocal().GetPort() : 0; }

// Makes one read per call. False can also mean that a datagram was taken and refused, so it does
// not prove that the queue is empty.
bool RDashLinkServer::Receive(uint8_t packet[kPacketSize]) {
  if (!socket) return false;
  // Larger than a packet on purpose: a 100-byte datagram reads as 100 and fails the length check,
  // where an 88-byte buffer could pass its cut-off start as a whole packet.
  char buffer[1024];
  QNAddress from;
  const int n = socket->Read(buffer, sizeof buffer, &from);
  if (n <= 0) return false;
  // Tested before the length, so datagrams from other senders cause no warnings.
  if (from.GetIP() != peer.GetIP() || from.GetPort() != peer.GetPort()) return false;
  if (n != kPacketSize) {
    qwarn("RDashLinkServer:Receive(); unsupported #bytes in packet (n=%d, expected %d)", n, kPacketSize);
    return false;
  }
  std::memcpy(packet, buffer, kPacketSize);
  return true;
}

RDashLinkClient::RDashLinkClient(const char* host, int port) : socket(std::make_unique<QNSocket>()) {
  // The sender reports a socket it cannot open and stays closed (no exit from a library).
  if (!socket->Open(port, QNSocket::kTypeUDP, QNSocket::kFlagNoBind, host)) {
    qerr("Can't open socket");
    socket.reset();
    return;
  }
  destination = socket->GetRemote();
}

RDashLinkClient::~RDashLinkClient() = default;

bool RDashLinkClient::IsOpen() const { return socket != nullptr; }

bool RDashLinkClient::Send(const uint8_t packet[RDashLinkServer::kPacketSize]) {
  return socket && socket->Write(reinterpret_cast<const char*>(packet), RDashLinkServer::kPacketSize,
                                 &destination) == RDashLinkServer::kPacketSize;
}

namespace {
void PutU32(uint8_t* p, uint32_t v) {
  // 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
void PutF32(uint8_t* p, float f) {
  uint32_t v;
  // Copies the bit pattern; a cast would convert the value. 1.0f becomes 0x3f800000, stored as 00
  // 00 80 3f.
  std::memcpy(&v, &f, 4);
  PutU32(p, v);
}
}  // namespace

// Bytes 0-3, 16-19, 40-47, 64-75 and 80-83 are not written and keep what the caller put there.
void tvDashTestPattern(uint8_t p[RDashLinkServer::kPacketSize], int t) {
  const double ms = t;
  // Swings between 1000 and 6000, once in about 6.3 seconds.
  PutF32(p + 8, static_cast<float>(std::sin(0.001 * ms) * 2500 + 3500));
  const double s = std::sin(0.0017 * ms);
  PutF32(p + 12, static_cast<float>(s * 25 + 25));
  PutI32(p + 28, static_cast<int32_t>(s * 2.6 + 3.6));
  PutI32(p + 4, static_cast<int32_t>(std::sin(0.017 * ms) * 3 + 4));
  PutF32(p + 20, static_cast<float>(std::sin(0.0019 * ms)));
  PutF32(p + 24, static_cast<float>(std::sin(0.0023 * ms)));
  PutF32(p + 60, static_cast<float>((std::rand() % 2000 - 1000) * 0.001));
  PutF32(p + 76, static_cast<float>(std::sin(0.012 * ms) * 0.5 + 0.5));
  PutI32(p + 36, static_cast<int32_t>(std::sin(0.0012 * ms) * 5.5 + 5.5));
  PutI32(p + 48, t);
  // Bit 0x200 of a millisecond count flips every 512 ms, so this value and the one at offset 56
  // switch together; 0x400 below flips every 1024 ms.
  PutI32(p + 52, (t & 0x200) ? 80230 : 5492);
  PutI32(p + 32, (t & 0x400) ? 120345 : 54321);
  PutU32(p + 56, (t & 0x200) ? 0xffffffffu : 0u);
  PutI32(p + 84, std::rand() % 5);
}
