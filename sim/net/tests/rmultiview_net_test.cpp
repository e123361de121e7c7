// The multiview link and the auto-join control link on loopback: a master
// and a slave in one process, and a plain ENet peer that decodes the state
// by its byte counts.
#include "sim/net/rmultiview.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "naxo/core/qinfo.h"
#include "naxo/net/qnmessage.h"
#include "naxo/net/tests/qntransport.h"
#include "sim/net/rautojoin.h"
#include "support/netrace.h"
#include "testsupport/tempdir.h"

namespace {

using nettest::RawPeer;

bool RunUntil(const std::function<void()>& pump, const std::function<bool()>& done,
              int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

std::string Ini(int port, bool slave, const std::string& extra = "") {
  return "multiview\n{\n  slave=" + std::string(slave ? "1" : "0") + "\n  port=" + std::to_string(port) +
         "\n  master=127.0.0.1\n" + extra + "}\nrace\n{\n  car=tovik_r1\n  track=flat\n  laps=3\n"
         "  expected_cars=2\n}\n";
}

float F32(const std::vector<std::uint8_t>& b, size_t at) {
  float f;
  std::memcpy(&f, &b[at], 4);
  return f;
}
std::int32_t I32(const std::vector<std::uint8_t>& b, size_t at) {
  std::int32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}

RMultiviewState TwoCars() {
  RMultiviewState s;
  s.time = 1234;
  s.from[0] = 1;
  s.from[1] = 2;
  s.from[2] = 3;
  s.timeOfDay = 43200;
  s.focus = 1;
  for (int i = 0; i < 2; i++) {
    RMultiviewCar c;
    c.id = 500 + i;
    c.pos[0] = 10.25f * static_cast<float>(i + 1);
    c.heading[0] = 0;
    c.heading[1] = -1.5707964f;
    c.heading[2] = 1.5707964f;
    c.heading[3] = 0.3f;
    c.flags = 5;
    s.cars.push_back(c);
  }
  s.flash = 0.5f;
  s.fade = 0.25f;
  return s;
}

}  // namespace

// The state as a peer decoding by byte counts sees it: 68 fixed bytes, 97 per
// four-wheeled car, 8 closing bytes; headings 0, -pi/2, +pi/2 as 127, 0, 255.
TEST(MultiviewLink, StateBytesAsAPlainPeerDecodesThem) {
  TempDir dir;
  const int port = qntest::FreeUdpPort();
  TempDir::WriteFile("tovik.ini", Ini(port, false));
  QInfo ini("tovik.ini");
  RMultiview master;
  ASSERT_TRUE(master.Create(&ini));
  RawPeer peer;
  auto pump = [&] { master.HandleServer(&ini, false, nullptr, nullptr); };
  ASSERT_TRUE(peer.Connect(port, pump));
  ASSERT_TRUE(peer.Run(10000, pump, [&] { return master.GetSlaveCount() == 1; }));
  master.SendState(TwoCars());
  ASSERT_TRUE(peer.Run(10000, pump, [&] { return !peer.OfType(kMvState).empty(); }));
  const auto b = peer.OfType(kMvState)[0];  // without the 4-byte time header
  ASSERT_EQ(b.size() + 4, 68u + 2 * 97 + 8);
  EXPECT_EQ(I32(b, 1), 1234);
  EXPECT_FLOAT_EQ(F32(b, 5), 1);
  EXPECT_EQ(I32(b, 58), 43200);
  EXPECT_EQ(b[62], 2);  // cars
  EXPECT_EQ(b[63], 1);  // focus
  const size_t car1 = 64 + 97;
  EXPECT_EQ(I32(b, car1), 501);
  EXPECT_FLOAT_EQ(F32(b, car1 + 4), 20.5f);
  const size_t headings = car1 + 4 + 40 + 16;
  EXPECT_EQ(b[headings + 0], 127);
  EXPECT_EQ(b[headings + 1], 0);
  EXPECT_EQ(b[headings + 2], 255);
  EXPECT_EQ(b[headings + 3], static_cast<std::uint8_t>((0.3f + 1.5707964f) / 3.14159265f * 255));
  EXPECT_EQ(b[headings + 4 + 16], 5);  // flags
  EXPECT_FLOAT_EQ(F32(b, b.size() - 8), 0.5f);
  EXPECT_FLOAT_EQ(F32(b, b.size() - 4), 0.25f);

  // A NaN eye sends nothing that frame.
  RMultiviewState bad = TwoCars();
  bad.from[0] = std::nanf("");
  master.SendState(bad);
  peer.Run(200, pump, [] { return false; });
  EXPECT_EQ(peer.OfType(kMvState).size(), 1u);
}

// Master and slave: settings three times then START for a slave joining a
// loaded race; ready reports, the ready wait time-out and disconnects.
TEST(MultiviewLink, AJoiningSlaveGetsSettingsThriceThenStartAndReportsReady) {
  TempDir dir;
  std::filesystem::create_directories("data/cars/tovik_r1");
  std::filesystem::create_directories("data/tracks/flat");
  const int port = qntest::FreeUdpPort();
  TempDir::WriteFile("master.ini", Ini(port, false, "  ready_timeout=400\n"));
  TempDir::WriteFile("slave.ini", "multiview\n{\n  slave=1\n  port=" + std::to_string(port) +
                                      "\n  master=127.0.0.1\n}\nrace\n{\n  car=other\n}\n");
  QInfo mIni("master.ini"), sIni("slave.ini");
  mIni.SetString("race.car", "tovik_r1");
  RMultiview master, slave;
  ASSERT_TRUE(master.Create(&mIni));
  ASSERT_TRUE(slave.Create(&sIni));
  EXPECT_TRUE(slave.HasClient());
  EXPECT_FALSE(slave.HasServer());
  slave.Connect(&sIni);
  master.ClearReadyClients();
  std::vector<int> types;
  int settingsTaken = 0;
  auto pump = [&] {
    master.HandleServer(&mIni, true, nullptr, nullptr);
    while (QNMessage* m = slave.Receive()) {
      m->Rewind(true);
      const int t = static_cast<unsigned char>(m->GetChar());
      types.push_back(t);
      if (t == kMvRaceSettings && RMultiviewSetRaceSettings(m, &sIni, "data/cars", "data/tracks"))
        settingsTaken++;
    }
  };
  ASSERT_TRUE(RunUntil(pump, [&] { return types.size() >= 4; }));
  EXPECT_EQ(types, (std::vector<int>{kMvRaceSettings, kMvRaceSettings, kMvRaceSettings, kMvStart}));
  EXPECT_EQ(settingsTaken, 3);
  EXPECT_STREQ(QInfo("slave.ini").GetStringStatic("race.car", ""), "tovik_r1");
  EXPECT_EQ(QInfo("slave.ini").GetInt("race.laps", 0), 3);

  // Two ready reports leave one entry. The ready time-out runs from the
  // clear, so the settings exchange above, however slow, cannot use it up.
  master.ClearReadyClients();
  EXPECT_FALSE(master.AllClientsReady());
  slave.SendReady();
  slave.SendReady();
  ASSERT_TRUE(RunUntil(pump, [&] { return master.GetReadyCount() == 1; }));
  pump();
  EXPECT_EQ(master.GetReadyCount(), 1);
  EXPECT_TRUE(master.AllClientsReady());

  // A slave that never reports holds the race for the ready time-out, and only for that: the
  // wait is timed from before the clear, so that a busy machine can only lengthen it.
  const auto cleared = std::chrono::steady_clock::now();
  master.ClearReadyClients();
  ASSERT_TRUE(RunUntil([] {}, [&] { return master.AllClientsReady(); }));
  const auto held = std::chrono::steady_clock::now() - cleared;
  EXPECT_GE(held, std::chrono::milliseconds(400));
  EXPECT_LT(held, std::chrono::milliseconds(3000));

  // A slave's ready entry goes with its connection.
  slave.SendReady();
  ASSERT_TRUE(RunUntil(pump, [&] { return master.GetReadyCount() == 1; }));
  slave.Destroy();
  ASSERT_TRUE(RunUntil(pump, [&] { return master.GetReadyCount() == 0; }));

  // Slave side of the ready rule: the scene's car count.
  EXPECT_FALSE(slave.AllClientsReady(2, 3));
  EXPECT_TRUE(slave.AllClientsReady(3, 3));
}

// Only configured slave addresses are kept: a peer from 127.0.0.2 is dropped
// and its messages do nothing.
TEST(MultiviewLink, APeerNotConfiguredAsSlaveIsDropped) {
  TempDir dir;
  const int port = qntest::FreeUdpPort();
  TempDir::WriteFile("tovik.ini", Ini(port, false, "  slaves=127.0.0.2\n"));
  QInfo ini("tovik.ini");
  RMultiview master;
  ASSERT_TRUE(master.Create(&ini));
  RawPeer peer;
  auto pump = [&] { master.HandleServer(&ini, true, nullptr, nullptr); };
  peer.Connect(port, pump, 2000);  // the master may drop it before it counts as connected
  peer.Send(nettest::Bytes().u8(kMvReady));
  peer.Run(500, pump, [] { return false; });
  EXPECT_EQ(master.GetSlaveCount(), 0);
  EXPECT_EQ(master.GetReadyCount(), 0);
  EXPECT_TRUE(peer.OfType(kMvRaceSettings).empty());
  EXPECT_TRUE(peer.OfType(kMvStart).empty());
}

// A master that cannot open its port says so instead of going on; a second
// Create on a link changes nothing.
TEST(MultiviewLink, CreateFailsOnABusyPortAndIsNotRepeated) {
  TempDir dir;
  const int port = qntest::FreeUdpPort();
  TempDir::WriteFile("tovik.ini", Ini(port, false));
  QInfo ini("tovik.ini");
  RMultiview a, b;
  ASSERT_TRUE(a.Create(&ini));
  EXPECT_TRUE(a.Create(&ini));
  EXPECT_TRUE(a.HasServer());
  EXPECT_FALSE(b.Create(&ini));
  EXPECT_FALSE(b.HasServer());
  RAutoJoin aj(&ini);
  ini.SetString("autojoin.port", std::to_string(port).c_str());
  EXPECT_FALSE(aj.Create());
  EXPECT_FALSE(aj.HasServer());
}

// Auto-join: a slave connecting to a master with a loaded race gets SET_RACE
// five times then START, writes the settings; BREAK ends; svmaster rules.
TEST(AutoJoinLink, ASlaveGetsSetRaceFiveTimesThenStartAndBreak) {
  TempDir dir;
  std::filesystem::create_directories("data/cars/tovik_r1");
  std::filesystem::create_directories("data/tracks/flat");
  const int port = qntest::FreeUdpPort();
  const std::string common = "autojoin\n{\n  port=" + std::to_string(port) + "\n  slave=";
  TempDir::WriteFile("master.ini", common + "0\n}\nrace\n{\n  car=tovik_r1\n  track=flat\n  laps=7\n}\n");
  TempDir::WriteFile("slave.ini", common + "1\n}\nmultiplayer\n{\n  server=127.0.0.1\n}\n");
  QInfo mIni("master.ini"), sIni("slave.ini");
  RAutoJoin master(&mIni), slave(&sIni);
  ASSERT_TRUE(master.Create());
  ASSERT_TRUE(slave.Create());
  EXPECT_TRUE(slave.IsSlave());
  slave.Connect();
  std::vector<std::string> cmds;
  auto pump = [&] {
    master.HandleServer(true);
    char text[32];
    while (slave.HandleInput(text, sizeof text)) cmds.emplace_back(text);
  };
  ASSERT_TRUE(RunUntil(pump, [&] { return cmds.size() >= 6; }));
  EXPECT_EQ(cmds, (std::vector<std::string>{"SET_RACE", "SET_RACE", "SET_RACE", "SET_RACE", "SET_RACE",
                                            "START"}));
  EXPECT_EQ(QInfo("slave.ini").GetInt("race.laps", 0), 7);
  master.SendBreak();
  ASSERT_TRUE(RunUntil(pump, [&] { return cmds.size() == 7; }));
  EXPECT_EQ(cmds.back(), "BREAK");

  // svmaster: same host keeps the link, a race keeps it, a master refuses.
  slave.SwitchHost("127.0.0.1", false);
  EXPECT_TRUE(slave.IsClientConnected());
  slave.SwitchHost("127.0.0.3", true);
  EXPECT_TRUE(slave.IsClientConnected());
  master.SwitchHost("127.0.0.3", false);
  EXPECT_STREQ(mIni.GetStringStatic("multiplayer.server", ""), "");
  slave.SwitchHost("127.0.0.3", false);
  EXPECT_FALSE(slave.IsClientConnected());
  EXPECT_STREQ(sIni.GetStringStatic("multiplayer.server", ""), "127.0.0.3");
}
