/*
 * Checks the start and shutdown of the network layer and the form of its warnings. The layer's
 * state is global, so the fixture shuts it down after each test, and the start-up test relies on
 * finding it down. Warnings are captured in a list, which lets the table cases tell a printed
 * error from a silent one.
 */
#include "naxo/net/qnet.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qtimer.h"
#include "naxo/net/qnaddress.h"
#include "naxo/net/qnsocket.h"
#include "platform/os/ossocket.h"

namespace {

std::vector<std::string> warnings;

void KeepWarning(const char* text) {
  std::string line = text;
  while (!line.empty() && line.back() == '\n')
    line.pop_back();
  warnings.push_back(line);
}

class QNetTest : public testing::Test {
 protected:
  void SetUp() override {
    warnings.clear();
    previous = qwarn_set_handler(KeepWarning);
  }
  void TearDown() override {
    qwarn_set_handler(previous);
    qnShutdown();
  }
  QDbgHandler previous = nullptr;
};

TEST_F(QNetTest, StartsOnceWithTheLocalAddressAndTheClock) {
  ASSERT_FALSE(qnIsStarted());
  EXPECT_EQ(qnLocalAddress, nullptr);
  ASSERT_TRUE(qnInit());
  EXPECT_TRUE(qnIsStarted());
  ASSERT_NE(qnLocalAddress, nullptr);
  ASSERT_NE(qnClock, nullptr);
  EXPECT_EQ(qnLocalAddress->GetIP(), osLocalIPv4());
  char host[256];
  ASSERT_TRUE(osGetHostName(host, sizeof host));
  EXPECT_STREQ(qnLocalAddress->GetName().cstr(), host);
  EXPECT_TRUE(qnClock->IsRunning());

  QNAddress* address = qnLocalAddress;
  QTimer* clock = qnClock;
  // False here means "already started", not failure; the pointers saved above must survive the
  // call.
  EXPECT_FALSE(qnInit()) << "a second start-up does nothing";
  {
    // The QNSocket constructor starts the layer only when it is down, so this one must leave the
    // address and the clock as they are.
    QNSocket socket;
    EXPECT_FALSE(socket.IsOpen());
  }
  EXPECT_EQ(qnLocalAddress, address);
  EXPECT_EQ(qnClock, clock);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(QNetTest, ShutdownClearsTheStateAndASocketStartsItAgain) {
  ASSERT_TRUE(qnInit());
  qnExit();
  EXPECT_FALSE(qnIsStarted());
  EXPECT_EQ(qnLocalAddress, nullptr);
  EXPECT_EQ(qnClock, nullptr);
  qnShutdown();  // twice is harmless
  EXPECT_FALSE(qnIsStarted());

  // No qnInit here: constructing the socket is enough to bring the layer back up.
  QNSocket socket;
  EXPECT_TRUE(qnIsStarted());
  EXPECT_NE(qnLocalAddress, nullptr);
}

TEST_F(QNetTest, WarningsCarryTheSocketErrorExceptWouldBlockAndUnreachable) {
  struct Case {
    int error;
    const char* expect;  // null: silent
  };
  // The number in brackets is the last socket error; 111 is ECONNREFUSED on Linux. An error of 0
  // is still printed.
  const Case cases[] = {
      {ECONNREFUSED, "[QN] send 7 failed (111)"},
      {0, "[QN] send 7 failed (0)"},
      {EAGAIN, nullptr},
      {EWOULDBLOCK, nullptr},
      {EHOSTUNREACH, nullptr},
  };
  for (const Case& c : cases) {
    warnings.clear();
    // Set directly before the warning, since another socket call in between could replace the
    // error.
    osSocketSetLastError(c.error);
    qnWarn("send %d failed", 7);
    if (c.expect) {
      ASSERT_EQ(warnings.size(), 1u) << c.error;
      EXPECT_EQ(warnings[0], c.expect);
    } else {
      EXPECT_TRUE(warnings.empty()) << c.error;
    }
  }
}

TEST_F(QNetTest, LongWarningTextsAreCut) {
  const std::string longText(5000, 'x');
  osSocketSetLastError(ECONNREFUSED);
  qnWarn("%s", longText.c_str());
  ASSERT_EQ(warnings.size(), 1u);
  // A loose bound: it proves that the 5000 characters were cut without fixing the exact buffer
  // size.
  EXPECT_LT(warnings[0].size(), 1100u);
  EXPECT_EQ(warnings[0].substr(0, 8), "[QN] xxx");
}

}  // namespace
