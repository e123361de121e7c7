// The "motionfcs" and "motione2m" controllers; the first against a scripted FCS platform on loopback: its life cycle, the
// cues of the first local car (built up at the start, brought down by safety, a car out of the
// race or a race not running) and the engine creating it from the controls file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "naxo/core/qinfo.h"
#include "naxo/device/qmotione2m.h"
#include "naxo/device/qmotionfcs.h"
#include "naxo/device/tests/motionpeer.h"
#include "sim/controls/rcontrolhost.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/controls/rmotioncar.h"
#include "sim/controls/rmotione2mcontroller.h"
#include "sim/controls/rmotionfcscontroller.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

using FCS = QMotionPlatformFCS;

// Stands in for the race: what the controller asks for is answered from public fields that a test
// sets between calls, and what it tells the host is recorded. Force feedback requests are only
// counted, so ffTotal stays at what the test put there.
struct MotionHost : RControlHost {
  int simTime = 0;
  bool hasCar = true;
  RMotionCar car;
  int32_t engineSafety = 0;
  float ffTotal = 0;
  int ffUpdates = 0;
  int GetSimTimeMs() const override { return simTime; }
  void Print(const char*) override {}
  bool GetMotionCar(RMotionCar* out) const override {
    if (hasCar) *out = car;
    return hasCar;
  }
  void UpdateForceFeedback() override { ffUpdates++; }
  float GetForceFeedbackTotal() const override { return ffTotal; }
  int32_t GetEngineSafety() const override { return engineSafety; }
  void SetSafetyPicture(bool on) override { safetyPictures.push_back(on); }
  std::vector<bool> safetyPictures;
};

// A protocol-4 status datagram (header, then reply word, state, interlock, emergency, two ints,
// six ints whose last two are the channel and safety status, wheel floats).
Bytes Status4(int state, int channel) {
  // The body starts at byte 24, after the header. The state is its second word (24 + 4 = 28) and
  // the channel status its eleventh (24 + 40 = 64); everything else stays zero.
  Bytes b(24 + 60, 0);
  b[1] = 1;
  Put32(b, 28, static_cast<uint32_t>(state), true);
  Put32(b, 64, static_cast<uint32_t>(channel), true);
  return b;
}

// A bare header without a body. Byte 9 is the same one the life cycle test reads to tell a connect
// (9) from a disconnect.
Bytes Ack() {
  Bytes b(24, 0);
  b[1] = 1, b[9] = 3;
  Put32(b, 20, 1, true);
  return b;
}

class MotionFCSTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.open);
    // Three different values, so that a swapped axis or a lost sign shows in the cues.
    host.car.acceleration[0] = 2, host.car.acceleration[1] = 9.8f, host.car.acceleration[2] = 5;
    host.car.raceRunning = true;
    host.ffTotal = 1.5f;
  }
  // The extra lines go just before the closing brace, so a test can add settings to the same
  // section. The port is the one the peer was given, which is why the file is written at run time.
  void Make(const std::string& extra = "") {
    TempDir::WriteFile("controls.ini", "motionfcs\n{\n  enable=1\n  enable_motion=1\n  enable_wheel=1\n"
                                       "  host=127.0.0.1\n  mz_factor=1\n  max_torque=10\n  port=" +
                                           std::to_string(peer.Port()) + "\n" + extra + "}\n");
    QInfo ini("controls.ini");
    controller = std::make_unique<RMotionFCSController>(&host);
    controller->GetPlatform()->SetClock(&clock);
    controller->Load(&ini, "motionfcs");
    ASSERT_TRUE(controller->GetPlatform()->IsEnabled());
    // The reply port is asked for after Load, once the platform is known to be enabled; the peer
    // needs it to address its answers.
    peer.ReplyTo(controller->GetPlatform()->GetReplyPort());
  }
  // The cues of the next command packet: a x, y, z and the force input.
  std::vector<float> SentCues() {
    // Draining empties the socket, so each call sees just the packets sent since the previous one
    // and decodes the last of them. An empty result means that nothing came or that the last
    // packet was not a 120-byte command.
    std::vector<Bytes> got = peer.Drain();
    if (got.empty() || got.back().size() != 24 + 96) return {};
    const Bytes& p = got.back();
    auto f = [&](int at) {
      // The float travels as a 32-bit word: Get32 puts the bytes in order and memcpy then
      // reinterprets the bits without converting the number.
      const int32_t v = Get32(p, static_cast<size_t>(at), true);
      float x;
      std::memcpy(&x, &v, 4);
      return x;
    };
    return {f(28), f(32), f(36), f(24 + 80)};
  }
  TempDir dir;
  MotionPeer peer;
  ScriptClock clock;
  MotionHost host;
  // Declared last and so destroyed first, while the host and the clock it was given pointers to
  // still exist.
  std::unique_ptr<RMotionFCSController> controller;
};

}  // namespace

TEST_F(MotionFCSTest, CuesAreRemappedAndBroughtDownWhenUnsafe) {
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  Make("  buildup_time=5000\n");
  EXPECT_EQ(controller->GetBuildupTime(), 5000);
  EXPECT_EQ(controller->GetOptions(), unsigned{RMotionFCSController::USE_EMPIRICAL_ROT_ACC});
  struct Case {
    const char* name;
    int time;
    int raceFlags;
    bool running;
    int32_t safety;
    float intensity;
  };
  // With a build-up of 5000 ms, 1000 ms gives 1000 / 5000 = 0.2 and 6000 ms is held at 1. The
  // later rows keep 6000, so their zero can come only from the flag, the stopped race or the
  // safety bit. The second row goes back in time and expects 0.2 after 1.0, so intensity has to
  // follow the clock and not accumulate.
  const Case cases[] = {
      {"built up", 6000, 0, true, 0, 1.0f},    {"building up", 1000, 0, true, 0, 0.2f},
      {"disqualified", 6000, 1, true, 0, 0.0f}, {"car problem", 6000, 2, true, 0, 0.0f},
      {"not racing", 6000, 0, false, 0, 0.0f},  {"device safety", 6000, 0, true, 0x40, 0.0f},
  };
  for (const Case& c : cases) {
    host.simTime = c.time;
    host.car.raceFlags = c.raceFlags;
    host.car.raceRunning = c.running;
    host.engineSafety = c.safety;
    controller->Output();
    EXPECT_FLOAT_EQ(controller->GetIntensity(), c.intensity) << c.name;
    const std::vector<float> cues = SentCues();
    // Fatal, because the lines below index all four values.
    ASSERT_EQ(cues.size(), 4u) << c.name;
    // platform x = car z, y = -car x, z = -car y; the vertical is kept at gravity when zeroed
    EXPECT_NEAR(cues[0], 5 * c.intensity, 1e-5) << c.name;
    EXPECT_NEAR(cues[1], -2 * c.intensity, 1e-5) << c.name;
    // The vertical is not scaled with the rest: at 0.2 the cues are 1, -0.4 and 0.3 for the force,
    // yet z is still the car's own -9.8. Only at zero does it become -9.807, and the tolerance is
    // tight enough to tell the two apart.
    EXPECT_NEAR(cues[2], c.intensity == 0 ? -9.807f : -9.8f, 1e-4) << c.name;
    EXPECT_NEAR(cues[3], 1.5f * c.intensity, 1e-5) << c.name;
  }
  // One request per Output, also in the cases where the intensity was zero.
  EXPECT_EQ(host.ffUpdates, 6);

  // Without a car nothing is sent at all, unlike the unsafe cases above, which still send a packet
  // with the cues brought down.
  host.hasCar = false;
  controller->Output();
  EXPECT_EQ(controller->GetIntensity(), 0.0f);
  EXPECT_TRUE(SentCues().empty());
}

TEST_F(MotionFCSTest, LifeCycleAgainstTheScriptedPlatform) {
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  Make();
  // The script's own picture of the platform, changed by the commands it receives and sent back in
  // each status.
  int state = 11, channel = 0;
  bool connected = false;
  // The platform is played inside the controller's sleeps: whenever a wait sleeps on the scripted
  // clock, the packets sent so far are answered. That lets blocking calls such as Connect and
  // Engage finish in one thread without real delays.
  clock.onSleep = [&] {
    for (const Bytes& p : peer.Drain()) {
      // A packet of header size has no command to read; only a connect is acknowledged.
      if (p.size() == 24) {  // connect or disconnect header
        connected = p[9] == 9;
        if (connected) peer.Send(Ack());
        continue;
      }
      switch (Get32(p, 24, true)) {
        case FCS::CMD_RELEASE_HOLD: state = 0; break;
        case FCS::CMD_ENGAGE: state = 7; break;
        case FCS::CMD_ENDOFTRAINING: state = 11; break;
        default: break;
      }
      // The channel request is echoed as the channel status, except that 10 is reported as 4.
      const int cmd = Get32(p, 24 + 76, true);
      channel = cmd == 10 ? 4 : cmd;
      peer.Send(Status4(state, channel));
    }
  };
  ASSERT_TRUE(controller->Connect());
  EXPECT_TRUE(connected);
  EXPECT_TRUE(controller->AfterConnect());
  EXPECT_EQ(controller->GetPlatform()->GetStatus().channelStatus, 1);  // initial mode: normal
  EXPECT_TRUE(controller->Engage());
  EXPECT_EQ(controller->GetPlatform()->GetMotionState(), FCS::ST_ENGAGED);
  EXPECT_EQ(controller->GetState(), RController::STATE_ENGAGED);

  host.simTime = 100;
  controller->Output();
  // This status is sent by hand, as the hook answers only during a sleep on the scripted clock.
  // The real pause of 2 ms gives the datagram time to cross the loopback before Poll looks for it.
  peer.Send(Status4(7, 1));
  usleep(2000);
  controller->Poll();
  EXPECT_EQ(controller->GetSafety(), 0);

  EXPECT_TRUE(controller->Disengage());
  EXPECT_EQ(controller->GetPlatform()->GetMotionState(), FCS::ST_HOLD);
  EXPECT_EQ(controller->GetPlatform()->GetStatus().channelStatus, 0);
  EXPECT_TRUE(controller->Disconnect());
  // Runs the hook once more by hand to collect the disconnect header, which clears the flag
  // checked next.
  clock.onSleep();
  EXPECT_FALSE(connected);
  EXPECT_EQ(warnings.Total(), 0) << warnings.All();
  EXPECT_TRUE(controller->Rest());
  EXPECT_EQ(controller->GetIntensity(), 0.0f);
}

TEST_F(MotionFCSTest, ThePlatformsProgressShowsTheSafetyPicture) {
  Make();
  // Kept in a variable of its own so that it can still be called after the controller is destroyed
  // below.
  QMotionPlatform::ProgressCallback progress = controller->GetPlatform()->GetProgressCallback();
  ASSERT_NE(progress, nullptr);
  progress(1);  // on its way to the safe position
  progress(0);
  EXPECT_EQ(host.safetyPictures, (std::vector<bool>{true, false}));
  // The callback can outlive the controller, so calling it now must neither touch the controller
  // nor reach the host.
  controller.reset();
  progress(1);
  EXPECT_EQ(host.safetyPictures.size(), 2u) << "a gone controller's host is not called";
}

TEST_F(MotionFCSTest, TheEngineMakesItFromTheControlsFile) {
  struct Host : RControlHost {
    std::string path;
    QInfo* ini = nullptr;
    QInfo* GetMainIni() const override { return ini; }
    // Returns the name unchanged, so files are looked up in the working directory. The text is
    // kept in a member because the returned pointer must stay valid after the call.
    const char* FindFile(const char* name, const char*) const override {
      const_cast<Host*>(this)->path = name;
      return path.c_str();
    }
    void Print(const char*) override {}
  } h;
  // Two steps as in the game: the main file names the controls file, and the engine opens that one
  // through the host.
  TempDir::WriteFile("main.ini", "ini\n{\n  controls=motion.ini\n}\n");
  // Both sections are disabled, yet the engine must still create the controllers, in the order of
  // the file.
  TempDir::WriteFile("motion.ini",
                     "controllers\n{\n  motionfcs0\n  {\n    enable=0\n  }\n  motione2m0\n  {\n    enable=0\n  }\n}\n");
  QInfo mainIni("main.ini");
  h.ini = &mainIni;
  RControllerEngine engine(&h);
  ASSERT_TRUE(engine.LoadControllers());
  ASSERT_NE(engine.GetController(0), nullptr);
  EXPECT_STREQ(engine.GetController(0)->GetTypeName(), "motionfcs");
  ASSERT_NE(engine.GetController(1), nullptr);
  EXPECT_STREQ(engine.GetController(1)->GetTypeName(), "motione2m");

  // A physics plug-in's cues reach the FCS controller: group k value j into row j, column k.
  auto* fcs = static_cast<RMotionFCSController*>(engine.GetController(0));
  EXPECT_FALSE(fcs->HasCueTable());
  // Each value equals its own index, so a transposed table cannot pass: cues[8] is group 1, value
  // 2, and must come out of GetCue(2, 1). Row 6 lies outside the table and reads as zero.
  float cues[18];
  for (int i = 0; i < 18; i++)
    cues[i] = static_cast<float>(i);
  engine.SetMotionCues(cues);
  ASSERT_TRUE(fcs->HasCueTable());
  for (int k = 0; k < 3; k++)
    for (int j = 0; j < 6; j++)
      EXPECT_EQ(fcs->GetCue(j, k), static_cast<float>(6 * k + j)) << j << "," << k;
  EXPECT_EQ(fcs->GetCue(6, 0), 0.0f);
}

TEST_F(MotionFCSTest, TheE2MControllerSendsTheCarAndStopsWhenDisqualified) {
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  TempDir::WriteFile("e2m.ini", "motione2m\n{\n  enable=1\n  enable_motion=1\n  host=127.0.0.1\n  port=" +
                                    std::to_string(peer.Port()) + "\n}\n");
  QInfo ini("e2m.ini");
  RMotionE2MController e2m(&host);
  e2m.GetPlatform()->SetClock(&clock);
  e2m.Load(&ini, "motione2m");
  ASSERT_TRUE(e2m.GetPlatform()->IsEnabled());
  // Nothing may move before the controller is engaged.
  EXPECT_FALSE(e2m.GetPlatform()->GetFlags() & QMotionPlatformE2M::ALLOWED_TO_MOVE);
  host.simTime = 10;
  e2m.Output();
  std::vector<Bytes> got = peer.Drain();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].size(), 264u);
  // The same remapping as for the FCS platform: car z, then -x, then -y, here in bytes 12 to 23 of
  // the packet.
  EXPECT_EQ(PythonDecode(Bytes(got[0].begin() + 12, got[0].begin() + 24), "<3f"), "12 5 -2 -9.8");
  host.car.raceFlags = 1;
  host.simTime = 30;
  clock.now += 20;  // past the send throttle
  e2m.Output();
  got = peer.Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(e2m.GetIntensity(), 0.0f);
  // Here the vertical drops to zero with the others, while the FCS controller keeps it at gravity.
  EXPECT_EQ(PythonDecode(Bytes(got[0].begin() + 12, got[0].begin() + 24), "<3f"), "12 0 0 0");
  EXPECT_EQ(Get32(got[0], 8, false), QMotionPlatformE2M::CMD_STOP + 1);  // not connected: the command stays
}
