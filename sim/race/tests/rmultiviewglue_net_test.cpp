// A multiview slave waiting in the menus, against a master in the same process on loopback:
// the master's settings are taken, its script lines run as lines from the network (a line that
// writes files is refused), and its START begins the race.
#include "sim/race/rmultiviewglue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "naxo/core/qinfo.h"
#include "naxo/net/tests/qntransport.h"
#include "sim/net/rmultiview.h"
#include "testsupport/tempdir.h"

namespace {

TEST(MultiviewSlaveMenu, TakesSettingsRunsScriptsAsNetworkLinesAndStartsOnStart) {
  TempDir dir;
  std::filesystem::create_directories("data/cars/tovik_r1");
  std::filesystem::create_directories("data/tracks/flat");
  const int port = qntest::FreeUdpPort();
  const std::string link = "multiview\n{\n  port=" + std::to_string(port) + "\n  master=127.0.0.1\n";
  TempDir::WriteFile("master.ini", link + "}\nrace\n{\n  car=tovik_r1\n  track=flat\n  laps=6\n}\n");
  TempDir::WriteFile("tovik.ini", link + "  slave=1\n  connect_retry=100\n}\nrace\n{\n  car=x\n}\n");
  QInfo masterIni("master.ini");
  QInfo slaveIni("tovik.ini");
  RMultiview master, slave;
  ASSERT_TRUE(master.Create(&masterIni));
  ASSERT_TRUE(slave.Create(&slaveIni));
  tvLinkRetry retry;
  // Menu passes until done() or a pass with an outcome, for a time a busy machine cannot use up.
  auto runUntil = [&](const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int result = TV_LINK_NONE;
    while (std::chrono::steady_clock::now() < end && !done()) {
      master.HandleServer(&masterIni, false, nullptr, nullptr);
      result = tvMultiviewMenuPass(&slave, &slaveIni, &retry);
      if (result != TV_LINK_NONE) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return result;
  };
  runUntil([&] { return slave.IsClientConnected() && master.GetSlaveCount() == 1; });
  ASSERT_TRUE(slave.IsClientConnected());

  master.SendScript("ini other.ini a.b 1");
  master.SendRaceSettings(&masterIni);
  // The settings come after the script line: once they are in, both were taken.
  EXPECT_EQ(runUntil([] { return QInfo("tovik.ini").GetInt("race.laps", 0) == 6; }), TV_LINK_NONE);
  EXPECT_FALSE(std::filesystem::exists("other.ini"));  // writes a file: not from the network
  EXPECT_STREQ(QInfo("tovik.ini").GetStringStatic("race.car", ""), "tovik_r1");
  EXPECT_EQ(QInfo("tovik.ini").GetInt("race.laps", 0), 6);

  master.SendStart();
  EXPECT_EQ(runUntil([] { return false; }), TV_LINK_RACE);
}

}  // namespace
