// Our transport against ENet used directly, with packets built by hand:
// the wire is plain ENet carrying the message payload.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "naxo/net/qnclient.h"
#include "naxo/net/qnet.h"
#include "naxo/net/qnserver.h"
#include "qntransport.h"
#include "testsupport/warningcapture.h"

namespace {

using Bytes = std::vector<unsigned char>;
using qntest::Pump;

class QNInteropTest : public testing::Test {
 protected:
  void SetUp() override {
    errno = 0;
    qnInit();  // ENet is started by the network layer
  }
  // Runs after the test body's locals are destroyed, so ENet is still up while the server and
  // client clean up.
  void TearDown() override { qnShutdown(); }
  WarningCapture capture{WarningCapture::MUTE_DEBUG};
};

// Services a bare host once; returns the event type and keeps packets.
ENetEventType ServiceBare(ENetHost* host, std::vector<Bytes>* packets, ENetPeer** peer) {
  ENetEvent e;
  // A timeout of 0 returns at once, so callers have to repeat the call. A failure and "nothing
  // happened" both come back as NONE.
  if (enet_host_service(host, &e, 0) <= 0) return ENET_EVENT_TYPE_NONE;
  if (peer && e.type == ENET_EVENT_TYPE_CONNECT) *peer = e.peer;
  if (e.type == ENET_EVENT_TYPE_RECEIVE) {
    if (packets) packets->emplace_back(e.packet->data, e.packet->data + e.packet->dataLength);
    // A received packet belongs to the caller, so it is destroyed even when nobody wants the
    // bytes, and only after they have been copied.
    enet_packet_destroy(e.packet);
  }
  return e.type;
}

// After a successful send ENet owns the packet, so it is not destroyed here. The reliable flag
// makes delivery ordered, which the tests count on.
void SendBare(ENetPeer* peer, const Bytes& bytes) {
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  ASSERT_EQ(enet_peer_send(peer, 0, p), 0);
}

TEST_F(QNInteropTest, BareEnetClientTalksToOurServer) {
  QNServer server;
  const int port = qntest::FreeUdpPort();
  ASSERT_TRUE(server.Create(port));
  ENetHost* bare = enet_host_create(nullptr, 1, 2, 0, 0);
  ASSERT_NE(bare, nullptr);
  ENetAddress to{};
  enet_address_set_host(&to, "127.0.0.1");
  to.port = static_cast<enet_uint16>(port);
  // This only begins the handshake; it completes while both ends are being serviced in the loop
  // below.
  ENetPeer* peer = enet_host_connect(bare, &to, 1, 0);
  ASSERT_NE(peer, nullptr);
  Pump pump{&server, {}};
  bool connected = false;
  std::vector<Bytes> got;
  ASSERT_TRUE(pump.Until([&] {
    // The connect event is reported once, perhaps before the server has counted its client, so
    // `|=` remembers it across rounds.
    connected |= ServiceBare(bare, &got, nullptr) == ENET_EVENT_TYPE_CONNECT;
    return connected && server.GetClientCount() == 1;
  }));
  // A client id is 71 plus the peer's slot in the server's host, which the connecting side knows
  // as outgoingPeerID: slot 0 gives 71.
  EXPECT_EQ(server.GetClient(0).clientId, 71 + peer->outgoingPeerID);

  // A packet too long to be a message and one too short for its header are
  // dropped; then time 1000, type 'h', int 7, string "ok".
  SendBare(peer, Bytes(2500, 0xee));
  SendBare(peer, {0x01, 0x02});
  // Numbers are little-endian: e8 03 00 00 is 0x3e8 = 1000. The string carries a 16-bit length and
  // no NUL.
  SendBare(peer, {0xe8, 0x03, 0x00, 0x00, 'h', 7, 0, 0, 0, 2, 0, 'o', 'k'});
  // Reliable packets on one channel arrive in order, so once the good message is here, both bad
  // ones have already been handled.
  ASSERT_TRUE(pump.Until([&] {
    ServiceBare(bare, &got, nullptr);
    return !pump.atServer.empty();
  }));
  EXPECT_EQ(capture.Count("QNMessage:MakeFrom() length too big; len=2500, max=2000"), 1);
  EXPECT_EQ(capture.Count("QNMessage:Rewind(); no header"), 1);
  ASSERT_EQ(pump.atServer.size(), 1u);
  QNMessage& r = pump.atServer[0];
  EXPECT_EQ(r.GetClientId(), server.GetClient(0).clientId);
  EXPECT_EQ(r.GetTime(), 1000);
  EXPECT_EQ(r.GetChar(), 'h');
  EXPECT_EQ(r.GetInt(), 7);
  char text[8];
  EXPECT_EQ(r.GetString(text, sizeof text), 2);
  EXPECT_STREQ(text, "ok");

  QNMessage m;
  m.Clear(true);
  m.SetReliable();
  m.AddChar('r');
  m.AddShort(-2);
  server.Send(&m, -1);
  ASSERT_TRUE(pump.Until([&] {
    ServiceBare(bare, &got, nullptr);
    return !got.empty();
  }));
  // Four bytes of time, one for the char and two for the short. The time depends on the clocks and
  // is not compared; -2 is 0xfffe, sent as fe ff.
  ASSERT_EQ(got[0].size(), 7u);
  EXPECT_EQ(Bytes(got[0].begin() + 4, got[0].end()), (Bytes{'r', 0xfe, 0xff}));
  enet_peer_disconnect_now(peer, 0);
  enet_host_destroy(bare);
}

TEST_F(QNInteropTest, OurClientTalksToABareEnetServer) {
  const int port = qntest::FreeUdpPort();
  ENetAddress at{};
  at.host = ENET_HOST_ANY;
  at.port = static_cast<enet_uint16>(port);
  ENetHost* bare = enet_host_create(&at, 4, 2, 0, 0);
  ASSERT_NE(bare, nullptr);
  QNClient client;
  client.Connect("127.0.0.1", port);
  Pump pump{nullptr, {&client}};
  ENetPeer* peer = nullptr;
  std::vector<Bytes> got;
  ASSERT_TRUE(pump.Until([&] {
    ServiceBare(bare, &got, &peer);
    return client.IsConnected() && peer;
  }));
  // Seen from the accepting host, the same slot number is the peer's incomingPeerID, so both ends
  // derive the same id.
  EXPECT_EQ(client.GetClientId(), 71 + static_cast<int>(peer->incomingPeerID));

  QNMessage m;
  m.Clear(true);
  m.SetReliable();
  m.AddChar('q');
  m.AddString("hi");
  ASSERT_TRUE(client.Send(&m));
  ASSERT_TRUE(pump.Until([&] {
    ServiceBare(bare, &got, nullptr);
    return !got.empty();
  }));
  // 4 bytes of time + 1 char + 2 of string length + 2 letters = 9.
  ASSERT_EQ(got[0].size(), 9u);
  std::uint32_t stamp;
  std::memcpy(&stamp, got[0].data(), 4);
  EXPECT_EQ(static_cast<int>(stamp), m.GetTime());
  EXPECT_EQ(Bytes(got[0].begin() + 4, got[0].end()), (Bytes{'q', 2, 0, 'h', 'i'}));

  // 10 27 00 00 is 0x2710 = 10000; then the char and a one-byte bool.
  SendBare(peer, {0x10, 0x27, 0, 0, 'a', 1});
  ASSERT_TRUE(pump.Until([&] {
    ServiceBare(bare, nullptr, nullptr);
    return !pump.atClient[&client].empty();
  }));
  QNMessage& r = pump.atClient[&client][0];
  // Messages from the server carry 70, one below the first client id.
  EXPECT_EQ(r.GetClientId(), 70);
  r.Rewind(true);
  EXPECT_EQ(r.GetTime(), 10000);
  EXPECT_EQ(r.GetChar(), 'a');
  EXPECT_TRUE(r.GetBool());

  // The server ends it; the client sees it go.
  enet_peer_disconnect(peer, 0);
  ASSERT_TRUE(pump.Until([&] {
    ServiceBare(bare, nullptr, nullptr);
    return !client.IsConnected();
  }));
  enet_host_destroy(bare);
}

}  // namespace
