// The remote copy of the messages, received by a real UDP socket on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "testsupport/tempdir.h"

namespace {

// Receives datagrams on a loopback port of its own. They wait in the socket's buffer until
// Receive() fetches them, so a test can log several messages first and read them afterwards
// without a second thread.
class UdpListener {
 public:
  UdpListener() {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    // The port stays 0, which lets the system pick a free one; getsockname() then tells which, and
    // the tests write that number into their settings.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      ADD_FAILURE() << "cannot bind the listener";
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~UdpListener() { close(fd); }

  // The next datagram, or "<none>" when nothing arrives within waitMs.
  std::string Receive(int waitMs = 2000) const {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return "<none>";
    // Larger than the biggest UDP payload, so recv() does not cut a datagram.
    char buffer[65536];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    return n < 0 ? "<error>" : std::string(buffer, static_cast<size_t>(n));
  }

  int fd = -1;
  int port = 0;
};

class RemoteLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log keeps its state between tests of the same process, so it is reset both before and
    // after each one. The stderr capture keeps the echoed messages out of the test output.
    qlog_reset_for_tests();
    testing::internal::CaptureStderr();
  }
  void TearDown() override {
    qlog_reset_for_tests();
    testing::internal::GetCapturedStderr();
  }
  void WriteOptions(const std::string& text) { TempDir::WriteFile("naxoopt.txt", text); }

  TempDir dir;
  UdpListener listener;
};

TEST_F(RemoteLogTest, OptionFileSendsEveryMessageToTheListener) {
  char options[128];
  // Writes the port in hexadecimal, so the test also covers that the option file accepts the 0x
  // form.
  snprintf(options, sizeof options, "verbose 1\nremotehost 127.0.0.1\nport 0x%x\n", listener.port);
  WriteOptions(options);
  qwarn("tyre %d burst", 2);
  qerr("no fuel");
  qmsg("plain");
  qdbg("debug\n");
  qlog("lap %d", 3);
  // The flag keeps this line from the listener, so the expected list goes from the lap message
  // straight to "last".
  qlog_write(QLOG_NOTE | QLOG_NO_REMOTE, "local only");
  qlog_write(QLOG_NOTE, "last");
  const std::vector<std::string> expected = {"INFO: --- application start ---\n",
                                             "WARN: tyre 2 burst\n",
                                             "ERR: no fuel\n",
                                             "plain",
                                             "debug\n",
                                             "INFO: lap 3\n",
                                             "NOTE: last\n"};
  for (const auto& datagram : expected)
    EXPECT_EQ(listener.Receive(), datagram);
  // Waits only briefly, because a passing test has to sit out the whole time.
  EXPECT_EQ(listener.Receive(100), "<none>");
}

TEST_F(RemoteLogTest, SenderWithoutSettingsStaysOffUntilClosed) {
  qwarn("not sent");
  WriteOptions("remotehost 127.0.0.1\nport " + std::to_string(listener.port) + "\n");
  qwarn("still not sent");  // the option file is read once per opening
  EXPECT_EQ(listener.Receive(100), "<none>");
  // Closing makes the next message read the option file again. The start line went out with the
  // first warning, so "sent" is the first datagram to arrive.
  qdbg_udp_close();
  qwarn("sent");
  EXPECT_EQ(listener.Receive(), "WARN: sent\n");
}

TEST_F(RemoteLogTest, OptionFileWithoutHostLeavesTheCopyOff) {
  // Here remotehost stands without a value; the port alone does not start the sender.
  WriteOptions("port " + std::to_string(listener.port) + "\nremotehost\n");
  qwarn("not sent");
  EXPECT_EQ(listener.Receive(100), "<none>");
}

TEST_F(RemoteLogTest, SetupOpensTheSenderFromTheIni) {
  TempDir::WriteFile("main.ini",
                     "dev\n{\n  udp_out=127.0.0.1:" + std::to_string(listener.port) + "\n}\n");
  {
    QInfo ini("main.ini");
    qdbg_setup(&ini);
  }
  // The flag suppresses only the echo on stderr; the start line still goes to the listener.
  qlog_mark_start(QLOG_NO_ECHO);
  qwarn("through setup");
  EXPECT_EQ(listener.Receive(), "INFO: --- application start ---\n");
  EXPECT_EQ(listener.Receive(), "WARN: through setup\n");
}

// A send that fails reports through the log; that report must not be sent
// again (it would fail and report again, without end).
TEST_F(RemoteLogTest, FailedSendIsReportedOnceAndNotResent) {
  WriteOptions("remotehost 255.255.255.255\nport 9\n");  // broadcast is refused
  // Writes the start line now and without sending it, so that the warning below is the first
  // message whose send is tried and fails.
  qlog_mark_start(QLOG_NO_REMOTE | QLOG_NO_ECHO);
  // Starts a fresh capture, so err holds nothing but the output caused by the warning.
  testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  qwarn("lost");
  const std::string err = testing::internal::GetCapturedStderr();
  // TearDown() ends a capture, so one has to be running again before the assertions.
  testing::internal::CaptureStderr();
  const std::string failure = "QNSocket:Write(); failed (255.255.255.255)";
  const size_t first = err.find(failure);
  // The echo comes before the report of the failed send.
  EXPECT_EQ(err.substr(0, 5), "lost\n");
  ASSERT_NE(first, std::string::npos) << err;
  // Searches from one character past the first match, so a second report would be found.
  EXPECT_EQ(err.find(failure, first + 1), std::string::npos) << err;
  EXPECT_NE(TempDir::ReadFile("QLOG.txt").find(failure), std::string::npos);
}

}  // namespace
