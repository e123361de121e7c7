#include "platform/os/ossocket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

TEST(OsSocket, DatagramRoundTripOnLoopback) {
  const int receiver = osSocketOpen(kOsSocketDatagram);
  const int sender = osSocketOpen(kOsSocketDatagram);
  ASSERT_GE(receiver, 0);
  ASSERT_GE(sender, 0);
  ASSERT_EQ(osSocketBind(receiver, Loopback(0)), 0);
  sockaddr_in bound{};
  ASSERT_EQ(osSocketGetName(receiver, &bound), 0);
  ASSERT_NE(bound.sin_port, 0);

  ASSERT_EQ(osSocketSetNonBlocking(receiver, true), 0);
  char buffer[64];
  EXPECT_EQ(osSocketRecvFrom(receiver, buffer, sizeof buffer, nullptr), -1);
  EXPECT_TRUE(osSocketLastError() == EAGAIN || osSocketLastError() == EWOULDBLOCK);
  EXPECT_EQ(osSocketWaitReadable(receiver, 0), 0);

  ASSERT_EQ(osSocketSendTo(sender, "hello", 5, bound), 5);
  ASSERT_EQ(osSocketWaitReadable(receiver, 2000), 1);
  sockaddr_in from{};
  ASSERT_EQ(osSocketRecvFrom(receiver, buffer, sizeof buffer, &from), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  sockaddr_in senderName{};
  ASSERT_EQ(osSocketGetName(sender, &senderName), 0);
  EXPECT_EQ(from.sin_port, senderName.sin_port);
  EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));

  EXPECT_EQ(osSocketSetReuseAddr(sender, true), 0);
  EXPECT_EQ(osSocketSetBroadcast(sender, true), 0);
  osSocketClose(receiver);
  osSocketClose(sender);
  EXPECT_EQ(osSocketSetBroadcast(receiver, true), -1) << "closed";
  EXPECT_EQ(osSocketLastError(), EBADF);
}

TEST(OsSocket, ConnectToAClosedPortIsRefused) {
  // Bind a port, then free it: nobody listens there.
  const int probe = osSocketOpen(kOsSocketStream);
  ASSERT_EQ(osSocketBind(probe, Loopback(0)), 0);
  sockaddr_in address{};
  ASSERT_EQ(osSocketGetName(probe, &address), 0);
  osSocketClose(probe);
  const int client = osSocketOpen(kOsSocketStream);
  EXPECT_EQ(osSocketConnect(client, address), -1);
  EXPECT_EQ(osSocketLastError(), ECONNREFUSED);
  osSocketClose(client);
}

TEST(OsSocket, ParseDottedText) {
  struct Case {
    const char* text;
    bool ok;
    const char* dotted;
  };
  const Case cases[] = {{"192.168.0.7", true, "192.168.0.7"},
                        {"255.255.255.255", true, "255.255.255.255"},
                        {"0.0.0.0", true, "0.0.0.0"},
                        {"localhost", false, ""},
                        {"1.2.3.4.5", false, ""},
                        {"300.1.1.1", false, ""},
                        {"", false, ""}};
  for (const Case& c : cases) {
    uint32_t ip = 0x01020304;
    EXPECT_EQ(osParseIPv4(c.text, &ip), c.ok) << c.text;
    if (c.ok) {
      in_addr a{};
      a.s_addr = ip;
      EXPECT_STREQ(inet_ntoa(a), c.dotted);
    }
  }
  uint32_t ip = 0;
  EXPECT_FALSE(osParseIPv4(nullptr, &ip));
}

TEST(OsSocket, ResolveNames) {
  uint32_t ip = 0;
  char canonical[256];
  ASSERT_TRUE(osResolveIPv4("localhost", &ip, canonical, sizeof canonical));
  EXPECT_EQ(ip, htonl(INADDR_LOOPBACK));
  EXPECT_STRNE(canonical, "");
  char tiny[4];
  ASSERT_TRUE(osResolveIPv4("localhost", &ip, tiny, sizeof tiny));
  EXPECT_EQ(strlen(tiny), 3u) << "the official name is cut to the room given";

  ip = 0x05060708;
  EXPECT_FALSE(osResolveIPv4("no-such-host.invalid", &ip, nullptr, 0));
  EXPECT_EQ(ip, 0x05060708u) << "a failed lookup leaves the address";
  EXPECT_NE(osSocketLastError(), 0);
  EXPECT_STRNE(osSocketErrorText(osSocketLastError()), "");
  EXPECT_FALSE(osResolveIPv4("", &ip, nullptr, 0));
}

TEST(OsSocket, HostNameAndLocalAddress) {
  char name[256];
  ASSERT_TRUE(osGetHostName(name, sizeof name));
  EXPECT_STRNE(name, "");

  const uint32_t local = osLocalIPv4();
  // Either an interface that is up and not loopback has that address, or
  // there is none and the answer is 127.0.0.1.
  ifaddrs* list = nullptr;
  ASSERT_EQ(getifaddrs(&list), 0);
  bool anyCandidate = false, matches = false;
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    anyCandidate = true;
    matches =
        matches || reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == local;
  }
  freeifaddrs(list);
  if (anyCandidate) {
    EXPECT_TRUE(matches);
    EXPECT_NE(local, htonl(INADDR_LOOPBACK));
  } else {
    EXPECT_EQ(local, htonl(INADDR_LOOPBACK));
  }
}

}  // namespace
