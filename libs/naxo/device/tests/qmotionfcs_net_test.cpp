// The FCS platform against a UDP peer on loopback: the send variants with their big-endian
// header (decoded again by Python's struct), the acknowledge rules, the receive variants (only
// whole datagrams from the platform), the safety mapping per protocol and the sequences on a
// virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "naxo/core/qcomm.h"
#include "naxo/core/qinfo.h"
#include "naxo/device/qmotionfcs.h"
#include "naxo/device/tests/motionpeer.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

using FCS = QMotionPlatformFCS;

// A 24-byte header, big-endian; fields as the acknowledge wants unless changed.
Bytes Header(uint16_t dstProcess = 1, uint16_t msgType = 3, uint32_t msgCount = 1, uint16_t srcProcess = 7,
             uint32_t dataLength = 0) {
  Bytes b(24, 0);
  b[0] = static_cast<uint8_t>(dstProcess >> 8), b[1] = static_cast<uint8_t>(dstProcess);
  b[4] = static_cast<uint8_t>(srcProcess >> 8), b[5] = static_cast<uint8_t>(srcProcess);
  b[8] = static_cast<uint8_t>(msgType >> 8), b[9] = static_cast<uint8_t>(msgType);
  b[10] = 0, b[11] = 9;  // objectType is not looked at
  Put32(b, 12, dataLength, true);
  b[18] = 0, b[19] = 5;  // nor the version
  Put32(b, 20, msgCount, true);
  return b;
}

// A protocol-4 status: header, reply word, state, interlock, emergency, 2 ints, 6 ints (the
// last two channel and safety status), wheel position, force, one float.
Bytes Status4(int state, int channel = 1, int safety = 0, int interlock = 0, int emergency = 0) {
  Bytes b = Header(1, 0, 5, 1, 60);
  b.resize(24 + 60, 0);
  Put32(b, 24, 0, true);
  Put32(b, 28, static_cast<uint32_t>(state), true);
  Put32(b, 32, static_cast<uint32_t>(interlock), true);
  Put32(b, 36, static_cast<uint32_t>(emergency), true);
  Put32(b, 64, static_cast<uint32_t>(channel), true);
  Put32(b, 68, static_cast<uint32_t>(safety), true);
  PutF(b, 72, 90.0f, true);
  PutF(b, 76, -2.5f, true);
  return b;
}

class FCSTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(peer.open); }
  void Make(const std::string& extra = "", const char* hostName = "127.0.0.1") {
    TempDir::WriteFile("motion.ini", std::string("m\n{\n  enable=1\n  host=") + hostName + "\n  port=" +
                                         std::to_string(peer.Port()) + "\n" + extra + "}\n");
    QInfo ini("motion.ini");
    platform = std::make_unique<FCS>();
    platform->SetClock(&clock);
    platform->Enable(&ini, "m");
    peer.ReplyTo(platform->GetReplyPort());
  }
  void Deliver(const Bytes& b) {
    peer.Send(b);
    usleep(2000);
    platform->RecvPacket();
  }
  TempDir dir;
  MotionPeer peer;
  ScriptClock clock;
  std::unique_ptr<FCS> platform;
};

}  // namespace

TEST_F(FCSTest, SendVariantsAndTheirHeader) {
  Make("  protocol_out=0\n");
  ASSERT_TRUE(platform->IsEnabled());
  QMotionCommand in;
  in.forceInput = 3;  // no force passes without the wheel enabled
  in.vel = 12.5f;
  platform->SetInput(&in);
  platform->SendPacket();
  std::vector<Bytes> got = peer.Drain();
  ASSERT_EQ(got.size(), 1u);
  // header: dst process/object, src process/object, msgType, objectType, dataLength, info,
  // waitForACK, version, msgCount; then channelCmd (1, running), forces, vel
  EXPECT_EQ(PythonDecode(got[0], ">HHHHHHIBBHIiffff"), "44 0 0 1 0 0 1 20 0 0 2 0 1 0 0 0 12.5");

  const struct {
    int protocol;
    int length;
  } lengths[] = {{1, 52}, {2, 180}, {3, 96}, {4, 96}, {5, 168}, {6, 184}, {7, 12}, {8, 184}, {10, 12}, {9, 0}};
  for (const auto& c : lengths) {
    WarningCapture warnings(WarningCapture::MUTE_DEBUG);
    Make("  protocol_out=" + std::to_string(c.protocol) + "\n");
    platform->SendPacket();
    got = peer.Drain();
    ASSERT_EQ(got.size(), 1u) << c.protocol;
    EXPECT_EQ(static_cast<int>(got[0].size()), 24 + c.length) << c.protocol;
    EXPECT_EQ(Get32(got[0], 12, true), c.length) << c.protocol;
  }

  // protocol 6: command, 17 cues, model switch, 18 pva, channel, 6 floats, 2 zeros
  Make("  protocol_out=6\n");
  platform->GetCommand().roll = 0.5f;
  platform->GetCommand().pva[17] = 4;
  platform->SendPacket();
  got = peer.Drain();
  ASSERT_EQ(got.size(), 1u);
  const Bytes body6(got[0].begin() + 24, got[0].end());
  EXPECT_EQ(PythonDecode(body6, ">i17fi18fi8f"),
            "184 1 0 0 -9.8065 0 0 0 0 0 0 1 0 0.5 0 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 4 10 0 0 0 "
            "0.01 0 0 0 0");

  // protocol 7 converts the command; Hold has no conversion and goes as 0
  Make("  protocol_out=7\n");
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  platform->GetCommand().controlCommand = FCS::CMD_HOLD;
  platform->SendPacket();
  got = peer.Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(Get32(got[0], 24, true), 0);
  EXPECT_EQ(warnings.Count("no conversion for controlCmd 4"), 1);

  // protocol 10: a sequence counter of its own, and the converted command
  Make("  protocol_out=10\n");
  platform->GetCommand().controlCommand = FCS::CMD_ENGAGE;
  platform->SendPacket();
  platform->SendPacket();
  got = peer.Drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(PythonDecode(Bytes(got[1].begin() + 24, got[1].end()), ">iii"), "12 1 4 1");
}

TEST_F(FCSTest, MulticastPacketsHaveNoHeader) {
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  Make("  protocol_out=0\n", "239.255.77.1");
  if (!platform->IsEnabled()) GTEST_SKIP() << "no multicast route here";
  EXPECT_TRUE(platform->GetFlags() & FCS::MULTICAST);
  uint8_t out[FCS::kMaxPacket];
  EXPECT_EQ(platform->BuildPacket(out), 20);
  // Connect waits in 10 ms passes (nobody answers a group here)
  EXPECT_FALSE(platform->Connect());
  EXPECT_EQ(warnings.Count("Timeout in response from MotionFCS"), 1);
  EXPECT_GE(clock.now, 2000);
  EXPECT_LT(clock.now, 2100);
}

TEST_F(FCSTest, AcknowledgeRules) {
  const struct {
    const char* name;
    Bytes reply;
    bool connected;
  } cases[] = {
      {"acknowledge", Header(), true},
      {"msgCount 2", Header(1, 3, 2), false},
      {"msgType 4", Header(1, 4, 1), false},
      {"other destination", Header(2, 3, 1), false},
      {"data length", Header(1, 3, 1, 7, 4), false},
      {"25 bytes", [] { Bytes b = Header(); b.push_back(0); return b; }(), false},
  };
  for (const auto& c : cases) {
    Make();
    WarningCapture warnings(WarningCapture::MUTE_DEBUG);
    clock.onSleep = [&] {
      for (const Bytes& p : peer.Drain()) {
        // the connect header alone: srcProcess 1, msgType 9, objectType 1, msgCount 1
        EXPECT_EQ(PythonDecode(p, ">HHHHHHIBBHI"), "24 0 0 1 0 9 1 0 0 0 2 1");
        peer.Send(c.reply);
      }
    };
    EXPECT_EQ(platform->Connect(), c.connected) << c.name;
    EXPECT_EQ(platform->IsEnabled(), c.connected) << c.name;
    if (!c.connected) {
      EXPECT_EQ(warnings.Count("No ACK received from MotionFCS; other host connected already?"), 1) << c.name;
    }
  }
  // Disconnect sends its header and clears the connection.
  Make();
  clock.onSleep = [&] {
    if (!peer.Drain().empty()) peer.Send(Header());
  };
  ASSERT_TRUE(platform->Connect());
  clock.onSleep = nullptr;
  EXPECT_TRUE(platform->Disconnect());
  EXPECT_FALSE(platform->IsConnected());
  const std::vector<Bytes> bye = peer.Drain();
  ASSERT_EQ(bye.size(), 1u);
  EXPECT_EQ(PythonDecode(bye[0], ">HHHHHHIBBHI"), "24 0 0 1 0 7 2 0 0 0 2 1");
}

TEST_F(FCSTest, StatusOnlyWholeAndFromThePlatform) {
  Make();
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  QNSocket stranger;
  ASSERT_TRUE(stranger.Open(0, QNSocket::kTypeUDP));
  const Bytes spoof = Status4(7);
  stranger.Write(reinterpret_cast<const char*>(spoof.data()), static_cast<int>(spoof.size()), &peer.to);
  Bytes cut = Status4(7);
  cut.resize(80);  // four bytes short of the body
  Deliver(cut);
  EXPECT_EQ(platform->GetMotionState(), -1);
  EXPECT_EQ(warnings.Count("is not from the platform"), 1);
  EXPECT_EQ(warnings.Count("status datagram of 80 bytes is too short for protocol 4 (84)"), 1);

  Deliver(Status4(12, 6, 0, 0, 0));  // ramp up is kept as the hold state
  EXPECT_EQ(platform->GetMotionState(), 11);
  EXPECT_EQ(platform->GetStatus().channelStatus, 6);
  EXPECT_FLOAT_EQ(platform->GetStatus().wheelPosition, 90.0f);
  EXPECT_FLOAT_EQ(platform->GetStatus().wheelForce, -2.5f);

  // protocol 10: an unknown state is taken as Fail
  Make("  protocol_in=10\n");
  Bytes s10 = Header(1, 0, 1, 1, 40);
  s10.resize(24 + 40, 0);
  Put32(s10, 36, 3, true);  // raw state 3 has no meaning
  Put32(s10, 52, 0x2, true);
  Deliver(s10);
  EXPECT_EQ(platform->GetMotionState(), 1);
  EXPECT_EQ(warnings.Count("state 3 unknown; assuming FAIL"), 1);
  EXPECT_EQ(platform->GetStatus().safetyStatus, 2);

  // protocol 8 maps its raw states and channel states
  Make("  protocol_in=8\n");
  Bytes s8 = Header(1, 0, 1, 1, 120);
  s8.resize(24 + 120, 0);
  Put32(s8, 28, 8, true);      // raw state 8: Engaged
  Put32(s8, 24 + 104, 3, true);  // raw channel 3 -> 14
  Deliver(s8);
  EXPECT_EQ(platform->GetMotionState(), 7);
  EXPECT_EQ(platform->GetStatus().channelStatus, 14);
}

TEST_F(FCSTest, UnsupportedReceiveProtocolSaysSoForEachDatagram) {
  Make("  protocol_in=5\n");
  int lines = 0;
  static int* counter;
  counter = &lines;
  QComm channel([](const char* text) {
    if (std::strstr(text, "MotionFCS: unsupported protocolIn 5")) ++*counter;
    return 1;
  });
  platform->SetComm(&channel);
  peer.Send(Status4(7));
  peer.Send(Status4(7));
  usleep(2000);
  platform->RecvPacket();
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(platform->GetMotionState(), -1);
  platform->SetComm(nullptr);
}

TEST_F(FCSTest, SafetyMappingPerProtocol) {
  const struct {
    int protocol;
    int safety, interlock, emergency, state;
    int32_t bits;
  } cases[] = {
      {2, 0xFF, 1, 1, 7, 0},          {3, 0xFF, 1, 1, 3, 0x10},
      {7, 0x1, 0, 0, 7, 0x1},         {7, 0x4, 0, 0, 7, 0x200},     {7, 0x180, 0, 0, 7, 0x404},
      {7, 0x600, 0, 0, 7, 0x1800},    {8, 0x1, 0, 0, 7, 0x1},       {8, 0x8, 0, 0, 7, 0x3080},
      {8, 0x10, 0, 0, 7, 0x4800},     {9, 0x1, 0, 0, 7, 0x800},     {9, 0x4, 0, 0, 7, 0x6000},
      {9, 0x8, 0, 0, 7, 0x40},        {9, 0x0, 0, 1, 7, 0x1},       {9, 0x0, 1, 0, 7, 0x40},
      {4, 0x2, 0, 0, 7, 0x80},        {4, 0x4, 0, 0, 7, 0x6},       {4, 0x1, 0, 1, 3, 0x11},
  };
  for (const auto& c : cases) {
    FCS::Status s;
    s.safetyStatus = c.safety, s.interlock = c.interlock, s.emergency = c.emergency, s.state = c.state;
    EXPECT_EQ(FCS::SafetyBits(c.protocol, s), c.bits) << "protocol " << c.protocol << " safety " << c.safety;
  }
  // and from a received status
  Make();
  Deliver(Status4(3, 1, 0x2, 0, 1));
  EXPECT_EQ(platform->GetSafetyBits(), 0x80 | 0x1 | 0x10);
}

TEST_F(FCSTest, EngageWithBuildUpOfStatesAndDisengage) {
  Make("  enable_motion=1\n  enable_wheel=1\n");
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  int state = 1, channel = 0;  // starts in Fail: the engage recovers first
  clock.onSleep = [&] {
    for (const Bytes& p : peer.Drain()) {
      if (p.size() < 28) continue;
      switch (Get32(p, 24, true)) {
        case FCS::CMD_RESET: state = 11; break;
        case FCS::CMD_RELEASE_HOLD: state = 0; break;
        case FCS::CMD_ENGAGE: state = 7; break;
        case FCS::CMD_ENDOFTRAINING: state = 11; break;
        default: break;
      }
      if (p.size() == 24 + 96) {
        const int cmd = Get32(p, 24 + 76, true);
        channel = cmd == 10 ? 4 : cmd == 0 ? 0 : cmd;
      }
      peer.Send(Status4(state, channel));
    }
  };
  Deliver(Status4(1));
  EXPECT_TRUE(platform->Engage());
  EXPECT_EQ(platform->GetMotionState(), FCS::ST_ENGAGED);
  EXPECT_EQ(platform->GetStatus().channelStatus, 1);
  EXPECT_EQ(warnings.Total(), 0) << warnings.All();
  EXPECT_LT(clock.now, 20000);  // one-second passes, virtual
  platform->Disengage();
  EXPECT_EQ(platform->GetMotionState(), FCS::ST_HOLD);
  EXPECT_EQ(platform->GetStatus().channelStatus, 0);
  EXPECT_EQ(warnings.Total(), 0) << warnings.All();

  // A platform that stops answering: the disengage gives up after 5 s without replies.
  Deliver(Status4(7));
  clock.onSleep = [&] { peer.Drain(); };
  const int start = clock.now;
  EXPECT_FALSE(platform->DisengageMotion());
  EXPECT_EQ(platform->GetMotionState(), FCS::ST_NONFAIL);
  EXPECT_GE(clock.now - start, 5000);
  EXPECT_LE(clock.now - start, 6000);
  EXPECT_EQ(warnings.Count("MotionFCS: can't get into EndOfTrainingHold state (state=NonFail [2])"), 1);
}

// The dump appends the header line and the command block's field lines to
// data/dump/motiondump.txt, the "a=" line running on into "angleA=" as laid out.
TEST_F(FCSTest, DumpAppendsTheHeaderAndTheFieldLines) {
  Make();
  const std::string text = DumpTwice(platform.get());
  size_t headers = 0;
  for (size_t at = text.find("hdr: dataLen=bc, "); at != std::string::npos; at = text.find("hdr: dataLen=bc, ", at + 1))
    headers++;
  EXPECT_EQ(headers, 2u) << text;
  EXPECT_EQ(text.rfind("hdr: dataLen=bc, ", 0), 0u) << text;
  EXPECT_NE(text.find("\nsrcObject="), std::string::npos);
  EXPECT_NE(text.find("\ncontrolCommand="), std::string::npos);
  EXPECT_NE(text.find("angleA="), std::string::npos);
  EXPECT_EQ(text.find("\nangleA="), std::string::npos) << "no line break after the a= values";
  EXPECT_NE(text.find("\nmaxGear=6\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\npvaPZA/VZA/AZA="), std::string::npos);
}
