/*
 * Checks QNSocket against plain C sockets on the same machine: opening and binding, UDP reads and
 * writes, broadcast, address reuse, TCP and multicast. The fixture sends warnings to
 * KeepWarning(), which stores them in one shared list, and many tests compare their number and
 * exact text. A test therefore clears the list before a step whose warnings it counts anew. Ports
 * are mostly chosen by the system and read back, so that tests do not collide on a fixed one.
 */
#include "naxo/net/qnsocket.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/net/qnet.h"

namespace {

// Shared at file level because the handler is a plain function that gets nothing but the text.
// SetUp() empties it for each test.
std::vector<std::string> warnings;

void KeepWarning(const char* text) {
  std::string line = text;
  // Drops the line ends, so that the tests can compare the bare text.
  while (!line.empty() && line.back() == '\n')
    line.pop_back();
  warnings.push_back(line);
}

// A plain socket of the C library on 127.0.0.1, to check QNSocket against.
struct PlainSocket {
  // With port 0 the system picks a free one, and getsockname() reads it back into port. The socket
  // is ready to receive as soon as it is built.
  explicit PlainSocket(int kind = SOCK_DGRAM, uint16_t bindPort = 0) {
    fd = socket(AF_INET, kind, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(bindPort);
    bound = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
  }
  ~PlainSocket() { close(fd); }
  // One datagram within timeoutMs, or "" (timeout).
  std::string Receive(int timeoutMs = 2000, sockaddr_in* from = nullptr) const {
    pollfd p{fd, POLLIN, 0};
    // Waits for data first, so a missing datagram ends the call after timeoutMs instead of
    // blocking the test.
    if (poll(&p, 1, timeoutMs) != 1) return "";
    // Larger than any UDP datagram, so nothing is cut here.
    char buffer[65536];
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const ssize_t n =
        recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &length);
    if (from) *from = sender;
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
  }
  // Sends from the bound socket, so the receiver sees port as the sender's port.
  void SendTo(int toPort, const std::string& data) const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(toPort));
    sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  int fd = -1;
  int port = 0;
  bool bound = false;
};

class QNSocketTest : public testing::Test {
 protected:
  void SetUp() override {
    warnings.clear();
    // Keeps the handler that was there, and TearDown() puts it back before the network layer
    // stops.
    previous = qwarn_set_handler(KeepWarning);
  }
  void TearDown() override {
    qwarn_set_handler(previous);
    qnShutdown();
  }
  QDbgHandler previous = nullptr;
};

// Asks the system instead of GetLocal(), so it can serve to check GetLocal() too. It is needed
// wherever a socket is opened with port 0.
int BoundPort(const QNSocket& socket) {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  getsockname(socket.GetHandle(), reinterpret_cast<sockaddr*>(&a), &length);
  return ntohs(a.sin_port);
}

TEST_F(QNSocketTest, NewSocketIsUnopened) {
  QNSocket socket;
  EXPECT_FALSE(socket.IsOpen());
  // 0 is also a valid descriptor number, so IsOpen() and not the handle tells whether there is a
  // socket.
  EXPECT_EQ(socket.GetHandle(), 0);
  EXPECT_EQ(socket.GetFlags(), 0);
  EXPECT_EQ(socket.GetPort(), 0);
  EXPECT_STREQ(socket.GetLocal().ToString(), "0.0.0.0");
  EXPECT_STREQ(socket.GetRemote().ToString(), "0.0.0.0");
  EXPECT_TRUE(qnIsStarted()) << "a socket starts the network layer";
}

TEST_F(QNSocketTest, DatagramToTheDefaultDestinationReachesAPlainListener) {
  PlainSocket listener;
  ASSERT_TRUE(listener.bound);
  // On the heap, so that the test can destroy it midway and look at the descriptor afterwards.
  auto* socket = new QNSocket();
  ASSERT_TRUE(socket->Open(listener.port, QNSocket::kTypeUDP, 0, "127.0.0.1"));
  EXPECT_EQ(socket->SetNonBlocking(true), 0);
  EXPECT_STREQ(socket->GetRemote().ToString(), "127.0.0.1");
  EXPECT_EQ(socket->GetRemote().GetPort(), listener.port);

  EXPECT_EQ(socket->Write("remote log line", 15, &socket->GetRemote()), 15);
  EXPECT_EQ(listener.Receive(), "remote log line");
  // Without a destination nothing is sent, not even to the default one.
  EXPECT_EQ(socket->Write("no destination", 14, nullptr), -1);
  // A short wait is enough to show that nothing was sent; the wait for an expected datagram is
  // 2000 ms.
  EXPECT_EQ(listener.Receive(50), "");
  ASSERT_EQ(warnings.size(), 1u);
  // The number in brackets is the error code of the failed call.
  EXPECT_EQ(warnings[0],
            "[QN] QNSocket:Write(); failed (<no_addr>) (" + std::to_string(EDESTADDRREQ) + ")");
  warnings.clear();

  QNAddress to;
  // Address and port are given in host byte order, unlike the fields of a sockaddr_in.
  to.Set(AF_INET, INADDR_LOOPBACK, listener.port);
  EXPECT_EQ(socket->Write("explicit", 8, &to), 8);
  sockaddr_in from{};
  EXPECT_EQ(listener.Receive(2000, &from), "explicit");
  EXPECT_NE(from.sin_port, htons(static_cast<uint16_t>(listener.port)))
      << "with a host the socket is not bound to the port";
  EXPECT_EQ(socket->Write("x", -1, &to), 0) << "a negative length sends nothing";
  EXPECT_EQ(listener.Receive(50), "");
  EXPECT_TRUE(warnings.empty());
  // Read before the delete, since the object cannot be asked afterwards. fcntl() returns -1 for a
  // descriptor that is no longer open.
  const int fd = socket->GetHandle();
  delete socket;
  EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "destruction closes the socket";
}

TEST_F(QNSocketTest, BoundSocketReadsWholeDatagramsAndReportsTheSender) {
  QNSocket socket;
  ASSERT_TRUE(socket.Open(0, QNSocket::kTypeUDP));
  ASSERT_EQ(socket.SetNonBlocking(true), 0);
  const int port = BoundPort(socket);
  ASSERT_NE(port, 0);
  char buffer[10000];
  // An empty non-blocking socket gives 0 and no warning, which sets it apart from the -1 of a real
  // failure.
  EXPECT_EQ(socket.Read(buffer, sizeof buffer), 0) << "nothing waits: would block";
  EXPECT_TRUE(warnings.empty());

  PlainSocket sender;
  // Exactly kMaxRead bytes still count as whole; the limit is inclusive.
  sender.SendTo(port, std::string(QNSocket::kMaxRead, 'a'));
  // Used before the reads below as well: a non-blocking read could otherwise run before the
  // datagram is there and return 0.
  pollfd p{socket.GetHandle(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  QNAddress from;
  EXPECT_EQ(socket.Read(buffer, sizeof buffer, &from), QNSocket::kMaxRead);
  EXPECT_STREQ(from.ToString(), "127.0.0.1");
  EXPECT_EQ(from.GetPort(), sender.port);
  EXPECT_TRUE(warnings.empty());

  // Longer than a read takes, or than the buffer: half a message is dropped, with a warning,
  // and the next datagram reads as it is.
  const struct {
    std::string datagram;
    // The room passed to Read(). The smaller of this and 4096 is the limit: 6000 bytes fail
    // against 4096, and the 5 of "small" fail against 3.
    int size;
    const char* warning;
  } cut[] = {{std::string(6000, 'a'), sizeof buffer,
              "QNSocket:Read(); a datagram longer than 4096 bytes was dropped"},
             {"small", 3, "QNSocket:Read(); a datagram longer than 3 bytes was dropped"}};
  for (const auto& c : cut) {
    warnings.clear();
    sender.SendTo(port, c.datagram);
    // Sent right behind the long one, to show that the rest of a dropped datagram does not turn up
    // in the next read.
    sender.SendTo(port, "next");
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    EXPECT_EQ(socket.Read(buffer, c.size), -1) << c.size;
    ASSERT_EQ(warnings.size(), 1u) << c.size;
    // Searches within the line, as the warning has a prefix and an error code around this text.
    EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    EXPECT_EQ(socket.Read(buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "next");
  }

  // No room, negative room and no buffer are errors, not a read of nothing, so they return -1 and
  // not 0.
  EXPECT_EQ(socket.Read(buffer, 0), -1);
  EXPECT_EQ(socket.Read(buffer, -5), -1);
  EXPECT_EQ(socket.Read(nullptr, 10), -1);
}

TEST_F(QNSocketTest, GetLocalReportsTheBoundAddressAndPort) {
  QNSocket socket;
  // kFlagNoBind leaves the binding to the Bind() call below, which can then name the loopback
  // address instead of 0.0.0.0.
  ASSERT_TRUE(socket.Open(0, QNSocket::kTypeUDP, QNSocket::kFlagNoBind));
  QNAddress loopback;
  loopback.Set(AF_INET, INADDR_LOOPBACK, 0);
  ASSERT_EQ(socket.Bind(&loopback), 0);
  EXPECT_STREQ(socket.GetLocal().ToString(), "127.0.0.1");
  // Port 0 was asked for, so a match means that GetLocal() holds the port the system really gave.
  EXPECT_EQ(socket.GetLocal().GetPort(), BoundPort(socket));
  EXPECT_NE(socket.GetLocal().GetPort(), 0);
}

TEST_F(QNSocketTest, BroadcastFlagSendsToTheBroadcastAddressOnItsOwnPort) {
  PlainSocket listener;
  QNSocket socket;
  ASSERT_TRUE(socket.Open(0, QNSocket::kTypeUDP, QNSocket::kFlagBroadcast | QNSocket::kFlagNoBind));
  EXPECT_TRUE(socket.GetFlags() & QNSocket::kFlagBroadcast);
  QNAddress to;
  to.Set(AF_INET, INADDR_LOOPBACK, listener.port);
  socket.Write("hello", 5, &to);  // may fail where no interface broadcasts
  EXPECT_STREQ(socket.GetLocal().ToString(), "255.255.255.255");
  EXPECT_EQ(socket.GetLocal().GetPort(), 0);
  EXPECT_EQ(listener.Receive(100), "") << "the destination given is ignored";

  // Clearing the flag makes the same Write() use its destination again, and the listener gets the
  // text.
  EXPECT_EQ(socket.SetBroadcast(false), 0);
  EXPECT_FALSE(socket.GetFlags() & QNSocket::kFlagBroadcast);
  EXPECT_EQ(socket.Write("hello", 5, &to), 5);
  EXPECT_EQ(listener.Receive(), "hello");
}

TEST_F(QNSocketTest, OpenFailuresLeaveTheSocketUnopened) {
  QNSocket socket;
  // An unknown type is refused with a single warning.
  EXPECT_FALSE(socket.Open(1000, 7));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "[QN] QNSocket:Open(); unknown type 7 (0)");
  EXPECT_FALSE(socket.IsOpen());

  PlainSocket taken;  // 127.0.0.1:port, so binding 0.0.0.0:port fails
  warnings.clear();
  EXPECT_FALSE(socket.Open(taken.port, QNSocket::kTypeUDP));
  EXPECT_FALSE(socket.IsOpen());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "[QN] QNSocket:Bind(); can't bind to address 0.0.0.0 (" +
                             std::to_string(EADDRINUSE) + ")");

  warnings.clear();
  // These four calls on an unopened socket return -1, but just two of them warn; setting address
  // reuse and binding fail silently.
  EXPECT_EQ(socket.SetNonBlocking(true), -1);
  EXPECT_EQ(socket.SetBroadcast(true), -1);
  EXPECT_EQ(socket.SetReuseAddr(true), -1);
  EXPECT_EQ(socket.Bind(&socket.GetLocal()), -1);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "[QN] QNSocket:SetNonBlocking(); can't set (9)");
  EXPECT_EQ(warnings[1], "[QN] QNSocket:SetBroad(); socket is not yet open (9)");

  warnings.clear();
  EXPECT_EQ(socket.Write("x", 1, nullptr), -1) << "never written to descriptor 0";
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "[QN] QNSocket:Write(); failed (<no_addr>) (9)");
}

// The count includes the "." and ".." entries and the descriptor of the listing itself. That
// surplus is the same in each call, so two counts can be compared, but one alone says little.
int OpenDescriptors() {
  int n = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir))
      ++n;
    closedir(dir);
  }
  return n;
}

TEST_F(QNSocketTest, ReopeningClosesTheOldSocketAndCloseEndsIt) {
  QNSocket socket;
  ASSERT_TRUE(socket.Open(0, QNSocket::kTypeUDP));
  // Taken with one socket open, so a reopening that closes the old one leaves the number as it is.
  const int before = OpenDescriptors();
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(socket.Open(0, QNSocket::kTypeUDP));
  EXPECT_EQ(OpenDescriptors(), before) << "no descriptor leaks on reopening";
  // This socket adds one descriptor. The failed Open() below has already closed the old socket and
  // keeps no new one, so the count comes out even: one more, one less.
  PlainSocket taken;
  EXPECT_FALSE(socket.Open(taken.port, QNSocket::kTypeUDP));
  EXPECT_EQ(OpenDescriptors(), before) << "a failed open keeps no descriptor";
  ASSERT_TRUE(socket.Open(0, QNSocket::kTypeUDP));
  const int fd = socket.GetHandle();
  socket.Close();
  EXPECT_FALSE(socket.IsOpen());
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  // Closing a second time must do no harm.
  socket.Close();
}

TEST_F(QNSocketTest, WriteFailureNamesTheDestination) {
  QNSocket socket;
  ASSERT_TRUE(socket.Open(0, QNSocket::kTypeUDP, QNSocket::kFlagNoBind));
  QNAddress to;
  // Nothing has to listen there, as the datagram is refused before it leaves.
  to.Set(AF_INET, INADDR_LOOPBACK, 9);
  // An IPv4 datagram carries at most 65507 bytes of data.
  const std::string tooLong(70000, 'x');  // more than one datagram holds
  EXPECT_LT(socket.Write(tooLong.data(), static_cast<int>(tooLong.size()), &to), 0);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "[QN] QNSocket:Write(); failed (127.0.0.1) (" + std::to_string(EMSGSIZE) + ")");
}

TEST_F(QNSocketTest, ReuseAddressLetsTwoSocketsShareAPort) {
  QNSocket a, b;
  // Both sockets ask for reuse; the first gets its port from the system and the second is opened
  // on that same port.
  ASSERT_TRUE(a.Open(0, QNSocket::kTypeUDP, QNSocket::kFlagReuseAddr));
  const int port = BoundPort(a);
  EXPECT_TRUE(b.Open(port, QNSocket::kTypeUDP, QNSocket::kFlagReuseAddr));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(QNSocketTest, TcpClientConnectsAndSends) {
  PlainSocket server(SOCK_STREAM);
  // The system completes a connection for a listening socket before accept() is called, so one
  // thread can play both ends.
  ASSERT_EQ(listen(server.fd, 1), 0);
  QNSocket client;
  ASSERT_TRUE(client.Open(server.port, QNSocket::kTypeTCP, 0, "localhost"));
  const int accepted = accept(server.fd, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  // A connected stream needs no destination, so null is fine here, while the UDP socket above
  // fails with it.
  EXPECT_EQ(client.Write("stream", 6, nullptr), 6);
  // Zeroed and larger than the text, so the 6 received bytes end in a terminator for the
  // comparison.
  char buffer[16] = {};
  EXPECT_EQ(recv(accepted, buffer, sizeof buffer, 0), 6);
  EXPECT_STREQ(buffer, "stream");
  send(accepted, "back", 4, 0);
  // The socket was left blocking, so this waits until the reply is there.
  EXPECT_EQ(client.Read(buffer, sizeof buffer), 4);
  close(accepted);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(QNSocketTest, TcpClientFailures) {
  int closedPort = 0;
  {
    // Binds to find a free port and closes again at the end of the block. Nothing listens on it
    // then, and connecting is refused.
    PlainSocket probe(SOCK_STREAM);
    closedPort = probe.port;
  }
  QNSocket client;
  EXPECT_FALSE(client.Open(closedPort, QNSocket::kTypeTCP, 0, "127.0.0.1"));
  EXPECT_FALSE(client.IsOpen());
  // Names under .invalid are reserved and do not resolve, so this fails in the name lookup and not
  // in the connection.
  EXPECT_FALSE(client.Open(80, QNSocket::kTypeTCP, 0, "no-such-host.invalid"));
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "QSocket::Open(); can't connect to '127.0.0.1'");
  EXPECT_EQ(warnings[1], "QClientSocket::Open(); host 'no-such-host.invalid' unknown");
}

}  // namespace

namespace {

TEST_F(QNSocketTest, MulticastGroupsNeedAnOpenSocketAndAGroupAddress) {
  QNSocket socket;
  // Joining before Open() fails, and so does setting the loop back; the same loop call succeeds at
  // the end, once the socket is open.
  EXPECT_FALSE(socket.JoinMulticastGroup("239.1.2.3")) << "not open";
  EXPECT_EQ(socket.SetMulticastLoop(true), -1);
  ASSERT_TRUE(socket.Open(0, QNSocket::kTypeUDP));
  EXPECT_FALSE(socket.JoinMulticastGroup("not-an-address"));
  EXPECT_FALSE(socket.JoinMulticastGroup(nullptr));
  EXPECT_FALSE(socket.JoinMulticastGroup("10.0.0.1")) << "not a group";
  EXPECT_EQ(socket.SetMulticastLoop(true), 0);
}

TEST_F(QNSocketTest, JoinedGroupHearsItsOwnDatagramWithLoopBack) {
  QNSocket socket;
  ASSERT_TRUE(socket.Open(0, QNSocket::kTypeUDP));
  ASSERT_EQ(socket.SetNonBlocking(true), 0);
  ASSERT_TRUE(socket.JoinMulticastGroup("239.7.7.7"));
  ASSERT_EQ(socket.SetMulticastLoop(true), 0);
  QNAddress group;
  ASSERT_TRUE(group.GetByName("239.7.7.7"));
  // The group address has no port of its own. Using the socket's own port is what brings the
  // datagram back to it.
  group.SetPort(BoundPort(socket));
  if (socket.Write("grp", 3, &group) != 3) GTEST_SKIP() << "no multicast route on this machine";
  char buffer[16];
  int n = 0;
  // Up to 1000 tries with a pause of 1 ms, about a second in all. A read error ends the loop as
  // well, and the check below then fails.
  for (int tries = 0; tries < 1000 && n == 0; tries++) {
    n = socket.Read(buffer, sizeof buffer);
    if (n == 0) usleep(1000);
  }
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::string(buffer, 3), "grp");
}

}  // namespace
