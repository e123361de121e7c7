// The race protocol's decoder against whole and damaged messages, the clock step of a reply,
// the words a server's command may run and the list server's request line.
#include "sim/net/rnetpacket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "naxo/net/qnmessage.h"
#include "sim/net/rmessage.h"
#include "sim/net/rnetwork.h"
#include "support/netrace.h"

using nettest::Bytes;

namespace {

// Builds a type 4 message of 78 bytes plus 20 per wheel: 158 bytes with four wheels, 78 with none.
// No wheel count is written, so the decoder has to work it out from the length. NAN or INFINITY
// passed as x lands in the first position float.
Bytes CarState(int wheels, float x = 1) {
  Bytes b;
  b.u8(4).i32(510).f32(x).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0);
  for (int i = 0; i < 6; i++)
    b.f32(0);
  for (int i = 0; i < wheels * 5; i++)
    b.f32(0.25f);
  b.f32(100).f32(0.5f).f32(0).u8(0x83).f32(10).i32(8);
  return b;
}

// False also when MakeFrom refuses the bytes, so a failed case does not tell which of the two
// steps dropped the message.
bool Decode(const Bytes& b, RNetPacket* p) {
  QNMessage m;
  if (!m.MakeFrom(b.b.data(), static_cast<int>(b.b.size()))) return false;
  return RNetDecode(&m, p);
}

TEST(RNetPacket, WholeMessagesDecodeFieldByField) {
  RNetPacket p;
  Bytes request;
  request.u8(0).str("tovik_r1").i32(0).u8(200).str("Bob").str("c2").i32(510).str("wet");
  // Grid 200 lies past every grid.
  EXPECT_FALSE(Decode(request, &p));
  // Differs from the refused request only in the grid byte, which pins that refusal on the grid.
  Bytes good;
  good.u8(0).str("tovik_r1").i32(0).u8(3).str("Bob").str("c2").i32(510).str("wet");
  ASSERT_TRUE(Decode(good, &p));
  EXPECT_STREQ(p.car.cstr(), "tovik_r1");
  EXPECT_EQ(p.grid, 3);
  EXPECT_EQ(p.objectId, 510);
  EXPECT_STREQ(p.setup.cstr(), "wet");

  ASSERT_TRUE(Decode(CarState(4), &p));
  EXPECT_EQ(p.wheels, 4);
  EXPECT_EQ(p.bits, 0x83);
  EXPECT_EQ(p.raceFlags, 8);
  EXPECT_FLOAT_EQ(p.wheel[3][4], 0.25f);
  // The same packet held four wheels just before, so this also shows that the count is
  // overwritten. A car state without wheels is valid.
  ASSERT_TRUE(Decode(CarState(0), &p));
  EXPECT_EQ(p.wheels, 0);
}

TEST(RNetPacket, DamagedOrHostileMessagesAreDropped) {
  // 157 and 159 bytes: neither is 78 plus a multiple of 20, so no wheel count fits.
  Bytes cut = CarState(4);
  cut.b.pop_back();
  Bytes longer = CarState(4);
  longer.u8(0);
  Bytes nine = CarState(9);
  Bytes nan = CarState(4, NAN);
  Bytes inf = CarState(4, INFINITY);
  Bytes noType;
  Bytes unknown;
  unknown.u8(3);
  // All 51 ids follow, so the length agrees with the count and only the count itself can be
  // refused.
  Bytes grid51;
  grid51.u8(15).i32(51);
  for (int i = 0; i < 51; i++)
    grid51.i32(i);
  Bytes negative;
  negative.u8(15).i32(-1);
  Bytes gridShort;
  gridShort.u8(15).i32(3).i32(1);
  Bytes longChat;
  longChat.u8(12).i32(71).str(std::string(256, 'a'));
  Bytes controlChat;
  controlChat.u8(12).i32(71).str("one\ntwo");
  Bytes stringPastEnd;
  stringPastEnd.u8(13).u8(50).u8(0).u8('x');
  Bytes removeFar;
  removeFar.u8(6).u8(50);
  Bytes batchZero;
  batchZero.u8(17).i32(10).i32(0).i32(0);
  struct Case {
    const char* what;
    const Bytes* b;
  } cases[] = {
      {"car state one byte short", &cut},     {"car state one byte long", &longer},
      {"car state of nine wheels", &nine},    {"NaN position", &nan},
      {"infinite position", &inf},            {"no type", &noType},
      {"unknown type", &unknown},             {"next grid of 51", &grid51},
      {"next grid of -1", &negative},         {"next grid shorter than its count", &gridShort},
      {"chat of 256 characters", &longChat},  {"chat with a line break", &controlChat},
      {"string past the end", &stringPastEnd}, {"grid position 50", &removeFar},
      {"object id batch from 0", &batchZero},
  };
  for (const Case& c : cases) {
    // A fresh packet per case, so nothing decoded earlier carries over.
    RNetPacket p;
    EXPECT_FALSE(Decode(*c.b, &p)) << c.what;
  }
}

// Types 2, 3 and 18 stand in neither list, so their answer is not pinned here.
TEST(RNetPacket, ServersTakeOnlyTheTypesClientsSend) {
  for (int type : {0, 4, 5, 7, 9, 12, 16, 19, 22, 23})
    EXPECT_TRUE(RNetIsClientToServer(type)) << type;
  for (int type : {1, 6, 8, 10, 11, 13, 14, 15, 17, 20, 21})
    EXPECT_FALSE(RNetIsClientToServer(type)) << type;
}

// Arguments are the old offset, the local send time, the server's time and the local receive time.
// Half the round trip, (1100 - 1000) / 2 = 50, is taken off the receive time, and the offset is
// local minus server time.
TEST(RMessageRules, ClockRepliesMoveTheOffsetHalfWay) {
  // Estimate 1100 - 50 - 5000 = -3950; half-way from -3900.
  EXPECT_EQ(RMessage::ClockOffsetStep(-3900, 1000, 5000, 1100), -3925);
  EXPECT_EQ(RMessage::ClockOffsetStep(0, 0, 0, 0), 0);
  // Estimate 120 - 10 - 90 = 20; half-way from 0.
  EXPECT_EQ(RMessage::ClockOffsetStep(0, 100, 90, 120), 10);
}

// Dots inside a name pass, but "." and ".." alone would name the current or parent folder. The "ü"
// keeps bytes above 127 allowed; they are negative where char is signed, so a plain "below 32"
// test would refuse them.
TEST(RMessageRules, PeerNamesArePlainFolderNames) {
  for (const char* ok : {"tovik_r1", "car.2", "Düse"})
    EXPECT_TRUE(RMessage::IsSafeName(ok)) << ok;
  for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "c:x", "a\nb"})
    EXPECT_FALSE(RMessage::IsSafeName(bad)) << bad;
}

// Leading spaces are skipped and the second word must match whole: "trigger lights" runs,
// "trigger" and "trigger lightsX" do not.
TEST(RMessageRules, AServersCommandRunsOnlyRaceWords) {
  RMessage rules(nullptr);
  for (const char* ok : {"trigger lights", "  race end", "racestats 2", "echo hi", "pause"})
    EXPECT_TRUE(rules.IsCommandAllowed(ok)) << ok;
  for (const char* bad : {"exec x", "quit", "trigger", "trigger lightsX", "ini.write", "load car"})
    EXPECT_FALSE(rules.IsCommandAllowed(bad)) << bad;
}

TEST(RNetworkRules, TheListServerRequestIsTheLineAlone) {
  char line[256];
  RNetwork::FormatListServerRequest(line, sizeof line, 3, "oval");
  EXPECT_STREQ(line, "GET /tovikcs/status.php?cars=3&track=oval");
  // The percent sign is escaped too, in the same pass as the rest; a later pass would turn %26
  // into %2526. Escaped CR and LF keep a track name from ending the request line early.
  RNetwork::FormatListServerRequest(line, sizeof line, 1, "a&b=c d%\r\n");
  EXPECT_STREQ(line, "GET /tovikcs/status.php?cars=1&track=a%26b%3Dc%20d%25%0D%0A");
}

}  // namespace
