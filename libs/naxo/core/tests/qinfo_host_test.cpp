// Host keys of the settings, relative to the local machine's address. The local address is
// injected by setting the network layer's qnLocalAddress after qnInit.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "messagecapture.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qstring.h"
#include "naxo/net/qnaddress.h"
#include "naxo/net/qnet.h"
#include "testsupport/tempdir.h"

namespace {

const char kHosts[] =
    "plus=+5\n"
    "plus2=+5+3\n"
    "plus12=+12\n"
    "wrap=+300\n"
    "bare=+\n"
    "third0=+5+\n"
    "group=/4+1\n"
    "wide=/100+7\n"
    "zero=/0+1\n"
    "bad=/3\n"
    "name=server.example\n"
    "dotted=10.0.0.5\n"
    "net\n"
    "{\n"
    "  server=+7\n"
    "}\n";

class QInfoHostTest : public testing::Test {
 protected:
  void SetUp() override {
    qnInit();
    ASSERT_NE(qnLocalAddress, nullptr);
    // Must follow qnInit, which creates the address object. The bytes are packed with the first
    // one highest, giving 192.168.1.23.
    qnLocalAddress->Set(AF_INET, (192u << 24) | (168u << 16) | (1u << 8) | 23u, 0);
    TempDir::WriteFile("hosts.ini", kHosts);
    info = std::make_unique<QInfo>("hosts.ini");
  }
  void TearDown() override {
    // The settings go before the network layer is shut down.
    info.reset();
    qnExit();
  }

  TempDir dir;
  std::unique_ptr<QInfo> info;
};

TEST_F(QInfoHostTest, RelativeFormsRewriteTheLocalAddress) {
  struct Case {
    const char* path;
    const char* def;
    bool found;
    const char* host;
    const char* message;  // a warning it gives, or null
  };
  const Case cases[] = {
      {"plus", nullptr, true, "192.168.1.25", nullptr},
      {"plus2", nullptr, true, "192.168.3.25", nullptr},
      {"plus12", nullptr, true, "192.168.1.32", nullptr},
      {"wrap", nullptr, true, "192.168.1.64", nullptr},  // (20 + 300) modulo 256
      {"bare", nullptr, true, "192.168.1.20", nullptr},
      {"third0", nullptr, true, "192.168.0.25", nullptr},
      {"group", nullptr, true, "192.168.1.21", nullptr},
      {"wide", nullptr, true, "192.168.1.7", nullptr},
      {"zero", nullptr, true, "192.168.1.23", "QNAddress:Renumber(); groupSize=0; must be >=1"},
      {"bad", "d", false, "127.0.0.1",
       "warn: QInfo:GetHost(); bad format of host IP (/3) for key 'bad'\n"},
      {"name", nullptr, true, "server.example", nullptr},
      {"dotted", nullptr, true, "10.0.0.5", nullptr},
      {"net.server", nullptr, true, "192.168.1.27", nullptr},
      {"missing", "0.0.0.0", false, "0.0.0.0", nullptr},
      {"missing", nullptr, false, "", nullptr},
  };
  for (const Case& c : cases) {
    MessageCapture messages;
    char buffer[64];
    EXPECT_EQ(info->GetHost(c.path, buffer, c.def), c.found) << c.path;
    EXPECT_STREQ(buffer, c.host) << c.path;
    qstring s;
    EXPECT_EQ(info->GetHost(c.path, &s, c.def), c.found) << c.path;
    EXPECT_STREQ(s.cstr(), c.host) << c.path;
    EXPECT_STREQ(info->GetHostStatic(c.path, c.def), c.host) << c.path;
    if (c.message) {
      // One message from each of the three getters above.
      EXPECT_EQ(messages.Count(c.message), 3) << c.path;
    } else {
      EXPECT_TRUE(messages.Empty()) << c.path;
    }
  }
  // The local address itself is left as it was.
  EXPECT_STREQ(qnLocalAddress->ToString(), "192.168.1.23");
}

TEST_F(QInfoHostTest, SmallBufferGetsATerminatedCut) {
  char small[8];
  EXPECT_TRUE(info->GetHost("plus", small, nullptr));
  // Seven characters and the terminator fill the array; a cut result still counts as found.
  EXPECT_STREQ(small, "192.168");
}

// Does not use the fixture, whose SetUp would already have started the network.
TEST(QInfoHostStartTest, GetHostStartsTheNetworkLayer) {
  TempDir dir;
  TempDir::WriteFile("hosts.ini", "h=+1\n");
  QInfo info("hosts.ini");
  // Holds only if earlier tests in the same process have called qnExit.
  ASSERT_FALSE(qnIsStarted());
  qstring host;
  EXPECT_TRUE(info.GetHost("h", &host, nullptr));
  EXPECT_TRUE(qnIsStarted());
  // The real address differs between machines, so only its presence is checked.
  EXPECT_FALSE(host.IsEmpty());
  qnExit();
}

}  // namespace
