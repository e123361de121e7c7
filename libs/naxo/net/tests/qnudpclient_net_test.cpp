/*
 * Opens a listening UDP socket and a QNUDPClient on loopback, sends datagrams one at a time and
 * reads each back before the next. The fixture clears errno before a test and shuts the network
 * layer down after it.
 */
#include "naxo/net/qnudpclient.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "naxo/net/qnet.h"
#include "naxo/net/qnsocket.h"
#include "qntransport.h"
#include "testsupport/warningcapture.h"

namespace {

class QNUDPClientTest : public testing::Test {
 protected:
  void SetUp() override { errno = 0; }
  void TearDown() override { qnShutdown(); }
};

// Polls until a datagram arrives, sleeping 1 ms after each empty read; after 1000 tries it gives
// up with an empty string, so a lost datagram shows as a failed comparison and not as a hang.
std::string ReadOne(QNSocket& socket) {
  char buffer[256];
  for (int tries = 0; tries < 1000; tries++) {
    const int n = socket.Read(buffer, sizeof buffer);
    if (n > 0) return std::string(buffer, static_cast<size_t>(n));
    usleep(1000);
  }
  return "";
}

TEST_F(QNUDPClientTest, SendsDatagramsToItsHostFromAnUnboundNonBlockingSocket) {
  WarningCapture capture;
  const int port = qntest::FreeUdpPort();
  QNSocket listener;
  ASSERT_TRUE(listener.Open(port, QNSocket::kTypeUDP));
  listener.SetNonBlocking(true);

  QNUDPClient client("127.0.0.1", port);
  ASSERT_TRUE(client.IsOpen());
  EXPECT_EQ(client.GetSocket()->GetFlags() & QNSocket::kFlagNoBind, QNSocket::kFlagNoBind);
  EXPECT_STREQ(client.GetDestination().ToString(), "127.0.0.1");
  EXPECT_EQ(client.GetDestination().GetPort(), port);

  EXPECT_TRUE(client.SendString("status ok"));
  EXPECT_EQ(ReadOne(listener), "status ok") << "no terminating NUL";
  // The payload has a zero byte in the middle, so both sides pass the length 3 explicitly.
  EXPECT_TRUE(client.Send("\x01\x00\x02", 3));
  EXPECT_EQ(ReadOne(listener), std::string("\x01\x00\x02", 3));

  // A new host on the same port; a name that does not resolve keeps the last.
  client.SetHost("localhost");
  EXPECT_STREQ(client.GetDestination().ToString(), "127.0.0.1");
  EXPECT_TRUE(client.SendString("again"));
  EXPECT_EQ(ReadOne(listener), "again");
  EXPECT_EQ(capture.Total(), 0) << capture.All();
}

}  // namespace
