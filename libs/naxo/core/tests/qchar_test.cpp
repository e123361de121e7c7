/*
 * Checks the byte and string functions and the wildcard matcher of qchar.h against expectations
 * worked out apart from the tested code. Folding and case conversion run over the byte values 0 to
 * 255; the matcher runs over a table and then against fnmatch for short patterns. Warnings
 * collects what reaches the qwarn handler.
 */
#include "naxo/core/qchar.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "naxo/core/qdebug.h"

namespace {

// The list is static because the handler is a lambda without captures, so two objects alive at
// once would share it. The destructor puts the earlier handler back.
struct Warnings {
  static inline std::vector<std::string> texts;
  QDbgHandler previous;
  Warnings() {
    texts.clear();
    previous = qwarn_set_handler([](const char* t) { texts.emplace_back(t); });
  }
  ~Warnings() { qwarn_set_handler(previous); }
};

char B(int v) {
  return static_cast<char>(v);
}
// Goes through unsigned char: where char is signed, byte 233 would otherwise arrive as -23 and not
// equal the expected number.
int U(char c) {
  return static_cast<unsigned char>(c);
}

// The accent table written out per byte range, independent of the code.
int ExpectedFold(int c) {
  struct Range {
    int from, to;
    char result;
  };
  // The ranges do not overlap, so their order has no effect. Bytes in none of them, such as 215
  // and 247, stay unchanged. 240 gives 'o' although 208 gives 'D'.
  static const Range table[] = {{162, 162, 'c'}, {231, 231, 'c'}, {192, 197, 'A'}, {199, 199, 'C'},
                                {200, 203, 'E'}, {204, 207, 'I'}, {208, 208, 'D'}, {209, 209, 'N'},
                                {210, 214, 'O'}, {216, 216, 'O'}, {217, 220, 'U'}, {221, 221, 'Y'},
                                {224, 229, 'a'}, {232, 235, 'e'}, {236, 239, 'i'}, {240, 240, 'o'},
                                {242, 246, 'o'}, {248, 248, 'o'}, {241, 241, 'n'}, {249, 252, 'u'},
                                {253, 253, 'y'}, {255, 255, 'y'}};
  for (const Range& r : table) {
    if (c >= r.from && c <= r.to) return r.result;
  }
  return c;
}

TEST(QChar, FoldAccentCoversEveryByte) {
  for (int c = 0; c < 256; c++)
    EXPECT_EQ(U(QFoldAccent(B(c))), ExpectedFold(c)) << "byte " << c;
  EXPECT_EQ(QFoldAccent(B(233)), 'e');
}

TEST(QChar, UpperAndLowerCaseEveryByte) {
  for (int c = 0; c < 256; c++) {
    int up = c;
    if (c >= 'a' && c <= 'z') up = c - 32;
    // 240 and 247 are left out of the shift: 247 stays as it is, and 240 becomes '?' on the next
    // line.
    if ((c >= 224 && c <= 239) || (c >= 241 && c <= 246) || (c >= 248 && c <= 253)) up = c - 32;
    if (c == 240) up = '?';
    EXPECT_EQ(U(QToUpper(B(c))), up) << "byte " << c;

    int low = c;
    if (c >= 'A' && c <= 'Z') low = c + 32;
    // Beyond A to Z only 192 is lowered, so the two functions are not inverses: 233 goes up to
    // 201, but 201 stays 201 when lowered.
    if (c == 192) low = 224;
    EXPECT_EQ(U(QToLower(B(c))), low) << "byte " << c;
  }
  EXPECT_EQ(U(QToUpper(B(233))), 201);
  EXPECT_EQ(U(QToLower(B(201))), 201);
  EXPECT_EQ(U(QToLower(B(192))), 224);
}

TEST(QChar, StringCaseAndLineEnds) {
  char upper[] = "ab\xe9z1\xff";
  QStrUpper(upper);
  EXPECT_STREQ(upper, "AB\xc9Z1\xff");
  // Lowering a text knows only A-Z, not even 192.
  char lower[] = "AbZ\xc0\xc9";
  QStrLower(lower);
  EXPECT_STREQ(lower, "abz\xc0\xc9");

  struct Case {
    const char* in;
    const char* out;
  };
  // CR and LF go from the end in whatever mix and number, but a CR inside the text stays.
  const Case cases[] = {
      {"line\r\n", "line"}, {"line\n\r\n\r", "line"}, {"a\rb\n", "a\rb"}, {"\r\n", ""}, {"", ""},
      {"keep", "keep"}};
  for (const Case& c : cases) {
    std::string s = c.in;
    QStripCRLF(s.data());
    EXPECT_STREQ(s.c_str(), c.out) << "input '" << c.in << "'";
  }
  QStrUpper(nullptr);
  QStrLower(nullptr);
  QStripCRLF(nullptr);
}

TEST(QChar, PascalCopyIsCutAt255) {
  Warnings w;
  const unsigned char* p = QC2Pascal("hello");
  ASSERT_EQ(p[0], 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 1), 5), "hello");
  EXPECT_TRUE(w.texts.empty());

  const std::string exact(255, 'x');
  EXPECT_EQ(QC2Pascal(exact.c_str())[0], 255);
  EXPECT_TRUE(w.texts.empty());

  // 300 characters, the z last. The length byte can state at most 255, so p[255] is the last
  // character kept, a y, and the cut gives one warning.
  const std::string longText = std::string(299, 'y') + "z";
  p = QC2Pascal(longText.c_str());
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[255], 'y');
  ASSERT_EQ(w.texts.size(), 1u);
  EXPECT_NE(w.texts[0].find("string is too large"), std::string::npos);
  EXPECT_EQ(QC2Pascal(nullptr)[0], 0);
}

TEST(QChar, LengthAndLowWord) {
  EXPECT_EQ(QStrLen("abc"), 3);
  EXPECT_EQ(QStrLen(""), 0);
  EXPECT_EQ(QStrLen(nullptr), 0);
  EXPECT_EQ(QLowWord(0x12345678), 0x5678);
}

TEST(QMatchWildcard, Cases) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  // A leading ! inverts the result, parentheses are ignored, and case is folded for plain letters
  // but not for the accented bytes of the last row.
  const Case cases[] = {
      {"*.DOF", "track.dof", true},
      {"?", "", false},
      {"*", "", true},
      {"!*.txt", "a.txt", false},
      {"!*.txt", "a.bak", true},
      {"!*.bak", "b.dof", true},
      {"(*).ini", "car.INI", true},
      {"c(a)r", "car", true},
      {"", "", true},
      {"", "a", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*x*", "abxcd", true},
      {"*x*", "abcd", false},
      {"**", "", false},
      {"car*.ini", "car.ini", true},
      {"car*.ini", "car.in", false},
      {"\xc9*", "\xe9t\xe9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QMatchWildcard(c.pattern, c.text), c.match)
        << "'" << c.pattern << "' vs '" << c.text << "'";
  }
  EXPECT_FALSE(QMatchWildcard(nullptr, "a"));
  EXPECT_FALSE(QMatchWildcard("*", nullptr));
}

// Every pattern over {a, b, *, ?} up to 4 characters against every text over
// {a, b, A} up to 4 characters, compared with the C library's fnmatch with
// case folding. Patterns with "**" are left out: a star whose rest could
// match nothing at the end of the text is the one place the two differ.
TEST(QMatchWildcard, AgreesWithFnmatch) {
  // Grows the list while walking it: each string shorter than maxLen adds one longer copy per
  // letter. An index is used because push_back can move the elements.
  auto all = [](const std::string& alphabet, int maxLen) {
    std::vector<std::string> out{""};
    for (size_t start = 0; start < out.size(); start++) {
      if (static_cast<int>(out[start].size()) == maxLen) continue;
      for (char c : alphabet)
        out.push_back(out[start] + c);
    }
    return out;
  };
  const std::vector<std::string> patterns = all("ab*?", 4);
  const std::vector<std::string> texts = all("abA", 4);
  int compared = 0;
  for (const std::string& p : patterns) {
    if (p.find("**") != std::string::npos) continue;
    for (const std::string& t : texts) {
      const bool expected = fnmatch(p.c_str(), t.c_str(), FNM_CASEFOLD) == 0;
      ASSERT_EQ(QMatchWildcard(p.c_str(), t.c_str()), expected) << "'" << p << "' vs '" << t << "'";
      compared++;
    }
  }
  // Guards against a filter that skips too much. 293 of the 341 patterns have no "**", which with
  // 121 texts makes 35453 comparisons.
  EXPECT_GT(compared, 10000);
}

}  // namespace
