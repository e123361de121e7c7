/*
 * Checks QNAddress through its public methods: byte order and text form, the octet arithmetic of
 * Renumber, copying, and name lookup. The fixture diverts warnings into a list for the length of
 * each test, so a case can demand an exact warning or none. Most checks are tables of dotted
 * addresses, turned into numbers by Ip and read back with ToString.
 */
#include "naxo/net/qnaddress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/net/qnet.h"

namespace {

// At namespace scope because the handler receives only the text. SetUp empties it, and table loops
// that count warnings empty it again for each row.
std::vector<std::string> warnings;

void KeepWarning(const char* text) {
  std::string line = text;
  // Trailing newlines are cut, so that expected texts can be written without them.
  while (!line.empty() && line.back() == '\n')
    line.pop_back();
  warnings.push_back(line);
}

class QNAddressTest : public testing::Test {
 protected:
  void SetUp() override {
    warnings.clear();
    previous = qwarn_set_handler(KeepWarning);
  }
  // Puts the earlier handler back, so that warnings raised after this test no longer land in the
  // list.
  void TearDown() override { qwarn_set_handler(previous); }
  QDbgHandler previous = nullptr;
};

unsigned Ip(const char* dotted) {
  return ntohl(inet_addr(dotted));
}

TEST_F(QNAddressTest, NewAddressIsEmpty) {
  QNAddress a;
  EXPECT_EQ(a.GetSockAddr().sin_family, AF_INET);
  EXPECT_EQ(a.GetIP(), 0u);
  EXPECT_EQ(a.GetPort(), 0);
  EXPECT_STREQ(a.GetName().cstr(), "");
  EXPECT_STREQ(a.ToString(), "0.0.0.0");
}

TEST_F(QNAddressTest, SetStoresNetworkOrderAndToStringLeavesThePortOut) {
  QNAddress a;
  a.Set(AF_INET, Ip("10.0.0.5"), 25000);
  EXPECT_EQ(a.GetSockAddr().sin_port, htons(25000));
  EXPECT_EQ(a.GetIP(), inet_addr("10.0.0.5"));
  EXPECT_STREQ(a.ToString(), "10.0.0.5");
  a.SetPort(80);
  EXPECT_EQ(a.GetPort(), 80);
  EXPECT_STREQ(a.ToString(), "10.0.0.5");
}

TEST_F(QNAddressTest, RenumberRewritesOneOctet) {
  struct Case {
    const char* from;
    unsigned groupSize, offset, byteIndex;
    const char* to;
    const char* warning;
  };
  const Case cases[] = {
      {"192.168.1.57", 10, 3, 3, "192.168.1.53", nullptr},
      {"192.168.1.57", 10, 0, 3, "192.168.1.50", nullptr},
      {"192.168.1.57", 1, 0, 3, "192.168.1.57", nullptr},
      {"192.168.47.9", 10, 2, 2, "192.168.42.9", nullptr},
      {"10.0.0.255", 10, 9, 3, "10.0.0.3", nullptr},  // 9 + 250, modulo 256
      {"10.0.0.7", 100, 300, 3, "10.0.0.44", nullptr},
      {"192.168.1.57", 0, 3, 3, "192.168.1.57", "QNAddress:Renumber(); groupSize=0; must be >=1"},
      {"192.168.1.57", 10, 3, 1, "192.168.1.57", "QNAddress:Renumber(); byteIndex must be 2 or 3"},
      {"192.168.1.57", 10, 3, 4, "192.168.1.57", "QNAddress:Renumber(); byteIndex must be 2 or 3"},
  };
  for (const Case& c : cases) {
    warnings.clear();
    QNAddress a;
    a.Set(AF_INET, Ip(c.from), 1234);
    a.Renumber(c.groupSize, c.offset, c.byteIndex);
    EXPECT_STREQ(a.ToString(), c.to) << c.from << " " << c.groupSize << "/" << c.offset;
    EXPECT_EQ(a.GetPort(), 1234);
    if (c.warning) {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0], c.warning);
    } else {
      EXPECT_TRUE(warnings.empty());
    }
  }
}

// The rows sit on both sides of the multicast range, whose first octet runs from 224 to 239.
TEST_F(QNAddressTest, MulticastRangeAndSameHost) {
  struct Case {
    const char* ip;
    bool multicast;
  };
  const Case cases[] = {{"224.0.0.1", true},
                        {"239.255.255.255", true},
                        {"240.0.0.1", false},
                        {"223.255.255.255", false},
                        {"127.0.0.1", false}};
  for (const Case& c : cases) {
    QNAddress a;
    a.Set(AF_INET, Ip(c.ip), 0);
    EXPECT_EQ(a.IsMulticast(), c.multicast) << c.ip;
  }
  QNAddress a, b;
  a.Set(AF_INET, Ip("10.1.2.3"), 100);
  b.Set(AF_INET, Ip("10.1.2.3"), 200);
  EXPECT_TRUE(a.IsSameHost(b)) << "ports are not compared";
  b.Set(AF_INET, Ip("10.1.2.4"), 100);
  EXPECT_FALSE(a.IsSameHost(b));
}

TEST_F(QNAddressTest, CopyAndAssignTakeEverything) {
  QNAddress a;
  ASSERT_TRUE(a.GetByName("127.0.0.1"));
  a.SetPort(4321);
  QNAddress b;
  b = a;
  EXPECT_TRUE(b.IsSameHost(a));
  EXPECT_EQ(b.GetPort(), 4321);
  EXPECT_STREQ(b.GetName().cstr(), "127.0.0.1");
  QNAddress c;
  c.Copy(a);
  EXPECT_STREQ(c.ToString(), "127.0.0.1");
  EXPECT_STREQ(c.GetName().cstr(), "127.0.0.1");
  QNAddress d(a);
  EXPECT_EQ(d.GetPort(), 4321);
  // Renaming the source after the copy shows whether the two share their text.
  a.SetName("changed");
  EXPECT_STREQ(d.GetName().cstr(), "127.0.0.1") << "a copy owns its name";
  // Self-assignment has to keep the name; an assignment that released its own text before copying
  // would lose it here.
  d = d;
  EXPECT_STREQ(d.GetName().cstr(), "127.0.0.1");
}

TEST_F(QNAddressTest, GetByNameOfDottedTextAndOfNames) {
  struct Case {
    const char* name;
    const char* ip;
  };
  const Case cases[] = {{"127.0.0.1", "127.0.0.1"},
                        {"localhost", "127.0.0.1"},
                        {"192.168.0.7", "192.168.0.7"},
                        {"255.255.255.255", "255.255.255.255"}};
  for (const Case& c : cases) {
    QNAddress a;
    a.SetPort(99);
    ASSERT_TRUE(a.GetByName(c.name)) << c.name;
    EXPECT_STREQ(a.ToString(), c.ip) << c.name;
    EXPECT_STREQ(a.GetName().cstr(), c.name);
    EXPECT_EQ(a.GetPort(), 99);
  }
  EXPECT_TRUE(warnings.empty());
}

// The .invalid domain is reserved and never resolves. A failed lookup still stores the new name
// but keeps the old IP. Only the start of the warning is compared, as the error in the brackets
// can differ between systems.
TEST_F(QNAddressTest, UnresolvableNameFailsWithTheWarningAndKeepsTheAddress) {
  const char* names[] = {"no-such-host.invalid", ""};
  for (const char* name : names) {
    warnings.clear();
    QNAddress a;
    a.Set(AF_INET, Ip("10.9.8.7"), 5);
    EXPECT_FALSE(a.GetByName(name)) << name;
    EXPECT_STREQ(a.ToString(), "10.9.8.7");
    EXPECT_STREQ(a.GetName().cstr(), name);
    ASSERT_EQ(warnings.size(), 1u) << name;
    const std::string prefix = std::string("[QN] QNAddress:GetByName(") + name + ") failed (";
    EXPECT_EQ(warnings[0].substr(0, prefix.size()), prefix);
  }
  QNAddress a;
  EXPECT_FALSE(a.GetByName(nullptr));
  qnShutdown();
}

TEST_F(QNAddressTest, ToStringBufferIsOverwrittenByTheNextCall) {
  QNAddress a, b;
  a.Set(AF_INET, Ip("1.2.3.4"), 0);
  b.Set(AF_INET, Ip("5.6.7.8"), 0);
  const char* first = a.ToString();
  const char* second = b.ToString();
  EXPECT_EQ(first, second);
  EXPECT_STREQ(second, "5.6.7.8");
}

}  // namespace
