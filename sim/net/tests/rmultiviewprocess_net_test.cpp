// Multi-screen set-ups on loopback, each simulator a process of its own (the headless
// harness). A multiview master drives a slave frame by frame: the slave takes the master's
// race settings and cars, shows every car where the master had it at the same time, follows a
// stalled master frame with at most 50 steps, and ends its race on the master's BREAK. An
// auto-join slave waits for its master's start, joins after its delay, its car appears on the
// master and the master's BREAK ends its race.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "naxo/core/qinfo.h"
#include "platform/os/osprocess.h"
#include "support/netrace.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;

struct Report : nettest::HarnessReport {
  // (time, car id) -> position; the master may send several frames of one time (the car moves
  // between them while the clock stands), the slave shows one of them.
  std::multimap<std::pair<int, int>, std::array<double, 3>> sent;
  std::map<std::pair<int, int>, std::array<double, 3>> poses;
  // time, step count, clock and states taken at every frame that took a state.
  std::vector<std::array<int, 4>> applied;
  std::vector<int> pauses;

  explicit Report(const std::string& path) {
    Read(path, [&](const std::string& word, std::istringstream& s, const std::string&) {
      if (word == "sent" || word == "pose") {
        int t = 0, id = 0;
        double x = 0, y = 0, z = 0;
        s >> t >> id >> x >> y >> z;
        if (word == "sent")
          sent.insert({{t, id}, {x, y, z}});
        else
          poses[{t, id}] = {x, y, z};
      } else if (word == "applied") {
        std::array<int, 4> a{};
        std::string w;
        s >> a[0] >> w >> a[1] >> w >> a[2] >> w >> a[3];
        applied.push_back(a);
      } else if (word == "pause") {
        int t = 0;
        s >> t;
        pauses.push_back(t);
      }
    });
  }
};

class MultiScreen : public ::testing::Test {
 protected:
  void Prepare(const std::string& name, const std::string& sections) {
    const fs::path root = fs::current_path();
    fs::create_directories(name);
    fs::current_path(name);
    nettest::WriteRaceFolder(3);
    fs::create_directories("data/dump");
    TempDir::WriteFile("tovik.ini",
                       "console\n{\n  maxline=5000\n  logfile=console.log\n}\n"
                       "limits\n{\n  max_sim_time_per_frame=1000\n}\n" +
                           sections);
    fs::current_path(root);
  }
  static int Start(const std::string& name) { return nettest::StartIn(name, NET_HARNESS); }
  static int Wait(int pid) { return nettest::WaitExit(pid); }
  std::string Race(const std::string& extra) const {
    return "race\n{\n  track=flat\n  car=tovik_r1\n  startscene_time=1000\n" + extra + "}\n";
  }

  TempDir dir;
  int racePort = nettest::FreeUdpPort();
  int linkPort = nettest::FreeUdpPort();
};

TEST_F(MultiScreen, AMasterDrivesASlaveFrameByFrame) {
  const std::string mv = "multiview\n{\n  port=" + std::to_string(linkPort);
  Prepare("master", "multiplayer\n{\n  enable=1\n  server=localhost\n  timeout_connect=5000\n  port=" +
                        std::to_string(racePort) + "\n}\n" + Race("  driver=Ann\n  laps=7\n") +
                        mv + "\n  slaves=127.0.0.1\n}\n"
                        "harness\n{\n  mode=mv_master\n  run_ms=9000\n  pause_at=5000\n"
                        "  break_at=7000\n}\n");
  Prepare("slave", Race("  laps=0\n") + mv + "\n  slave=1\n  master=127.0.0.1\n  connect_retry=200\n}\n"
                   "harness\n{\n  mode=mv_slave\n  run_ms=20000\n}\n");
  const int master = Start("master");
  const int slave = Start("slave");
  EXPECT_EQ(Wait(slave), 2);  // ended by the master's BREAK
  EXPECT_EQ(Wait(master), 0);
  const Report a("master/report.txt"), b("slave/report.txt");

  // The master's settings were taken and written, its car loaded on the slave.
  QInfo slaveIni("slave/tovik.ini");
  EXPECT_EQ(slaveIni.GetInt("race.laps", 0), 7);
  // States that come before the car ask for it again; it is loaded once.
  EXPECT_GE(b.Count("MV update for non-existing car; requesting all cars"), 1);
  EXPECT_GE(b.Count("New car 'tovik_r1' at gridpos 0"), 1);
  EXPECT_EQ(b.Count("This is a NETWORK car"), 1);

  // Every state shown: the car where the master had it at that time, to float precision.
  ASSERT_GT(b.applied.size(), 100u) << b.text.substr(0, 400);
  int compared = 0;
  for (const auto& [key, p] : b.poses) {
    const auto [first, last] = a.sent.equal_range(key);
    ASSERT_NE(first, last) << "time " << key.first;
    bool same = false;
    for (auto it = first; it != last; ++it)
      same = same || (std::abs(p[0] - it->second[0]) < 1e-3 && std::abs(p[1] - it->second[1]) < 1e-3 &&
                      std::abs(p[2] - it->second[2]) < 1e-3);
    EXPECT_TRUE(same) << "time " << key.first << ": " << p[0] << " " << p[1] << " " << p[2];
    compared++;
  }
  EXPECT_GT(compared, 100);

  // The slave's clock is the master's; the steps follow it, at most 50 for one state (a
  // frame may take several).
  bool jumped = false;
  for (size_t i = 1; i < b.applied.size(); i++) {
    const auto& prev = b.applied[i - 1];
    const auto& cur = b.applied[i];
    EXPECT_EQ(cur[2], cur[0]);
    ASSERT_GT(cur[0], prev[0]);
    const int dt = cur[0] - prev[0], steps = cur[1] - prev[1], states = cur[3] - prev[3];
    EXPECT_LE(steps, std::min(dt, 50 * states)) << "state at " << cur[0];
    if (states == 1) {
      EXPECT_EQ(steps, std::min(dt, 50)) << "state at " << cur[0];
    }
    if (states == 1 && dt >= 200 && steps == 50) jumped = true;
  }
  ASSERT_EQ(a.pauses.size(), 1u);
  EXPECT_TRUE(jumped) << "the master's stalled frame did not reach the slave";
}

TEST_F(MultiScreen, AnAutoJoinSlaveJoinsAfterItsDelayAndLeavesOnBreak) {
  const std::string aj = "autojoin\n{\n  port=" + std::to_string(linkPort);
  Prepare("master", "multiplayer\n{\n  enable=1\n  server=localhost\n  timeout_connect=5000\n  expected_clients=1\n  port=" +
                        std::to_string(racePort) + "\n}\n" +
                        Race("  driver=Ann\n  laps=4\n  expected_cars=2\n") + aj +
                        "\n  slaves=127.0.0.1\n}\n"
                        "harness\n{\n  mode=race\n  run_ms=12000\n  break_at=9000\n}\n");
  // "127.1" is the loopback address in a form that does not make a race server.
  Prepare("seat", "multiplayer\n{\n  enable=1\n  server=127.1\n  timeout_connect=5000\n  port=" +
                      std::to_string(racePort) + "\n}\n" + Race("  driver=Bob\n  laps=0\n") + aj +
                      "\n  slave=1\n  delay=1500\n}\n"
                      "harness\n{\n  mode=aj_slave\n  run_ms=20000\n}\n");
  const int master = Start("master");
  const int seat = Start("seat");
  EXPECT_EQ(Wait(seat), 2);  // ended by the master's BREAK
  EXPECT_EQ(Wait(master), 0);
  const Report a("master/report.txt"), b("seat/report.txt");

  // SET_RACE five times, then START; the join waits for the delay.
  EXPECT_TRUE(b.Has("setrace 5")) << b.text.substr(0, 400);
  std::istringstream s(b.text.substr(b.text.find("start ")));
  std::string w;
  int start = 0, joined = 0;
  s >> w >> start >> w >> joined;
  EXPECT_GE(joined - start, 1500);
  QInfo seatIni("seat/tovik.ini");
  EXPECT_EQ(seatIni.GetInt("race.laps", 0), 4);
  EXPECT_EQ(seatIni.GetInt("multiplayer.allow_remote", 1), 0);

  // The seat's car raced on the master; BREAK ended the seat's race.
  EXPECT_EQ(a.Count("This is a NETWORK car"), 1);
  EXPECT_TRUE(b.Has("exit 2"));
}

}  // namespace
