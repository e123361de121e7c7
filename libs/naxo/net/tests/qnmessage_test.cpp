/*
 * Checks the bytes that QNMessage builds, its size limits and what it does with bad input. A
 * typical test fills a message with the Add calls and compares the payload with bytes worked out
 * by the helpers below. To read, the bytes go into a message through MakeFrom(), then Rewind()
 * sets the cursor, and the fields are read in the order they were added. Warnings gather in the
 * fixture's capture, so counts add up within a test until it is cleared.
 */
#include "naxo/net/qnmessage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/os/ossocket.h"
#include "testsupport/warningcapture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Copies the whole payload, header included when the message has one. The copy stays valid when
// the message is refilled later, which the stale bytes test relies on.
Bytes PayloadOf(const QNMessage& m) {
  return Bytes(m.GetPayload(), m.GetPayload() + m.GetLength());
}

// The table's byte orders, built independently of the message's code.
Bytes LE(std::uint32_t v, int n) {
  // Byte i is v shifted right by 8 * i and cut to 8 bits, so LE(0xfffe, 2) gives fe ff. n may be 4
  // at most, because shifting a 32-bit value by 32 is undefined.
  Bytes b;
  for (int i = 0; i < n; i++)
    b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  return b;
}
Bytes BE(std::uint32_t v, int n) {
  // Reverses the little-endian bytes: 0x1234 gives 34 12 first, then 12 34.
  Bytes b = LE(v, n);
  return Bytes(b.rbegin(), b.rend());
}
std::uint32_t FloatBits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
// Takes a by value and returns it, so the caller's vector stays as it was and calls can be nested.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class QNMessageTest : public testing::Test {
 protected:
  // The socket error code decides whether a warning shows; start clean.
  void SetUp() override { errno = 0; }
  WarningCapture capture;
};

// The expected bytes hold just the field itself. The loop puts the 4 header bytes and a type char
// in front of them, so a field starts at offset 5.
struct EncodingCase {
  const char* name;
  bool swap;
  std::function<void(QNMessage&)> add;
  Bytes expected;
  std::function<void(QNMessage&)> check;  // reads the field back
};

TEST_F(QNMessageTest, EveryFieldEncodesAsTheTableSaysAndReadsBack) {
  // 3.25 has an exact binary form, so the value read back can be compared for equality.
  const float pi = 3.25f;
  const std::vector<EncodingCase> cases = {
      {"char",
       false,
       [](QNMessage& m) { m.AddChar('\x9c'); },
       {0x9c},
       [](QNMessage& m) { EXPECT_EQ(m.GetChar(), '\x9c'); }},
      {"bool true",
       false,
       [](QNMessage& m) { m.AddBool(true); },
       {1},
       [](QNMessage& m) { EXPECT_TRUE(m.GetBool()); }},
      {"bool false",
       false,
       [](QNMessage& m) { m.AddBool(false); },
       {0},
       [](QNMessage& m) { EXPECT_FALSE(m.GetBool()); }},
      {"short", false, [](QNMessage& m) { m.AddShort(-2); }, LE(0xfffe, 2),
       [](QNMessage& m) { EXPECT_EQ(m.GetShort(), -2); }},
      {"short swapped", true, [](QNMessage& m) { m.AddShort(0x1234); }, BE(0x1234, 2),
       [](QNMessage& m) { EXPECT_EQ(m.GetShort(), 0x1234); }},
      {"int",
       false,
       [](QNMessage& m) { m.AddInt(1000); },
       {0xe8, 0x03, 0x00, 0x00},
       [](QNMessage& m) { EXPECT_EQ(m.GetInt(), 1000); }},
      {"negative int", false, [](QNMessage& m) { m.AddInt(-1000); }, LE(0xfffffc18u, 4),
       [](QNMessage& m) { EXPECT_EQ(m.GetInt(), -1000); }},
      {"int swapped",
       true,
       [](QNMessage& m) { m.AddInt(1); },
       {0x00, 0x00, 0x00, 0x01},
       [](QNMessage& m) { EXPECT_EQ(m.GetInt(), 1); }},
      {"float", false, [pi](QNMessage& m) { m.AddFloat(pi); }, LE(FloatBits(pi), 4),
       [pi](QNMessage& m) { EXPECT_EQ(m.GetFloat(), pi); }},
      {"float swapped", true, [pi](QNMessage& m) { m.AddFloat(-pi); }, BE(FloatBits(-pi), 4),
       [pi](QNMessage& m) { EXPECT_EQ(m.GetFloat(), -pi); }},
      {"floats", false,
       [](QNMessage& m) {
         // The floats follow one another with no count in front, 8 bytes here, so the reader has
         // to know how many to ask for.
         float v[2] = {1.0f, -0.5f};
         m.AddFloats(v, 2);
       },
       Cat(LE(FloatBits(1.0f), 4), LE(FloatBits(-0.5f), 4)),
       [](QNMessage& m) {
         float v[2] = {};
         m.GetFloats(v, 2);
         EXPECT_EQ(v[0], 1.0f);
         EXPECT_EQ(v[1], -0.5f);
       }},
      {"string",
       false,
       [](QNMessage& m) { m.AddString("abc"); },
       {0x03, 0x00, 'a', 'b', 'c'},
       [](QNMessage& m) {
         char b[8];
         EXPECT_EQ(m.GetString(b, sizeof b), 3);
         EXPECT_STREQ(b, "abc");
       }},
      {"string swapped keeps a little-endian length",
       true,
       [](QNMessage& m) { m.AddString(qstring("xy")); },
       {0x02, 0x00, 'x', 'y'},
       [](QNMessage& m) {
         // The swap flag reaches numbers but not the length of a string, which would otherwise be
         // 00 02. This case also covers the qstring forms of both calls.
         qstring s;
         EXPECT_EQ(m.GetString(s), 2);
         EXPECT_STREQ(s.cstr(), "xy");
       }},
      {"empty string",
       false,
       [](QNMessage& m) { m.AddString(""); },
       {0x00, 0x00},
       [](QNMessage& m) {
         // The buffer starts as "zz" to show that reading an empty string still writes a
         // terminator.
         char b[4] = "zz";
         EXPECT_EQ(m.GetString(b, sizeof b), 0);
         EXPECT_STREQ(b, "");
       }},
      {"object",
       false,
       [](QNMessage& m) { m.AddObject("\x01\x02\x00\x03", 4); },
       {0x01, 0x02, 0x00, 0x03},
       [](QNMessage& m) {
         // The third byte is zero on purpose: an object goes by its given length and does not end
         // at a zero as a text would.
         unsigned char b[4] = {};
         m.GetObject(b, 4);
         EXPECT_EQ(Bytes(b, b + 4), (Bytes{1, 2, 0, 3}));
       }},
      {"chars",
       false,
       [](QNMessage& m) { m.AddChars("hi", 2); },
       {'h', 'i'},
       [](QNMessage& m) {
         // The buffer has no room for a terminator, so the comparison passes the length itself.
         char b[2] = {};
         m.GetChars(b, 2);
         EXPECT_EQ(std::string(b, 2), "hi");
       }},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.name);
    QNMessage m;
    m.Clear(true);
    m.SetSwap(c.swap);
    m.AddChar(7);
    c.add(m);
    // Four zero bytes are the header that Clear(true) reserves, with no time set yet. For "int
    // swapped" the whole payload is 00 00 00 00 07 00 00 00 01.
    const Bytes expected = Cat(Cat({0, 0, 0, 0}, {7}), c.expected);
    EXPECT_EQ(PayloadOf(m), expected);

    // What a receiver sees: the bytes alone, its own swap choice.
    QNMessage r;
    ASSERT_TRUE(r.MakeFrom(m.GetPayload(), m.GetLength()));
    // The flag is set again on the reader because it does not travel in the packet.
    r.SetSwap(c.swap);
    r.Rewind(true);
    EXPECT_EQ(r.GetChar(), 7);
    c.check(r);
    // Nothing left over means the read took exactly as many bytes as the add wrote.
    EXPECT_EQ(r.GetRemaining(), 0);
    EXPECT_FALSE(r.IsBad());
  }
  EXPECT_EQ(capture.Total(), 0) << capture.All();
}

TEST_F(QNMessageTest, HeaderCarriesTheTimeLittleEndianAndClearDropsFlags) {
  QNMessage m;
  EXPECT_EQ(m.GetLength(), 0);
  EXPECT_EQ(m.GetClientId(), 0);
  m.Clear(true);
  m.SetReliable();
  m.SetSwap(true);
  m.AddChar(7);
  m.AddInt(1000);
  // The time goes into the four bytes reserved at the front, so it can be set after the fields and
  // the length stays 9. Swap is on, yet the time is little-endian while the int 1000 goes out as
  // 00 00 03 e8.
  m.SetTime(0x01020304);
  EXPECT_EQ(PayloadOf(m), (Bytes{0x04, 0x03, 0x02, 0x01, 0x07, 0x00, 0x00, 0x03, 0xe8}));
  EXPECT_EQ(m.GetTime(), 0x01020304);
  QNMessage r;
  r.MakeFrom(m.GetPayload(), m.GetLength());
  r.Rewind(true);
  EXPECT_EQ(r.GetTime(), 0x01020304);
  EXPECT_EQ(r.GetIndex(), 4);

  m.Clear(false);
  EXPECT_EQ(m.GetLength(), 0);
  EXPECT_EQ(m.GetFlags(), 0);
}

TEST_F(QNMessageTest, BuildLimitsKeepThePayloadBelowItsSize) {
  QNMessage m;
  const std::vector<char> fill(2000, 'f');
  // Starts without a header so that n is the exact length. A failed ASSERT leaves just this
  // lambda, not the test.
  auto filledTo = [&](int n) {
    m.Clear(false);
    m.AddChars(fill.data(), n);
    ASSERT_EQ(m.GetLength(), n);
  };
  // The length has to stay below 2000. A short would bring 1998 to exactly 2000 and is refused
  // whole, while a char still fits and gives 1999.
  filledTo(1998);
  m.AddShort(1);
  EXPECT_EQ(m.GetLength(), 1998);
  EXPECT_EQ(capture.Count("QNMessage:AddShort() overflow"), 1);
  m.AddChar(1);
  EXPECT_EQ(m.GetLength(), 1999);
  m.AddChar(1);
  m.AddBool(true);
  EXPECT_EQ(m.GetLength(), 1999);
  EXPECT_EQ(capture.Count("QNMessage:AddChar() overflow"), 1);
  EXPECT_EQ(capture.Count("QNMessage:AddBool() overflow"), 1);

  // Strings stop earlier than numbers. "a" takes 3 bytes, two for its length and one for the text,
  // and is refused at 1995 although it would end at 1998; at 1994 it is accepted. The int after it
  // shows that a refused add leaves the message usable.
  filledTo(1995);
  m.AddString("a");
  EXPECT_EQ(m.GetLength(), 1995);
  EXPECT_EQ(capture.Count("QNMessage:AddString() overflow"), 1);
  m.AddInt(5);
  EXPECT_EQ(m.GetLength(), 1999);
  m.AddInt(5);
  EXPECT_EQ(capture.Count("QNMessage:AddInt() overflow"), 1);

  filledTo(1994);
  m.AddString("a");
  EXPECT_EQ(m.GetLength(), 1997);

  filledTo(1996);
  float f[1] = {1.0f};
  m.AddFloats(f, 1);
  EXPECT_EQ(m.GetLength(), 1996) << "floats that do not fit are dropped silently";
  m.AddChars(fill.data(), 4);
  EXPECT_EQ(m.GetLength(), 1996);
  // Objects do warn, and a negative length is reported as an overflow too, which makes the count
  // 2.
  m.AddObject(fill.data(), 4);
  m.AddObject(fill.data(), -1);
  EXPECT_EQ(capture.Count("QNMessage:AddObject() overflow"), 2);
  m.AddObject(fill.data(), 3);
  EXPECT_EQ(m.GetLength(), 1999);
}

TEST_F(QNMessageTest, BadTextsAreReplaced) {
  QNMessage m;
  // The cast picks the const char* overload, as AddString() also takes a qstring.
  m.AddString(static_cast<const char*>(nullptr));
  EXPECT_EQ(capture.Count("bad pointer"), 1);
  m.Rewind();
  char b[64];
  m.GetString(b, sizeof b);
  EXPECT_STREQ(b, "<QNMessage:AddString(badptr)>");

  m.Clear();
  std::string longText(40000, 'L');
  // The first character differs from the rest to show what is kept: one character, with a length
  // of 1, in place of the 40000.
  longText[0] = 'F';
  m.AddString(longText.c_str());
  EXPECT_EQ(capture.Count("can't add strings of len>32767"), 1);
  EXPECT_EQ(PayloadOf(m), (Bytes{1, 0, 'F'}));
}

TEST_F(QNMessageTest, NonFiniteFloatsAreSentAsZeroAndMendedInTheCallersArray) {
  QNMessage m;
  float v[3] = {std::numeric_limits<float>::quiet_NaN(), 2.0f,
                -std::numeric_limits<float>::infinity()};
  // The array is changed in place, so a caller sees the zeros as well. Infinity is reported with
  // the same "is NaN" text, hence two warnings.
  m.AddFloats(v, 3);
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_EQ(v[1], 2.0f);
  EXPECT_EQ(v[2], 0.0f);
  EXPECT_EQ(capture.Count("is NaN"), 2);
  EXPECT_EQ(PayloadOf(m), Cat(Cat(LE(0, 4), LE(FloatBits(2.0f), 4)), LE(0, 4)));
}

TEST_F(QNMessageTest, ReadsPastTheEndFailAndMarkTheMessageBad) {
  // Stale bytes stay in the payload behind a short packet; no read may see them.
  QNMessage m;
  m.Clear(true);
  m.AddChar(3);
  m.AddInt(77);
  m.AddString("stale");
  // The full message has 16 bytes: 4 header, 1 char, 4 int, 2 length and 5 text. Taking 5 of them
  // back ends the data right after the char, and a GetInt() without an end check would find the
  // 77.
  const Bytes full = PayloadOf(m);
  m.MakeFrom(full.data(), 5);

  struct ReadCase {
    const char* name;
    std::function<void(QNMessage&)> read;
    // Null means that the case does not check for a warning.
    const char* warning;
  };
  const std::vector<ReadCase> cases = {
      {"int", [](QNMessage& r) { EXPECT_EQ(r.GetInt(), 0); }, "GetInt(); get overflow"},
      {"short", [](QNMessage& r) { EXPECT_EQ(r.GetShort(), 0); }, "GetShort(); get overflow"},
      {"char", [](QNMessage& r) { EXPECT_EQ(r.GetChar(), 0); }, "GetChar(); get overflow"},
      {"bool", [](QNMessage& r) { EXPECT_FALSE(r.GetBool()); }, "GetBool(); get overflow"},
      {"float", [](QNMessage& r) { EXPECT_EQ(r.GetFloat(), 0.0f); }, "GetFloats(); get overflow"},
      {"chars",
       [](QNMessage& r) {
         // The 'u' bytes show that a failed read leaves the caller's buffer alone.
         char b[2] = {'u', 'u'};
         r.GetChars(b, 2);
         EXPECT_EQ(b[0], 'u');
       },
       "GetChars(); get overflow"},
      {"negative chars",
       [](QNMessage& r) {
         char b[2] = {'u', 'u'};
         r.GetChars(b, -1);
       },
       "GetChars(); get overflow"},
      {"object",
       [](QNMessage& r) {
         char b[2] = {'u', 'u'};
         r.GetObject(b, 2);
         EXPECT_EQ(b[0], 'u');
       },
       nullptr},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    capture.Clear();
    // Filling the message again also has to clear the bad mark of the case before, as checked
    // below before the read.
    m.MakeFrom(full.data(), 5);
    m.Rewind(true);
    EXPECT_EQ(m.GetChar(), 3);
    EXPECT_FALSE(m.IsBad());
    c.read(m);
    EXPECT_TRUE(m.IsBad());
    EXPECT_EQ(m.GetIndex(), 5) << "the cursor stays after the type char";
    if (c.warning) {
      EXPECT_EQ(capture.Count(c.warning), 1) << capture.All();
    }
  }
}

TEST_F(QNMessageTest, WarningsShowWhateverTheLastSocketErrorWas) {
  QNMessage m;
  osSocketSetLastError(EAGAIN);  // what a non-blocking poll leaves behind
  m.GetInt();
  EXPECT_EQ(capture.Count("[QN] QNMessage:GetInt(); get overflow (0)"), 1) << capture.All();
}

TEST_F(QNMessageTest, StringReadsAreBoundedAndTerminated) {
  QNMessage m;
  // Length field 10, 4 bytes behind it.
  const Bytes packet = {10, 0, 'a', 'b', 'c', 'd'};
  m.MakeFrom(packet.data(), static_cast<int>(packet.size()));
  m.Rewind();
  char b[32] = "old";
  // The length field itself was read, so the cursor stands at 2, but 10 bytes are wanted and 4 are
  // there. The buffer is emptied rather than left with its old text.
  EXPECT_EQ(m.GetString(b, sizeof b), 0);
  EXPECT_STREQ(b, "");
  EXPECT_EQ(m.GetIndex(), 2);
  EXPECT_TRUE(m.IsBad());
  EXPECT_EQ(capture.Count("QNMessage:GetString(); get overflow (len=6, slen=10, getIndex=2)"), 1)
      << capture.All();

  // A string longer than the buffer is cut, terminated and skipped whole.
  QNMessage w;
  w.AddString("abcdefgh");
  w.AddChar('!');
  m.MakeFrom(w.GetPayload(), w.GetLength());
  m.Rewind();
  char small[4];
  // Returns the full length 8, not the 3 characters stored, so a caller can tell that the text was
  // cut. The cursor moves past all 8, which is why '!' comes next.
  EXPECT_EQ(m.GetString(small, sizeof small), 8);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(m.GetChar(), '!');
  EXPECT_FALSE(m.IsBad());

  // The high bit of the length is not part of it.
  const Bytes high = {0x02, 0x80, 'o', 'k'};
  // The length field reads 0x8002; without its high bit it is 2.
  m.MakeFrom(high.data(), 4);
  m.Rewind();
  EXPECT_EQ(m.GetString(b, sizeof b), 2);
  EXPECT_STREQ(b, "ok");
}

TEST_F(QNMessageTest, PacketsLongerThanThePayloadAreDropped) {
  QNMessage m;
  std::vector<unsigned char> big(2500, 0xab);
  // Gives the message a length of 4 first, to show that a refused packet empties it instead of
  // leaving the old content.
  m.AddInt(1);
  EXPECT_FALSE(m.MakeFrom(big.data(), 2500));
  EXPECT_EQ(m.GetLength(), 0);
  EXPECT_TRUE(m.IsBad());
  EXPECT_EQ(capture.Count("QNMessage:MakeFrom() length too big; len=2500, max=2000"), 1);
  m.Rewind();
  EXPECT_EQ(m.GetChar(), 0);

  // A received packet may fill all 2000 bytes, one more than the Add calls allow. Success also
  // clears the bad mark set above.
  EXPECT_TRUE(m.MakeFrom(big.data(), 2000));
  EXPECT_EQ(m.GetLength(), 2000);
  EXPECT_FALSE(m.IsBad());
  EXPECT_FALSE(m.MakeFrom(big.data(), -1));
  EXPECT_EQ(m.GetLength(), 0);
}

}  // namespace
