// Remote slave control against a UDP receiver on loopback standing in for the slaves'
// spawners: the exact datagrams, their order and pacing, and silence when auto-start is off.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "sim/console/rscript.h"
#include "sim/race/rmanager.h"
#include "support/racefixture.h"
#include "testsupport/tempdir.h"

namespace {

using Clock = std::chrono::steady_clock;

// A datagram socket on 127.0.0.1 with a port of the system's choice.
class Spawner {
 public:
  Spawner() {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    timeval t{0, 200000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  }
  ~Spawner() { close(fd); }
  // Every datagram that arrives until none comes for 200 ms.
  std::vector<std::string> Receive() const {
    std::vector<std::string> got;
    char buffer[512];
    for (;;) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n < 0) return got;
      got.emplace_back(buffer, static_cast<size_t>(n));
    }
  }
  int port = 0;

 private:
  int fd = -1;
};

std::unique_ptr<RManager> Manager(const IniKeys& keys) {
  WriteIni("tovik.ini", keys);
  auto m = std::make_unique<RManager>(0);
  EXPECT_TRUE(m->Create());
  return m;
}

}  // namespace

TEST(RemoteSlaves, EachListedSlaveGetsChdirAndRunFiftyMillisecondsApart) {
  TempDir dir;
  Spawner spawner;
  const std::string port = std::to_string(spawner.port);
  auto m = Manager({{"slaves.port", port},
                    {"slaves.slave1", "127.0.0.1"},
                    {"slaves.dir1", "/srv/tovik"},
                    {"slaves.cmd1", "tovik -f slave.ini"},
                    {"slaves.slave2", "localhost"},
                    {"slaves.slave4", "127.0.0.1"},
                    {"slaves.cmd4", "never"}});
  const auto start = Clock::now();
  m->StartSlaves();
  // Every command is followed by 50 ms of waiting: 100 ms per slave.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(195));
  const auto got = spawner.Receive();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], "chdir /srv/tovik");
  EXPECT_EQ(got[1], "run tovik -f slave.ini");
  EXPECT_EQ(got[2], "chdir c:\\sims\\tovik");
  EXPECT_EQ(got[3], "run ");  // four bytes: the blank stays
  // Without auto-start the kill commands are not sent.
  m->KillSlaves();
  EXPECT_TRUE(spawner.Receive().empty());
}

TEST(RemoteSlaves, WithAutoStartEverySlaveIsToldToEndBothPrograms) {
  TempDir dir;
  Spawner spawner;
  auto m = Manager({{"slaves.port", std::to_string(spawner.port)},
                    {"slaves.auto_start", "1"},
                    {"slaves.slave1", "127.0.0.1"},
                    {"slaves.slave2", "127.0.0.1"}});
  m->KillSlaves();
  const auto got = spawner.Receive();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], "kill tovik.exe");
  EXPECT_EQ(got[1], "kill dashboard.exe");
  EXPECT_EQ(got[2], "kill tovik.exe");
  EXPECT_EQ(got[3], "kill dashboard.exe");
}

TEST(RemoteSlaves, TheConsoleCommandStartsThemOnlyFromThisMachine) {
  TempDir dir;
  Spawner spawner;
  auto m = Manager({{"slaves.port", std::to_string(spawner.port)},
                    {"slaves.slave1", "127.0.0.1"},
                    {"slaves.cmd1", "tovik"}});
  RScript("start slaves", RSCRIPT_REMOTE);
  EXPECT_TRUE(spawner.Receive().empty());
  RScript("start slaves");
  EXPECT_EQ(spawner.Receive(), (std::vector<std::string>{"chdir c:\\sims\\tovik", "run tovik"}));
}
