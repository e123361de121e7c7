// Three simulators race on loopback, each a process of its own (the headless harness): a
// server machine and two clients. Ids are handed out in connection order, every car appears
// in every scene, each car is shown on the other machines close to where its owner put it at
// the same server time, a chat line is printed once on every other machine, the server's
// "trigger lights" starts the race everywhere at once, and the cars of clients that leave go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>

#include "platform/os/osprocess.h"
#include "support/netrace.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;

struct Report : nettest::HarnessReport {
  // car id -> (server time, x, z) as the owner put it and as this machine showed it.
  std::map<int, std::vector<std::array<double, 3>>> truth, seen;
  std::vector<std::string> cars;
  int lights = -1;

  explicit Report(const std::string& path) {
    Read(path, [&](const std::string& word, std::istringstream& s, const std::string& line) {
      if (word == "truth" || word == "seen") {
        int t = 0, id = 0;
        double x = 0, z = 0;
        s >> t >> id >> x >> z;
        (word == "truth" ? truth : seen)[id].push_back({static_cast<double>(t), x, z});
      } else if (word == "car") {
        cars.push_back(line);
      } else if (word == "lights") {
        s >> lights;
      }
    });
  }
};

// The owner's position of the car at server time t, between its two nearest records.
bool TruthAt(const std::vector<std::array<double, 3>>& trace, double t, double* x, double* z) {
  auto after = std::lower_bound(trace.begin(), trace.end(), t,
                                [](const std::array<double, 3>& r, double v) { return r[0] < v; });
  if (after == trace.begin() || after == trace.end()) return false;
  const auto& b = *after;
  const auto& a = *(after - 1);
  const double f = b[0] > a[0] ? (t - a[0]) / (b[0] - a[0]) : 0;
  *x = a[1] + (b[1] - a[1]) * f;
  *z = a[2] + (b[2] - a[2]) * f;
  return true;
}

class ThreeSimulators : public ::testing::Test {
 protected:
  // A working folder of its own for each simulator, with the race data and its main ini.
  void Prepare(const std::string& name, const std::string& multiplayer, const std::string& race,
               const std::string& harness) {
    const fs::path root = fs::current_path();
    fs::create_directories(name);
    fs::current_path(name);
    nettest::WriteRaceFolder(3);
    fs::create_directories("data/dump");  // the console's log
    TempDir::WriteFile("tovik.ini", "multiplayer\n{\n  enable=1\n  port=" + std::to_string(port) +
                                        "\n  timeout_connect=5000\n  time_per_update=100\n" +
                                        multiplayer + "}\nrace\n{\n  track=flat\n  car=tovik_r1\n" +
                                        "  startscene_time=1000\n" + race +
                                        "}\nconsole\n{\n  maxline=5000\n  logfile=console.log\n}\nlimits\n{\n  max_sim_time_per_frame=100\n}\n"
                                        "harness\n{\n" +
                                        harness + "}\n");
    fs::current_path(root);
  }
  static int Start(const std::string& name) { return nettest::StartIn(name, NET_HARNESS); }
  static int Wait(int pid) { return nettest::WaitExit(pid); }

  TempDir dir;
  int port = nettest::FreeUdpPort();
};

TEST_F(ThreeSimulators, RaceTogetherOnLoopback) {
  Prepare("server", "  server=localhost\n  expected_clients=2\n",
          "  driver=Ann\n  cid=c1\n  expected_cars=3\n",
          "  run_ms=11000\n  command_at=6000\n  command=trigger lights\n");
  // "127.1" is the loopback address in a form that does not make a server.
  Prepare("bob", "  server=127.1\n", "  driver=Bob\n  cid=c2\n  expected_cars=3\n",
          "  run_ms=8000\n  chat_at=4000\n  chat=hello from Bob\n");
  Prepare("cy", "  server=127.1\n", "  driver=Cy\n  cid=c3\n  expected_cars=3\n",
          "  run_ms=8000\n");
  // Ids go in connection order: each machine starts once the one before it is in.
  const int server = Start("server");
  EXPECT_TRUE(nettest::Logged("server", server, "Client 71 connects"));
  const int bob = Start("bob");
  EXPECT_TRUE(nettest::Logged("server", server, "Client 72 connects"));
  const int cy = Start("cy");
  EXPECT_EQ(Wait(bob), 0);
  EXPECT_EQ(Wait(cy), 0);
  EXPECT_EQ(Wait(server), 0);
  const Report a("server/report.txt"), b("bob/report.txt"), c("cy/report.txt");

  // Ids in connection order: the server machine's own client first.
  EXPECT_TRUE(a.Has("client 71 batch 500")) << a.text.substr(0, 200);
  EXPECT_TRUE(b.Has("client 72 batch 510"));
  EXPECT_TRUE(c.Has("client 73 batch 520"));

  // Every car in every scene; the clients' cars left with them.
  for (const Report* r : {&b, &c}) {
    EXPECT_EQ(r->Count("This is a NETWORK car"), 2);
    EXPECT_EQ(r->Count("This is a local player car"), 1);
  }
  EXPECT_EQ(a.Count("This is a NETWORK car"), 2);
  EXPECT_EQ(a.cars, std::vector<std::string>{"car 500 owner 71 network 0"});
  EXPECT_EQ(a.Count("Client 72 disconnects."), 1);
  EXPECT_EQ(a.Count("Client 73 disconnects."), 1);

  // Each car on the other machines, against where its owner put it at the same server time,
  // once the clocks have settled (3 s after the car first shows there): at 10 m/s the median
  // error stays below 1 m and 95 in a hundred below 2.5 m (a quarter of a second of travel: a
  // frame of a busy machine plus the loopback trip and the clock estimate).
  const std::map<int, const Report*> owners = {{500, &a}, {510, &b}, {520, &c}};
  for (const Report* observer : {&a, &b, &c}) {
    for (const auto& [id, samples] : observer->seen) {
      const auto& trace = owners.at(id)->truth.at(id);
      std::vector<double> errors;
      const double settled = std::max(samples.front()[0], trace.front()[0]) + 3000;
      for (const auto& s : samples) {
        double x = 0, z = 0;
        if (s[0] < settled || !TruthAt(trace, s[0], &x, &z)) continue;
        errors.push_back(std::hypot(s[1] - x, s[2] - z));
      }
      ASSERT_GT(errors.size(), 100u) << "car " << id;
      std::sort(errors.begin(), errors.end());
      EXPECT_LT(errors[errors.size() / 2], 1.0) << "car " << id;
      EXPECT_LT(errors[errors.size() * 95 / 100], 2.5) << "car " << id;
    }
  }

  // One line of chat, printed once on each of the other machines.
  EXPECT_EQ(a.Count("Bob says: hello from Bob"), 1);
  EXPECT_EQ(c.Count("Bob says: hello from Bob"), 1);
  EXPECT_EQ(b.Count("says:"), 0);

  // The server's command started the lights everywhere at once by the server's clock, which
  // the clients' clock offsets tell (within a busy frame).
  ASSERT_GT(a.lights, 0);
  for (const Report* r : {&b, &c}) {
    ASSERT_GT(r->lights, 0);
    EXPECT_GE(r->lights, a.lights - 5);
    EXPECT_LE(r->lights, a.lights + 100);
  }
}

// A client killed outright: the server notices when the connection times out and takes its
// car off the grid; a server killed outright ends the clients' race with the line of a dropped
// server.
TEST_F(ThreeSimulators, KilledMachinesAreNoticed) {
  Prepare("server", "  server=localhost\n  expected_clients=2\n", "  driver=Ann\n",
          "  run_ms=25000\n");
  Prepare("bob", "  server=127.1\n", "  driver=Bob\n", "  run_ms=60000\n");
  const int server = Start("server");
  EXPECT_TRUE(nettest::Logged("server", server, "Client 71 connects"));
  const int bob = Start("bob");
  // Killed once its car is in the server's race.
  EXPECT_TRUE(nettest::Logged("server", server, "This is a NETWORK car"));
  ASSERT_GT(bob, 0);
  kill(bob, SIGKILL);
  Wait(bob);
  EXPECT_EQ(Wait(server), 0);
  const Report a("server/report.txt");
  EXPECT_EQ(a.Count("This is a NETWORK car"), 1);
  EXPECT_EQ(a.Count("Client 72 disconnects."), 1);
  EXPECT_EQ(a.cars, std::vector<std::string>{"car 500 owner 71 network 0"});

  Prepare("server2", "  server=localhost\n  expected_clients=2\n", "  driver=Ann\n",
          "  run_ms=60000\n");
  Prepare("cy", "  server=127.1\n", "  driver=Cy\n", "  run_ms=60000\n");
  const int server2 = Start("server2");
  EXPECT_TRUE(nettest::Logged("server2", server2, "Client 71 connects"));
  const int cy = Start("cy");
  EXPECT_TRUE(nettest::Logged("cy", cy, "Connected (objectIDbatch"));
  ASSERT_GT(server2, 0);
  kill(server2, SIGKILL);
  Wait(server2);
  EXPECT_EQ(Wait(cy), 2);
  const Report c("cy/report.txt");
  EXPECT_EQ(c.Count("Server dropped connection."), 1);
  EXPECT_TRUE(c.Has("exit 2"));
}

}  // namespace
