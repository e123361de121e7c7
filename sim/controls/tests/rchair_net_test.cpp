// Motion-seat and dash packets on loopback: exact bytes of each type, decoded a second time by
// Python's struct from the layout tables; the output type's range; the moved marker; the
// dash-link receiver's length and sender checks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "naxo/core/qinfo.h"
#include "naxo/net/qnsocket.h"
#include "sim/controls/rchaircontroller.h"
#include "sim/controls/rchairstate.h"
#include "sim/controls/rcontrolhost.h"
#include "sim/controls/rdashlink.h"
#include "testsupport/pystruct.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

struct ChairHost : RControlHost {
  RChairState car;
  bool hasCar = true;
  bool GetChairCar(RChairState* out) const override {
    if (hasCar) *out = car;
    return hasCar;
  }
  void Print(const char*) override {}
};

RChairState SampleCar() {
  RChairState c;
  c.timeMs = 123456;
  const float acc[3] = {1.5f, -9.5f, 3.25f};
  for (int i = 0; i < 3; i++) c.acceleration[i] = acc[i], c.prevAcceleration[i] = acc[i] * 2;
  for (int i = 0; i < 9; i++) c.orientation[i] = 0.1f * static_cast<float>(i);
  c.aligningTorqueSum = -42.5f;
  c.position[0] = 1.5f, c.position[1] = 2.0f, c.position[2] = -0.25f;
  c.velocity[0] = 10, c.velocity[1] = 0.5f, c.velocity[2] = -20;
  c.speed = 22.4f;
  c.wheelCount = 4;
  for (int i = 0; i < 4; i++) c.wheelSpeed[i] = 70.0f + static_cast<float>(i);
  c.engineRadS = 500, c.engineTorque = 210;
  c.gear = 3;
  c.steerAngle = 0.05f;
  c.odometer = 1234.5f;
  c.suspensionCount = 3;  // a three-wheeler: the fourth travel is 0
  c.springTravel[0] = 0.01f, c.springTravel[1] = 0.02f, c.springTravel[2] = 0.03f, c.springTravel[3] = 9;
  c.throttle = 0.75f, c.brakes = 0.25f, c.handbrake = 1;
  c.pitch = 0.02f, c.roll = -0.01f;
  c.gravity = 10;
  c.racePosition = 2, c.lastSplitMs = 65000, c.paceNote = 4, c.lapTimeMs = 70000, c.bestLapMs = 69000;
  c.indicatorLeft = true, c.lights = true;
  c.trackPreview = 7;
  return c;
}

class ChairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(receiver.Open(0, QNSocket::kTypeUDP));
    ASSERT_EQ(receiver.SetNonBlocking(true), 0);
    host.car = SampleCar();
  }
  // A chair controller of the type sending to the receiver.
  std::unique_ptr<RChairController> Chair(int type) {
    const std::string text = "chair\n{\n  output_type=" + std::to_string(type) + "\n  host=127.0.0.1\n  port=" +
                             std::to_string(receiver.GetLocal().GetPort()) + "\n}\n";
    TempDir::WriteFile("controls.ini", text);
    QInfo ini("controls.ini");
    auto chair = std::make_unique<RChairController>(&host);
    chair->Load(&ini, "chair");
    return chair;
  }
  std::vector<uint8_t> ReceiveOne() {
    char buffer[2048];
    for (int tries = 0; tries < 200; tries++) {
      const int n = receiver.Read(buffer, sizeof buffer);
      if (n > 0) return std::vector<uint8_t>(buffer, buffer + n);
      usleep(1000);
    }
    return {};
  }
  TempDir dir;
  QNSocket receiver;
  ChairHost host;
};

}  // namespace

TEST_F(ChairTest, EveryTypeHasItsLayout) {
  const struct {
    int type;
    const char* format;
    const char* fields;
  } cases[] = {
      {0, "<iHH3fHH9f", "60 123456 1 0 1.5 -9.5 3.25 2 0 0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8"},
      {1, "<iHHf", "12 123456 3 0 -42.5"},
      {2, "<i3ff4ffif3ff f4fff",
       "92 123456 1.5 2 -0.25 22.4 70 71 72 73 4774.65 3 0.05 3.25 1.5 -9.5 210 1234.5 0.01 0.02 0.03 0 0.75 0.25"},
      {3, "<i3ff2f3f3f3ii",
       "68 123456 0 0 0 0 0.02 -0.01 1.5 3.25 -9.5 10 -20 0.5 98304 -16384 131072 0"},
      {4, "<iiffHBBffiiiiiiiIfffffii",
       "88 4099 3 4774.65 22.4 0 1 0 0.3 0.65 2 65000 5 0 0 70000 69000 5 0 0.75 0.25 0 1 0 7"},
  };
  for (const auto& c : cases) {
    auto chair = Chair(c.type);
    ASSERT_TRUE(chair->IsEnabled());
    chair->Output();
    const std::vector<uint8_t> got = ReceiveOne();
    EXPECT_EQ(tsPythonStruct(got, c.format), std::string(c.fields) + "\n") << "type " << c.type;
  }
  // FD position 1.5 m is 16.16 fixed point 00 80 01 00.
  auto fd = Chair(3);
  fd->Output();
  const std::vector<uint8_t> got = ReceiveOne();
  ASSERT_EQ(got.size(), 68u);
  EXPECT_EQ(got[52], 0x00);
  EXPECT_EQ(got[53], 0x80);
  EXPECT_EQ(got[54], 0x01);
  EXPECT_EQ(got[55], 0x00);
}

TEST_F(ChairTest, OutOfRangeTypeSendsTypeZero) {
  WarningCapture warnings;
  auto chair = Chair(7);
  EXPECT_EQ(warnings.Count("RChairCtrl: output_type (7) out of range 0..5"), 1);
  chair->Output();
  EXPECT_EQ(ReceiveOne().size(), 60u);
  host.hasCar = false;
  chair->Output();
  EXPECT_TRUE(ReceiveOne().empty());
}

TEST_F(ChairTest, MarkerOnlyAfterTheCarMoves) {
  auto chair = Chair(5);
  chair->Output();  // the first output only places the car
  chair->Output();
  EXPECT_TRUE(ReceiveOne().empty());
  host.car.position[2] += 20;  // a reset 20 m on
  chair->Output();
  const std::vector<uint8_t> marker = ReceiveOne();
  ASSERT_EQ(marker.size(), 4u);
  EXPECT_EQ(marker, (std::vector<uint8_t>{0xAF, 0xBE, 0xED, 0xFE}));
  chair->Output();
  EXPECT_TRUE(ReceiveOne().empty());
}

TEST_F(ChairTest, DashLinkReceiverTakesOnlyWholePacketsFromItsPeer) {
  QNSocket peer, stranger;
  ASSERT_TRUE(peer.Open(0, QNSocket::kTypeUDP));
  ASSERT_TRUE(stranger.Open(0, QNSocket::kTypeUDP));
  RDashLinkServer server(0, "127.0.0.1", peer.GetLocal().GetPort());
  ASSERT_TRUE(server.IsOpen());
  QNAddress to;
  ASSERT_TRUE(to.GetByName("127.0.0.1"));
  to.SetPort(server.GetPort());
  auto wait = [] { usleep(20000); };

  uint8_t dl[RChairController::kMaxPacket];
  ASSERT_EQ(RChairController::BuildPacket(RChairController::TYPE_DL, SampleCar(), dl), 88);
  uint8_t got[RDashLinkServer::kPacketSize] = {};
  EXPECT_FALSE(server.Receive(got));  // nothing waiting

  // A spoofed packet from another sender changes nothing.
  stranger.Write(reinterpret_cast<const char*>(dl), 88, &to);
  wait();
  EXPECT_FALSE(server.Receive(got));
  EXPECT_EQ(got[0], 0);

  // An AVL datagram of 92 bytes from the peer is refused by its size.
  uint8_t avl[RChairController::kMaxPacket];
  ASSERT_EQ(RChairController::BuildPacket(RChairController::TYPE_AVL, SampleCar(), avl), 92);
  WarningCapture warnings;
  peer.Write(reinterpret_cast<const char*>(avl), 92, &to);
  wait();
  EXPECT_FALSE(server.Receive(got));
  EXPECT_EQ(warnings.Count("RDashLinkServer:Receive(); unsupported #bytes in packet (n=92, expected 88)"), 1);

  peer.Write(reinterpret_cast<const char*>(dl), 88, &to);
  wait();
  ASSERT_TRUE(server.Receive(got));
  EXPECT_EQ(std::memcmp(got, dl, 88), 0);

  // The sender class sends the same packet (from its own, other port: refused here).
  RDashLinkClient client("127.0.0.1", server.GetPort());
  ASSERT_TRUE(client.IsOpen());
  EXPECT_TRUE(client.Send(dl));
  wait();
  EXPECT_FALSE(server.Receive(got));
}

TEST(DashTestPatternTest, FollowsTheClock) {
  uint8_t p[RDashLinkServer::kPacketSize] = {};
  tvDashTestPattern(p, 0x200);
  int32_t lap = 0, best = 0;
  uint32_t flags = 0;
  std::memcpy(&lap, p + 48, 4);
  std::memcpy(&best, p + 52, 4);
  std::memcpy(&flags, p + 56, 4);
  EXPECT_EQ(lap, 0x200);
  EXPECT_EQ(best, 80230);
  EXPECT_EQ(flags, 0xffffffffu);
  tvDashTestPattern(p, 0);
  std::memcpy(&best, p + 52, 4);
  float rpm = 0;
  std::memcpy(&rpm, p + 8, 4);
  EXPECT_EQ(best, 5492);
  EXPECT_FLOAT_EQ(rpm, 3500);
}
