// The E2M platform against a UDP peer on loopback: the command layout (decoded again by
// Python's struct), the status it takes (only whole datagrams from the platform), the error
// report on entering Fail, connecting, and the blocking sequences on a virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "naxo/core/qinfo.h"
#include "naxo/device/qmotione2m.h"
#include "naxo/device/tests/motionpeer.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

// A whole little-endian status datagram, with the bytes not set here left 0. The defaults describe
// a platform without interlocks, so a test passes only what it wants to differ.
Bytes Status(int state, int wheelState = 2, int interlock = 0, int settled = 0) {
  Bytes b(QMotionPlatformE2M::kStatusSize, 0);
  Put32(b, 0, 1000, false);
  Put32(b, 8, static_cast<uint32_t>(state), false);
  Put32(b, 36, static_cast<uint32_t>(settled), false);
  PutF(b, 52, 0.25f, false);                       // surge position
  Put32(b, 196, static_cast<uint32_t>(wheelState), false);
  PutF(b, 204, 0.5f, false);                       // wheel position, radians
  PutF(b, 208, 0.75f, false);                      // reading 1
  Put32(b, 224, 1, false);                         // button bit 1
  Put32(b, 228, static_cast<uint32_t>(interlock), false);
  return b;
}

// The text follows the kind word without a terminator, so Text(20, "") is just four bytes.
Bytes Text(int kind, const char* text) {
  Bytes b;
  Put32(b, 0, static_cast<uint32_t>(kind), false);
  b.insert(b.end(), text, text + std::strlen(text));
  return b;
}

// Runs the driver against a real loopback socket while its waits go to a virtual clock. Tests
// either send single statuses by hand or call Follow, which makes the peer act as a platform.
class E2MTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(peer.open); }
  // Destroys the platform while the clock it was given a pointer to still exists.
  void TearDown() override { platform.reset(); }
  // A platform sending to the peer, with extra keys.
  void Make(const std::string& extra = "") {
    // The peer's port is only known once its socket is open, so the settings are written at run
    // time.
    TempDir::WriteFile("motion.ini", "m\n{\n  enable=1\n  host=127.0.0.1\n  port=" + std::to_string(peer.Port()) +
                                         "\n" + extra + "}\n");
    QInfo ini("motion.ini");
    platform = std::make_unique<QMotionPlatformE2M>();
    platform->SetClock(&clock);
    platform->Enable(&ini, "m");
    ASSERT_TRUE(platform->IsEnabled());
    // Has to follow Enable, and is repeated for each new platform because the peer keeps sending
    // to the last port it was told.
    peer.ReplyTo(platform->GetReplyPort());
  }
  // The peer as a platform: it follows the commands of each packet and answers with its status.
  void Follow() {
    // Runs inside the driver's own SleepMs, so the answer is already on its way when the driver
    // reads again.
    clock.onSleep = [this] {
      for (const Bytes& p : peer.Drain()) {
        // A request for an error report, as FailAsksForOneErrorReport decodes it; it is counted
        // and gets no status.
        if (Get32(p, 0, false) == 100) {
          requests++;
          continue;
        }
        // Get32 throws when it reads past the end, so shorter packets must not reach the offsets
        // below.
        if (p.size() != 264) continue;
        // Offset 8 holds the control command. 3 is CMD_RUN and leads to state 6, 5 leads to state
        // 12, and an unlisted command leaves the state alone.
        switch (Get32(p, 8, false)) {
          case 0: state = 1; break;
          case 1: state = 2; break;
          case 3: state = 6; break;
          case 4: state = 1, settled = 1; break;
          case 5: state = 12; break;
          default: break;
        }
        // Offset 220 holds the channel command. The numbers differ from the reported wheel states:
        // command 1 is answered with state 2, command 2 with state 1.
        switch (Get32(p, 220, false)) {
          case 0: wheel = 0; break;
          case 1: wheel = 2; break;
          case 2: wheel = 1; break;
          default: break;
        }
        // When silent the peer still takes the commands but sends nothing back.
        if (!silent) peer.Send(Status(state, wheel, 0, settled));
      }
    };
  }
  TempDir dir;
  MotionPeer peer;
  ScriptClock clock;
  std::unique_ptr<QMotionPlatformE2M> platform;
  int state = 1, wheel = 0, settled = 0, requests = 0;
  bool silent = false;
};

}  // namespace

TEST_F(E2MTest, CommandLayoutAndFriction) {
  Make();
  QMotionCommand in;
  in.a[0] = 1.5f, in.a[1] = -2000, in.a[2] = 3;  // -2000 is clamped to max_acc
  in.angleA[0] = 0.25f;
  in.vel = 2.5f;
  platform->GetCommand().controlCommand = QMotionPlatformE2M::CMD_RUN;
  platform->SetInput(&in);
  platform->Update();
  EXPECT_FALSE(platform->Update());  // within the throttle (0 ms: the same tick)
  clock.now += 1;
  platform->Update();  // the counter goes up after each send
  const std::vector<Bytes> got = peer.Drain();
  // Of the three Update calls the middle one sent nothing, so there are two datagrams and the
  // second carries counter 1.
  ASSERT_EQ(got.size(), 2u);
  ASSERT_EQ(got[1].size(), 264u);
  // friction at vel 2.5 with the defaults is 1.0 + (2.0 - 1.0) * 2.5 / 5.0 = 1.5
  std::string zeros;
  for (int i = 0; i < 42; i++) zeros += " 0";
  // kind, counter, command, a (clamped), angleA, 3 zeros, vel, 42 zeros, channel Run, wheel mode
  // 1, forces, damping, jam, friction, seating, doors
  EXPECT_EQ(PythonDecode(got[1], "<iii6f3ff6f18f18fii4ffffii"),
            "264 1001 1 3 1.5 -1000 3 0.25 0 0 0 0 0 2.5" + zeros + " 1 1 0 0 0 0.01 0 0 1.5 1 1");

  // A new platform counts from 0 again, and this protocol sends only the kind and the counter.
  Make("  protocol_out=1\n");
  platform->Update();
  const std::vector<Bytes> short8 = peer.Drain();
  ASSERT_EQ(short8.size(), 1u);
  EXPECT_EQ(PythonDecode(short8[0], "<ii"), "8 1001 0");
}

TEST_F(E2MTest, StatusOnlyWholeAndFromThePlatform) {
  Make();
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  QNSocket stranger;
  ASSERT_TRUE(stranger.Open(0, QNSocket::kTypeUDP));
  // Well formed in itself, so only its sender's address can rule it out.
  const Bytes spoof = Status(6, 2, 0x1);
  stranger.Write(reinterpret_cast<const char*>(spoof.data()), static_cast<int>(spoof.size()), &peer.to);
  Bytes cut = Status(6);
  cut.resize(100);
  peer.Send(cut);
  // Loopback delivery takes real time, which the virtual clock does not cover.
  usleep(2000);
  platform->Receive();
  // Still -1, the state before a status has been accepted, so neither datagram got through.
  EXPECT_EQ(platform->GetMotionState(), -1);
  EXPECT_EQ(platform->GetSafetyBits(), 0);
  EXPECT_EQ(warnings.Count("is not from the platform"), 1);
  EXPECT_EQ(warnings.Count("status datagram of 100 bytes"), 1);

  peer.Send(Status(6, 2, 0x1 | 0x40));
  usleep(2000);
  EXPECT_TRUE(platform->Receive());
  EXPECT_EQ(platform->GetMotionState(), 6);
  // The status carries 0.5 radians; 0.5 * 180 / pi is 28.64789 degrees.
  EXPECT_NEAR(platform->GetStatus().wheelPosition, 28.64789f, 1e-3);
  EXPECT_FLOAT_EQ(platform->GetStatus().position[0], 0.25f);
  EXPECT_EQ(platform->GetButton(1), 1);
  EXPECT_EQ(platform->GetSafetyBits(), 0x2000 | 0x80);
}

// Several interlock bits share one safety bit, and state 10 alone gives 0x10. One platform
// receives all the rows, so an exact match also shows that no bit lingers from the row before.
TEST_F(E2MTest, SafetyBitsFromTheInterlockWord) {
  const struct {
    int interlock, state, bits;
  } cases[] = {{0x1, 6, 0x2000},  {0x2, 6, 0x8000},   {0x4, 6, 0x10000}, {0x40, 6, 0x80}, {0x80, 6, 0x1000},
               {0x10, 6, 0x20000}, {0x20, 6, 0x20000}, {0x8, 6, 0x40},     {0x100, 6, 0x40}, {0, 10, 0x10}};
  Make();
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  for (const auto& c : cases) {
    peer.Send(Status(c.state, 2, c.interlock));
    usleep(2000);
    platform->Receive();
    EXPECT_EQ(platform->GetSafetyBits(), c.bits) << "interlock " << c.interlock;
  }
}

// The request goes out on entering Fail, not for each failing status, and is armed again only when
// motion and wheel are both well.
TEST_F(E2MTest, FailAsksForOneErrorReport) {
  Make();
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  // Delivers one status and returns what the driver sent in response.
  auto receive = [&](int st, int wh) {
    peer.Send(Status(st, wh));
    usleep(2000);
    platform->Receive();
    return peer.Drain();
  };
  const std::vector<Bytes> first = receive(10, 2);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(PythonDecode(first[0], "<ii"), "8 100 3");
  EXPECT_TRUE(receive(10, 2).empty());
  EXPECT_TRUE(receive(1, 4).empty());  // the wheel fails while the report is still pending
  EXPECT_TRUE(receive(1, 2).empty());  // both well again: the next Fail asks again
  EXPECT_EQ(receive(10, 2).size(), 1u);
}

// An error text proves that something answers but does not count as a connection, and a failed
// Connect also leaves the platform disabled.
TEST_F(E2MTest, ConnectNeedsAStatusOrAcknowledge) {
  const struct {
    const char* name;
    Bytes reply;
    bool connected;
    const char* warning;
  } cases[] = {
      {"error text only", Text(11, "busy\r\n"), false, "No ACK received from MotionE2M; other host connected already?"},
      {"acknowledge", Text(20, ""), true, nullptr},
      {"status", Status(1), true, nullptr},
      {"nothing", {}, false, "Timeout in response from MotionE2M; check hardware/ip/port"},
  };
  for (const auto& c : cases) {
    Make();
    WarningCapture warnings(WarningCapture::MUTE_DEBUG);
    clock.onSleep = [&] {
      // Answers only after the driver has sent something, as a reply would.
      if (!peer.Drain().empty() && !c.reply.empty()) peer.Send(c.reply);
    };
    EXPECT_EQ(platform->Connect(), c.connected) << c.name;
    EXPECT_EQ(platform->IsEnabled(), c.connected) << c.name;
    if (c.warning) {
      EXPECT_EQ(warnings.Count(c.warning), 1) << c.name << ": " << warnings.All();
    }
    // The size test comes first because Get32 would throw on the empty reply. The line break after
    // "busy" is expected to be gone from the warning.
    if (c.reply.size() > 4 && Get32(c.reply, 0, false) == 11) {
      EXPECT_EQ(warnings.Count("E2M error: 'busy'"), 1);
    }
    // The clock is not reset between cases, so this limits their sum so far, and a new case adds
    // to it.
    EXPECT_LE(clock.now, 2200) << c.name;
  }
}

TEST_F(E2MTest, EngageAndDisengageFollowThePlatform) {
  Make("  enable_motion=1\n  enable_wheel=1\n");
  platform->SetAllowedToMove(true);
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  Follow();
  // Tells the driver where the platform stands before the sequence begins; it matches the peer's
  // starting state.
  peer.Send(Status(1, 0));
  usleep(2000);
  platform->Receive();
  EXPECT_TRUE(platform->Engage());
  EXPECT_EQ(platform->GetMotionState(), 6);
  EXPECT_EQ(platform->GetStatus().wheelState, 2);
  EXPECT_EQ(warnings.Total(), 0) << warnings.All();
  platform->Disengage();
  EXPECT_EQ(platform->GetMotionState(), 1);
  EXPECT_EQ(platform->GetStatus().wheelState, 0);
  EXPECT_EQ(warnings.Total(), 0) << warnings.All();
  EXPECT_LT(clock.now, 60000);
}

TEST_F(E2MTest, SequencesEndWithinTheirLimits) {
  Make("  enable_motion=1\n  enable_wheel=1\n");
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  // Without leave to move nothing moves.
  EXPECT_FALSE(platform->GotoEngage(false));
  EXPECT_TRUE(platform->Park());
  EXPECT_TRUE(peer.Drain().empty());

  platform->SetAllowedToMove(true);
  silent = true;
  Follow();
  peer.Send(Status(6, 2));  // engaged, then the platform goes quiet
  usleep(2000);
  platform->Receive();
  // Measured from here because only the wait after the last status counts towards the 5 s.
  const int start = clock.now;
  EXPECT_FALSE(platform->DisengageMotion());
  EXPECT_EQ(platform->GetMotionState(), 10);  // no reply for 5 s: assumed failed
  EXPECT_GE(clock.now - start, 5000);
  EXPECT_LT(clock.now - start, 6000);
  EXPECT_EQ(warnings.Count("MotionE2M: can't get into STOPPED state (state=Fail [10])"), 1);
  // Even after giving up, the command block is left asking for a stop.
  EXPECT_EQ(platform->GetCommand().controlCommand, QMotionPlatformE2M::CMD_STOP);
}

TEST_F(E2MTest, ParkRecoversThenParks) {
  Make("  enable_motion=1\n");
  platform->SetAllowedToMove(true);
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  Follow();
  // The peer's own state must match the status sent by hand, or its answers would not start from
  // Fail.
  state = 10;
  peer.Send(Status(10, 0));
  usleep(2000);
  platform->Receive();
  EXPECT_TRUE(platform->Park());
  EXPECT_EQ(platform->GetMotionState(), 12);
  EXPECT_EQ(platform->GetCommand().doorsOpen, 1);
  EXPECT_EQ(warnings.Total(), 0) << warnings.All();
}

// The dump appends "--- Dump ---" and the command block's field lines to
// data/dump/motiondump.txt, the "a=" line running on into "angleA=" as laid out.
TEST_F(E2MTest, DumpAppendsTheCommandBlock) {
  Make();
  const std::string text = DumpTwice(platform.get());
  EXPECT_EQ(text.rfind("--- Dump ---\ncontrolCommand=", 0), 0u) << text;
  // The search starts at 1 to pass over the header at position 0, so a hit is the second dump's.
  EXPECT_NE(text.find("--- Dump ---", 1), std::string::npos) << "the second dump is appended";
  EXPECT_EQ(text.find("\nangleA="), std::string::npos) << "no line break after the a= values";
  EXPECT_NE(text.find("angleA="), std::string::npos);
  EXPECT_NE(text.find("\npvaPX/VX/AX="), std::string::npos) << text;
}
