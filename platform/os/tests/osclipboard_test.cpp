#include "platform/os/osclipboard.h"

#include <gtest/gtest.h>

namespace {

TEST(OsClipboard, Latin1AndUtf8ConvertBothWays) {
  const std::string latin1 = "Caf\xE9 \xC5ngstr\xF6m \xFF";
  const std::string utf8 = osLatin1ToUtf8(latin1.c_str());
  EXPECT_EQ(utf8, "Caf\xC3\xA9 \xC3\x85ngstr\xC3\xB6m \xC3\xBF");
  EXPECT_EQ(osUtf8ToLatin1(utf8.c_str()), latin1);
}

TEST(OsClipboard, TextOutsideLatin1OrBrokenBecomesQuestionMarks) {
  struct Case {
    const char* utf8;
    const char* latin1;
  } cases[] = {
      {"\xE2\x82\xAC", "?"},          // euro sign, beyond Latin-1
      {"a\xF0\x9F\x98\x80z", "a?z"},  // four-byte sequence
      {"\xC3", "?"},                  // cut short by the terminator
      {"\x80x", "?x"},                // stray continuation byte
      {"\xC3(", "?("},                // lead byte without continuation
  };
  for (const Case& c : cases)
    EXPECT_EQ(osUtf8ToLatin1(c.utf8), c.latin1) << c.utf8;
  EXPECT_EQ(osUtf8ToLatin1(nullptr), "");
  EXPECT_EQ(osLatin1ToUtf8(nullptr), "");
}

}  // namespace
