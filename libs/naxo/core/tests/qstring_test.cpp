/*
 * Checks qstring in its two kinds, 8-bit and UCS-2: capacity, assignment, appending, comparison,
 * searching, editing, conversion and files. The fixture replaces the warning and error handlers
 * with KeepMessage, so a test can check both a result and the message, or silence, that goes with
 * it. Most groups are tables of inputs and expected texts; RunEdits does this for operations that
 * change a string, with Do and Try adapting member functions to one signature. Many 8-bit
 * operations refuse a UCS-2 string, report that and change nothing, and one table covers those.
 */
#include "naxo/core/qstring.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"
#include "testsupport/tempdir.h"

using ::testing::HasSubstr;

namespace {

// Global because the handler is a plain function that receives nothing but the text. SetUp empties
// it, and tests that check several steps clear it in between.
std::vector<std::string> g_messages;
void KeepMessage(const char* text) {
  // Stores a copy, so the message can be checked after the reporting call has returned.
  g_messages.emplace_back(text);
}

// Collects warnings and errors; runs in its own folder because the log writes QLOG.txt.
class QStringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    // Keeps the previous handlers for TearDown, so that later tests in the same program do not
    // report into this list.
    oldWarn = qwarn_set_handler(KeepMessage);
    oldErr = qerr_set_handler(KeepMessage);
  }
  void TearDown() override {
    qwarn_set_handler(oldWarn);
    qerr_set_handler(oldErr);
  }
  // As a member it exists before SetUp and outlives TearDown, so the handlers are restored while
  // the folder is still there.
  TempDir dir;
  QDbgHandler oldWarn = nullptr;
  QDbgHandler oldErr = nullptr;
};

// Builds a UCS-2 string by assignment: the default string starts as an 8-bit one, and assigning
// char16_t text switches its kind.
qstring Wide(const char16_t* s) {
  qstring w;
  w = s;
  return w;
}

std::u16string WideText(const qstring& s) {
  // GetWide can be null, and a std::u16string must not be built from null. As the result is then
  // empty, tests that care about the kind check IsWide as well.
  return s.GetWide() ? s.GetWide() : u"";
}

// Capacity rules

TEST_F(QStringTest, ConstructionReservesTheSpareCharacters) {
  struct Case {
    const char* what;
    qstring s;
    const char* text;
    int capacity;
  };
  // Text reserves its length plus 32, so "abc" gives 35. A size is taken as it is, but at least 1.
  // A range holds just its characters and the terminator: 1 to 3 of "hello" is "el", capacity 3.
  // The end is exclusive, 0 means the end of the text, and reversed bounds are swapped. For 9 and
  // 2, the 9 is held to the length 5 and the swap gives 2 to 5, "llo".
  const Case cases[] = {
      {"default", qstring(), "", 32},
      {"null text", qstring(static_cast<const char*>(nullptr)), "", 32},
      {"empty text", qstring(""), "", 32},
      {"text", qstring("abc"), "abc", 35},
      {"size", qstring(5), "", 5},
      {"size 0", qstring(0), "", 1},
      {"range", qstring("hello", 1, 3), "el", 3},
      {"range reversed", qstring("hello", 3, 1), "el", 3},
      {"range to end", qstring("hello", 2, 0), "llo", 4},
      {"range past end", qstring("hello", 1, 99), "ello", 5},
      {"range start past end", qstring("hello", 9, 2), "llo", 4},
      {"range of null", qstring(nullptr, 1, 3), "", 1},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.s.cstr(), c.text) << c.what;
    EXPECT_EQ(c.s.GetCapacity(), c.capacity) << c.what;
    EXPECT_FALSE(c.s.IsWide()) << c.what;
  }
}

TEST_F(QStringTest, CopyReservesLengthPlus33ForBothKinds) {
  qstring narrow("abc");
  // The copy's capacity follows from the length, 3 + 33 = 36, and not from the 35 of the source.
  // The UCS-2 copy below also gets 36, although its source has just 4.
  qstring copy(narrow);
  EXPECT_STREQ(copy.cstr(), "abc");
  EXPECT_EQ(copy.GetCapacity(), 36);
  // The copy must own its buffer, or this append would show up in the source.
  copy += "d";
  EXPECT_STREQ(narrow.cstr(), "abc");

  qstring wide;
  wide = u"xyz";
  EXPECT_EQ(wide.GetCapacity(), 4);
  qstring wideCopy(wide);
  EXPECT_TRUE(wideCopy.IsWide());
  EXPECT_EQ(WideText(wideCopy), u"xyz");
  EXPECT_EQ(wideCopy.GetCapacity(), 36);
}

TEST_F(QStringTest, GrowthIsExactAndNeverShrinks) {
  qstring s(4);
  // Growth takes what the text and its terminator need and no more: 6 + 1 = 7, then 8 + 1 = 9,
  // then 9 + 1 = 10. Code that appends in a loop should therefore reserve with Resize first.
  s = "abcdef";
  EXPECT_EQ(s.GetCapacity(), 7);
  s += "gh";
  EXPECT_EQ(s.GetCapacity(), 9);
  s += 'i';
  EXPECT_EQ(s.GetCapacity(), 10);
  s = "ab";
  EXPECT_EQ(s.GetCapacity(), 10);
  // A smaller size is ignored, and a larger one keeps the text.
  s.Resize(8);
  EXPECT_EQ(s.GetCapacity(), 10);
  s.Resize(50);
  EXPECT_EQ(s.GetCapacity(), 50);
  EXPECT_STREQ(s.cstr(), "ab");

  // The 32 spare characters take 31 appended ones without growing.
  qstring t("");
  t += std::string(31, 'x').c_str();
  EXPECT_EQ(t.GetCapacity(), 32);
  t += "y";
  EXPECT_EQ(t.GetCapacity(), 33);
  EXPECT_EQ(t.GetLength(), 32);
}

TEST_F(QStringTest, AssignmentRules) {
  qstring s(4);
  // "12345" needs 6 characters with its terminator, yet assigning a number raises the capacity
  // from 4 to 32.
  s = 12345;
  EXPECT_STREQ(s.cstr(), "12345");
  EXPECT_EQ(s.GetCapacity(), 32);
  s = -7;
  EXPECT_STREQ(s.cstr(), "-7");

  // A C text turns a UCS-2 string into an 8-bit one of exact size.
  qstring w = Wide(u"wide text");
  w = "ab";
  EXPECT_FALSE(w.IsWide());
  EXPECT_STREQ(w.cstr(), "ab");
  EXPECT_EQ(w.GetCapacity(), 3);

  // A null text empties and keeps the kind.
  qstring n("abc");
  // The cast picks the 8-bit overload; a bare nullptr would fit the char16_t one equally well and
  // not compile.
  n = static_cast<const char*>(nullptr);
  EXPECT_TRUE(n.IsEmpty());
  EXPECT_EQ(n.GetCapacity(), 35);
  qstring nw = Wide(u"abc");
  nw = static_cast<const char*>(nullptr);
  EXPECT_TRUE(nw.IsWide());
  EXPECT_TRUE(nw.IsEmpty());

  // Assigning a string keeps its kind; assigning a part of itself is safe.
  qstring a("x");
  a = Wide(u"uv");
  EXPECT_TRUE(a.IsWide());
  EXPECT_EQ(WideText(a), u"uv");
  a = qstring("back");
  EXPECT_FALSE(a.IsWide());
  const qstring& alias = a;
  a = alias;
  EXPECT_STREQ(a.cstr(), "back");
  // The source lies inside the string's own buffer, so the assignment must cope with the overlap
  // and not release the buffer before it has copied "ck".
  a = a.cstr() + 2;
  EXPECT_STREQ(a.cstr(), "ck");
  qstring b = Wide(u"hello");
  b = b.GetWide() + 3;
  EXPECT_EQ(WideText(b), u"lo");
}

TEST_F(QStringTest, FreeAndClear) {
  qstring s("abc");
  // Clear keeps the buffer and its capacity, while Free gives it up. After Free, cstr must still
  // return a valid empty text, and the next append allocates just what it needs, 5 + 1 = 6.
  s.Clear();
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.GetCapacity(), 35);
  s.Free();
  EXPECT_EQ(s.GetCapacity(), 0);
  EXPECT_STREQ(s.cstr(), "");
  EXPECT_EQ(s.GetLength(), 0);
  s += "again";
  EXPECT_STREQ(s.cstr(), "again");
  EXPECT_EQ(s.GetCapacity(), 6);

  qstring w = Wide(u"ab");
  // Empties the string and hands out its buffer. An 8-bit string has no such buffer and gives
  // null.
  char16_t* buf = w.EmptyWide();
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(qstring("x").EmptyWide(), nullptr);
}

// Appending and concatenating

TEST_F(QStringTest, Appending) {
  qstring s("n=");
  s += 42;
  s += ',';
  s += 7L;
  s += ' ';
  s += 1.5f;
  // A zero character, a null text and an empty text add nothing. Without that rule, the zero would
  // hide what is appended after it.
  s += '\0';
  s += static_cast<const char*>(nullptr);
  s += "";
  EXPECT_STREQ(s.cstr(), "n=42,7 1.500000");

  qstring self("ab");
  // Here the source is the buffer that may have to grow, so the old text must stay readable until
  // it is copied. The second append starts at offset 3 of "abab" and adds "b".
  self += self;
  EXPECT_STREQ(self.cstr(), "abab");
  self += self.cstr() + 3;
  EXPECT_STREQ(self.cstr(), "ababb");
  self.Append(qstring("!"));
  EXPECT_STREQ(self.cstr(), "ababb!");
}

TEST_F(QStringTest, ConcatenationResultHasCopyCapacity) {
  qstring a("ab");
  qstring sum = a + "cd";
  EXPECT_STREQ(sum.cstr(), "abcd");
  // A sum has the capacity of a copy, its length plus 33, even if the right side is empty.
  EXPECT_EQ(sum.GetCapacity(), 4 + 33);
  qstring sum2 = a + qstring("xyz");
  EXPECT_STREQ(sum2.cstr(), "abxyz");
  EXPECT_EQ(sum2.GetCapacity(), 5 + 33);
  qstring same = a + "";
  EXPECT_STREQ(same.cstr(), "ab");
  EXPECT_EQ(same.GetCapacity(), 2 + 33);
  EXPECT_STREQ((a + static_cast<const char*>(nullptr)).cstr(), "ab");
  EXPECT_STREQ(a.cstr(), "ab");
}

TEST_F(QStringTest, UnicodeStringMeetsEightBitOperationsAsPlaceholder) {
  // Read as 8-bit text, a UCS-2 string gives a fixed placeholder. It then goes through appending
  // and concatenation like normal text, without a message.
  qstring w = Wide(u"wide");
  EXPECT_STREQ(w.cstr(), "<unicodestr-nyi>");

  qstring a("x=");
  a += w;
  EXPECT_STREQ(a.cstr(), "x=<unicodestr-nyi>");
  qstring b("y=");
  b.Append(w);
  EXPECT_STREQ(b.cstr(), "y=<unicodestr-nyi>");
  EXPECT_STREQ((qstring("z=") + w).cstr(), "z=<unicodestr-nyi>");
  EXPECT_STREQ((w + "!").cstr(), "<unicodestr-nyi>!");
  EXPECT_TRUE(g_messages.empty());

  // Appending 8-bit text to the UCS-2 string itself is refused.
  w += "more";
  EXPECT_EQ(WideText(w), u"wide");
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_THAT(g_messages[0], HasSubstr("qstring:operator+=(const char*) nyi for unicode"));
}

// Comparison

TEST_F(QStringTest, FoldedOrdering) {
  struct Case {
    const char* a;
    const char* b;
    bool less, lessEq, greaterEq, greater;
  };
  // Letters are compared in lower case, so "Zebra" comes after "apple" although 'Z' (90) is below
  // 'a' (97). A text that is the start of another is the smaller one. "abc" and "ABC" are both <=
  // and >= each other, while operator== tells them apart, so the ordering must not be used to
  // decide equality.
  const Case cases[] = {
      {"Zebra", "apple", false, false, true, true}, {"apple", "Zebra", true, true, false, false},
      {"abc", "abc", false, true, true, false},     {"ab", "ABC", true, true, false, false},
      {"abc", "ABCD", true, true, false, false},    {"abc", "ABC", false, true, true, false},
      {"ABCD", "abc", false, false, true, true},    {"", "a", true, true, false, false},
      {"a", "", false, false, true, true},          {"", "", false, true, true, false},
      {"a_", "aB", true, true, false, false},   // '_' (95) is below 'B' only once 'B' is folded to
                                                // 'b'
      {"\xe9", "z", false, false, true, true},  // bytes compare unsigned
  };
  for (const Case& c : cases) {
    qstring a(c.a), b(c.b);
    EXPECT_EQ(a < b, c.less) << c.a << " < " << c.b;
    EXPECT_EQ(a <= b, c.lessEq) << c.a << " <= " << c.b;
    EXPECT_EQ(a >= b, c.greaterEq) << c.a << " >= " << c.b;
    EXPECT_EQ(a > b, c.greater) << c.a << " > " << c.b;
  }
}

TEST_F(QStringTest, EqualityIsCaseSensitive) {
  qstring s("Abc");
  EXPECT_TRUE(s == "Abc");
  EXPECT_FALSE(s == "abc");
  EXPECT_TRUE(s != "abc");
  EXPECT_FALSE(s != "Abc");
  EXPECT_TRUE(s == qstring("Abc"));
  EXPECT_FALSE(s == qstring("Ab"));
  EXPECT_TRUE(s != qstring("ABC"));
  EXPECT_TRUE(qstring() == "");
  // A null text counts as empty.
  EXPECT_TRUE(qstring() == static_cast<const char*>(nullptr));
  EXPECT_TRUE(g_messages.empty());

  // A UCS-2 string compares its characters with the bytes of a text.
  qstring w = Wide(u"Abc");
  // Comparing with a C text by == is silent. The next three comparisons give the right answer too
  // but report a message each, hence the three expected below.
  EXPECT_TRUE(w == "Abc");
  EXPECT_FALSE(w == "Ab");
  EXPECT_TRUE(g_messages.empty());
  EXPECT_TRUE(w == s);
  EXPECT_FALSE(w != s);
  EXPECT_TRUE(w != "x");
  ASSERT_EQ(g_messages.size(), 3u);
  EXPECT_THAT(g_messages[0], HasSubstr("qstring::friend operator==(qstring&x,qstring&y) NYI"));
  EXPECT_THAT(g_messages[1], HasSubstr("qstring::friend operator!=(qstring&x,qstring&) NYI"));
  EXPECT_THAT(g_messages[2], HasSubstr("qstring::friend operator!=(qstring&x,const char*) NYI"));
}

// Access and search

TEST_F(QStringTest, IndexOutsideTheTextWarnsAndGivesTheTerminator) {
  qstring s("abc");
  const qstring& cs = s;
  // The index operator returns a pointer to the character, not the character, hence the star.
  EXPECT_EQ(*s[0], 'a');
  // Index 3, the terminator of "abc", is still in range and gives no warning.
  EXPECT_EQ(s[3], s.cstr() + 3);
  EXPECT_EQ(cs[3], s.cstr() + 3);
  EXPECT_TRUE(g_messages.empty());

  // Outside 0..3 the result is a pointer to the terminator, so a caller that reads through it sees
  // the end of the text and not foreign memory.
  EXPECT_EQ(s[4], s.cstr() + 3);
  EXPECT_EQ(s[-1], s.cstr() + 3);
  EXPECT_EQ(cs[4], s.cstr() + 3);
  ASSERT_EQ(g_messages.size(), 3u);
  EXPECT_EQ(g_messages[0], "qstring(abc): ([]) index 4 out of range (0..3)\n");
  EXPECT_EQ(g_messages[1], "qstring(abc): ([]) index -1 out of range (0..3)\n");
  EXPECT_EQ(g_messages[2], "qstring(abc): (const[]) index 4 out of range (0..3)\n");

  *s[1] = 'X';
  EXPECT_STREQ(s.cstr(), "aXc");
}

TEST_F(QStringTest, SearchAndTests) {
  qstring s("path/to/File.txt");
  EXPECT_EQ(s.GetLength(), 16);
  EXPECT_EQ(s.FindChar('/'), 4);
  EXPECT_EQ(s.FindChar('#'), -1);
  // The terminator is not part of the text, so looking for 0 finds nothing.
  EXPECT_EQ(s.FindChar(0), -1);
  // Where char is signed, 0xe9 is negative; the search must treat both sides alike to find it.
  EXPECT_EQ(qstring("caf\xe9").FindChar('\xe9'), 3);
  EXPECT_EQ(s.Find("to"), 5);
  EXPECT_EQ(s.Find("xyz"), -1);
  // Unlike strstr, which finds an empty pattern at the start, Find gives -1. EndsAt below does
  // accept an empty text.
  EXPECT_EQ(s.Find(""), -1);
  EXPECT_EQ(s.Find(nullptr), -1);
  EXPECT_EQ(qstring().Find("a"), -1);
  EXPECT_TRUE(s.Contains("File"));
  EXPECT_FALSE(s.Contains("file"));
  EXPECT_FALSE(s.Contains(""));
  EXPECT_FALSE(qstring().Contains("a"));
  EXPECT_TRUE(s.ContainsUppercase());
  // Uppercase means A to Z here; the Latin-1 capital 0xc9 does not count.
  EXPECT_FALSE(qstring("lower \xc9").ContainsUppercase());
  EXPECT_EQ(s.Count('t'), 4);
  EXPECT_EQ(s.Count('q'), 0);
  EXPECT_TRUE(s.EndsAt(".txt"));
  EXPECT_FALSE(s.EndsAt(".TXT"));
  EXPECT_TRUE(s.EndsAt(""));
  EXPECT_FALSE(qstring("txt").EndsAt(".txt"));

  struct NumberCase {
    const char* text;
    bool number, isFloat;
  };
  // IsNumber wants at least one character and digits alone, without sign or space. IsFloat also
  // allows one dot, so a lone "." passes while "1.2.3" and "-1" fail.
  const NumberCase numbers[] = {
      {"123", true, true},     {"", false, false},   {"1.5", false, true},  {".", false, true},
      {"1.2.3", false, false}, {"-1", false, false}, {"12a", false, false}, {" 1", false, false},
  };
  for (const NumberCase& n : numbers) {
    EXPECT_EQ(qstring(n.text).IsNumber(), n.number) << n.text;
    EXPECT_EQ(qstring(n.text).IsFloat(), n.isFloat) << n.text;
  }
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(QStringTest, WideSearch) {
  qstring w = Wide(u"h\u00e9llo\u4e16");
  // The length counts char16_t units, so the two characters outside ASCII take one each.
  EXPECT_EQ(w.GetLength(), 6);
  EXPECT_EQ(w.FindChar(u'l'), 2);
  EXPECT_EQ(w.FindChar(0x4e16), 5);
  EXPECT_EQ(w.FindChar(u'z'), -1);
  EXPECT_TRUE(w.BeginsWith(u"h\u00e9l"));
  EXPECT_TRUE(w.BeginsWith(u""));
  EXPECT_FALSE(w.BeginsWith(u"hel"));
  EXPECT_FALSE(w.BeginsWith(u"h\u00e9llo\u4e16!"));
  EXPECT_TRUE(g_messages.empty());

  EXPECT_FALSE(qstring("abc").BeginsWith(u"a"));
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_THAT(g_messages[0], HasSubstr("qstring:BeginsWith() NYI for ASCII"));
}

// Editing

struct EditCase {
  const char* what;
  const char* before;
  std::function<bool(qstring&)> edit;  // result of the operation, true for void ones
  const char* after;
  bool result;
};

// Gives each case a fresh string and checks both the returned value and the text, since an edit
// could change one and get the other wrong.
void RunEdits(const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) {
    qstring s(c.before);
    EXPECT_EQ(c.edit(s), c.result) << c.what << " on '" << c.before << "'";
    EXPECT_STREQ(s.cstr(), c.after) << c.what << " on '" << c.before << "'";
  }
}

// Adapts an edit without a result to the table's signature; the true it returns says nothing about
// whether the text changed. The member pointer is captured by value because the lambda outlives
// this call.
auto Do(void (qstring::*op)()) {
  return [op](qstring& s) {
    (s.*op)();
    return true;
  };
}
// Passes on the operation's own result, so the table can also check when it says that nothing was
// done.
auto Try(bool (qstring::*op)()) {
  return [op](qstring& s) { return (s.*op)(); };
}

TEST_F(QStringTest, ReplaceAndReplaceAll) {
  auto replace = [](const char* p, const char* w) {
    // Captures the pointers and not the texts. That is enough here, because string literals live
    // as long as the program.
    return [p, w](qstring& s) { return s.Replace(p, w); };
  };
  auto replaceAll = [](const char* p, const char* w) {
    return [p, w](qstring& s) {
      s.ReplaceAll(p, w);
      return true;
    };
  };
  // Replace returns false when nothing changes, which includes replacing a text by itself, and a
  // null replacement deletes. ReplaceAll goes on after the text it has inserted: "aXa" with X to
  // XX ends as "aXXa", where scanning the new text again would find X without end.
  RunEdits({
      {"first only", "aXbXc", replace("X", "--"), "a--bXc", true},
      {"delete", "aXbXc", replace("X", ""), "abXc", true},
      {"null with", "aXbXc", replace("X", nullptr), "abXc", true},
      {"same text", "aXbXc", replace("X", "X"), "aXbXc", false},
      {"empty pattern", "aXbXc", replace("", "Y"), "aXbXc", false},
      {"absent", "aXbXc", replace("Q", "Y"), "aXbXc", false},
      {"empty string", "", replace("X", "Y"), "", false},
      {"all deleted", "aXbXc", replaceAll("X", ""), "abc", true},
      {"all longer", "a\\b\\c", replaceAll("\\", "//"), "a//b//c", true},
      {"contains pattern", "aXa", replaceAll("X", "XX"), "aXXa", true},
      {"contains pattern 2", "XX", replaceAll("X", "aXb"), "aXbaXb", true},
      {"same all", "aXa", replaceAll("X", "X"), "aXa", true},
      {"chars", "a.b.c",
       [](qstring& s) {
         s.ReplaceAll('.', '/');
         return true;
       },
       "a/b/c", true},
  });
}

TEST_F(QStringTest, CuttingAndDeleting) {
  auto deleteAt = [](int pos) {
    return [pos](qstring& s) {
      s.DeleteChar(pos);
      return true;
    };
  };
  // Slash and backslash both separate folders, and the last one decides. CutFile keeps what is
  // before it and CutPath what is after it; without a separator both return false and keep the
  // text. CutUnderscoredNumber takes the last underscore and its digits, so "a_1_2" becomes "a_1",
  // but it refuses "_12", which would leave nothing. The space cutters stop at a tab, and
  // CutTrailingCRLF takes a mix of both characters in whatever order. Deleting at the terminator
  // or before the start does nothing.
  RunEdits({
      {"cut file", "a/b\\c.txt", Try(&qstring::CutFile), "a/b", true},
      {"cut file slash", "dir/file", Try(&qstring::CutFile), "dir", true},
      {"cut file none", "file", Try(&qstring::CutFile), "file", false},
      {"cut path", "a\\b/c.txt", Try(&qstring::CutPath), "c.txt", true},
      {"cut path trailing", "dir/", Try(&qstring::CutPath), "", true},
      {"cut path none", "c.txt", Try(&qstring::CutPath), "c.txt", false},
      {"cut ext", "a.b.c", Try(&qstring::CutExtension), "a.b", true},
      {"cut ext none", "abc", Try(&qstring::CutExtension), "abc", false},
      {"underscored", "car_12", Try(&qstring::CutUnderscoredNumber), "car", true},
      {"underscored bare", "abc_", Try(&qstring::CutUnderscoredNumber), "abc", true},
      {"underscored last", "a_1_2", Try(&qstring::CutUnderscoredNumber), "a_1", true},
      {"no underscore", "car12", Try(&qstring::CutUnderscoredNumber), "car12", false},
      {"only number", "_12", Try(&qstring::CutUnderscoredNumber), "_12", false},
      {"letter after", "car_1a", Try(&qstring::CutUnderscoredNumber), "car_1a", false},
      {"underscored empty", "", Try(&qstring::CutUnderscoredNumber), "", false},
      {"leading spaces", "  \ta ", Do(&qstring::CutLeadingSpaces), "\ta ", true},
      {"trailing spaces", " a\t  ", Do(&qstring::CutTrailingSpaces), " a\t", true},
      {"all spaces", "   ", Do(&qstring::CutTrailingSpaces), "", true},
      {"trailing crlf", "line\r\n\n\r", Do(&qstring::CutTrailingCRLF), "line", true},
      {"trailing lf", "a\nb\n", Do(&qstring::CutTrailingLF), "a\nb", true},
      {"first char", "abc", Do(&qstring::RemoveFirstChar), "bc", true},
      {"first of empty", "", Do(&qstring::RemoveFirstChar), "", true},
      {"last char", "abc", Do(&qstring::RemoveLastChar), "ab", true},
      {"last of empty", "", Do(&qstring::RemoveLastChar), "", true},
      {"delete middle", "abc", deleteAt(1), "ac", true},
      {"delete at end", "abc", deleteAt(3), "abc", true},
      {"delete negative", "abc", deleteAt(-1), "abc", true},
  });
}

TEST_F(QStringTest, CharacterEdits) {
  auto capitalize = [](int onlyFirst) {
    return [onlyFirst](qstring& s) {
      s.Capitalize(onlyFirst);
      return true;
    };
  };
  // ToLower leaves bytes above 127 alone, but ToUpper and Capitalize also raise Latin-1 letters:
  // 0xe9 - 0x20 = 0xc9. Capitalize lowers the rest of a word; with 1 it raises just the first
  // word, so " hELLO wORLD" becomes " Hello world". ConvertKalmaro turns 0x91 and 0x92 into an
  // apostrophe.
  RunEdits({
      {"lower", "MiXeD \xc9\xc0", Do(&qstring::ToLower), "mixed \xc9\xc0", true},
      {"upper", "mixed \xe9\xf0\xff", Do(&qstring::ToUpper), "MIXED \xc9?\xff", true},
      {"capitalize", "  hELLO wORLD  x", capitalize(0), "  Hello World  X", true},
      {"capitalize latin-1", "\xe9t\xc9 \xe0", capitalize(0), "\xc9t\xc9 \xc0", true},
      {"capitalize first", " hELLO wORLD", capitalize(1), " Hello world", true},
      {"kalmaro", "it\x92s \x91q\x92", Do(&qstring::ConvertKalmaro), "it's 'q'", true},
      {"reverse", "abcd", Do(&qstring::Reverse), "dcba", true},
      {"reverse odd", "abc", Do(&qstring::Reverse), "cba", true},
      {"backslashes", "\\a\\\\b\\", Do(&qstring::RemoveBackslashes), "ab", true},
      {"ampersands", "&a&&b&", Do(&qstring::DoubleAmpersands), "&&a&&&&b&&", true},
      {"no ampersand", "ab", Do(&qstring::DoubleAmpersands), "ab", true},
  });
}

TEST_F(QStringTest, Substrings) {
  struct Case {
    const char* text;
    int from, to;
    const char* result;
  };
  // Here the end is inclusive, unlike the range constructor: 1 to 3 of "hello" is "ell". An end of
  // -1 means the last character. Start positions are held inside the text, so -5 becomes 0 and 9
  // becomes 4, which gives "o". Reversed bounds are not swapped but give an empty result.
  const Case cases[] = {
      {"hello", 1, -1, "ello"}, {"hello", 3, 1, ""},  {"hello", -5, 99, "hello"},
      {"hello", 0, 0, "h"},     {"hello", 4, 4, "o"}, {"hello", 9, -1, "o"},
      {"hello", 1, 3, "ell"},   {"hello", 2, -7, ""}, {"", 0, -1, ""},
      {"", 3, 1, ""},           {"", -1, 5, ""},
  };
  for (const Case& c : cases) {
    qstring s(c.text);
    EXPECT_STREQ(s.GetSubstring(c.from, c.to).cstr(), c.result)
        << "'" << c.text << "' (" << c.from << ", " << c.to << ")";
    EXPECT_STREQ(s.cstr(), c.text);
  }
}

TEST_F(QStringTest, GetLineTakesTheFirstLineOffTheFront) {
  qstring s("one\r\ntwo\n\nthree");
  // Returns the first line without its line end and removes both from the string.
  EXPECT_STREQ(s.GetLine().cstr(), "one");
  EXPECT_STREQ(s.cstr(), "two\n\nthree");
  EXPECT_STREQ(s.GetLine().cstr(), "two");
  EXPECT_STREQ(s.GetLine().cstr(), "");
  EXPECT_STREQ(s.cstr(), "three");
  // "three" has no line end, so the result is empty and the text stays. A loop must not run until
  // the string is empty, and an empty result alone does not tell a blank line from an unfinished
  // one.
  EXPECT_STREQ(s.GetLine().cstr(), "");
  EXPECT_STREQ(s.cstr(), "three");
}

// URL coding

TEST_F(QStringTest, UrlCoding) {
  struct Case {
    const char* plain;
    const char* encoded;
  };
  // Letters and digits stay, a space becomes '+', and the other bytes become a percent sign with
  // two capital hex digits, so 0xe9 is "%E9".
  const Case cases[] = {
      {"a b&c", "a+b%26c"},     {"", ""},
      {"AZaz09", "AZaz09"},     {"caf\xe9/?", "caf%E9%2F%3F"},
      {"100% +", "100%25+%2B"}, {"\x01\x7f\xff", "%01%7F%FF"},
  };
  for (const Case& c : cases) {
    qstring s(c.plain);
    s.URLEncode();
    EXPECT_STREQ(s.cstr(), c.encoded) << c.plain;
    s.URLDecode();
    EXPECT_STREQ(s.cstr(), c.plain) << c.encoded;
  }

  std::string all;
  // Starts at 1 because a zero byte would end the C text.
  for (int b = 1; b < 256; b++)
    all += static_cast<char>(b);
  qstring s(all.c_str());
  s.URLEncode();
  // Of 255 bytes, 62 are letters and digits, one is the space, and the other 192 take three
  // characters each: 62 + 1 + 576 = 639.
  EXPECT_EQ(s.GetLength(), 62 + 1 + 3 * (255 - 62 - 1));
  s.URLDecode();
  EXPECT_EQ(std::string(s.cstr()), all);
}

TEST_F(QStringTest, UrlDecodingEdges) {
  struct Case {
    const char* encoded;
    const char* decoded;
  };
  // A cut-off escape at the end stops the whole decoding, so even the '+' of "a+b%4" stays,
  // whereas QSplit turns "x+y%2" into "x y%2". In "%%41" the second percent sign is a bad high
  // digit worth 0 and the 4 is the low digit, which gives 0x04 and leaves "1". That expected text
  // is written in two parts because "\x041" would read as one escape. A decoded zero byte ends the
  // text.
  const Case cases[] = {
      {"ab%4", "ab%4"},  // a cut-off escape leaves everything as it was
      {"a+b%4", "a+b%4"},
      {"%", "%"},
      {"%41%", "%41%"},
      {"%41", "A"},
      {"%6a%6A", "jj"},
      {"%G1", "\x01"},  // a bad high digit counts as 0
      {"%4G", "\x40"},  // a bad low digit adds nothing
      {"%%41",
       "\x04"
       "1"},
      {"a%00b", "a"},
  };
  for (const Case& c : cases) {
    qstring s(c.encoded);
    s.URLDecode();
    EXPECT_STREQ(s.cstr(), c.decoded) << c.encoded;
  }
}

// Environment expansion and identifiers

TEST_F(QStringTest, EnvironmentExpansion) {
  setenv("TOVIK_QSTRING_VAR", "val", 1);
  setenv("TOVIK_QSTRING_EMPTY", "", 1);
  // The variable could come from the environment the test was started in, so it is removed to make
  // the unset case certain.
  unsetenv("TOVIK_QSTRING_UNSET");
  struct Case {
    const char* text;
    const char* result;
  };
  // An unset or empty variable leaves nothing behind, and neither does "%%", whose name is empty.
  // A percent sign without a partner takes the rest of the text as the name: "end
  // %TOVIK_QSTRING_VAR" still expands, and "100%" loses its sign.
  const Case cases[] = {
      {"%TOVIK_QSTRING_VAR%/x", "val/x"},
      {"%TOVIK_QSTRING_UNSET%x", "x"},
      {"a%TOVIK_QSTRING_EMPTY%b", "ab"},
      {"a%%b", "ab"},
      {"p/%TOVIK_QSTRING_VAR%%TOVIK_QSTRING_VAR%", "p/valval"},
      {"end %TOVIK_QSTRING_VAR", "end val"},
      {"100%", "100"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const Case& c : cases) {
    qstring s(c.text);
    s.Convertenv();
    EXPECT_STREQ(s.cstr(), c.result) << c.text;
  }
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(QStringTest, EnvironmentExpansionStaysInsideItsBuffers) {
  std::string big(6000, 'v');
  setenv("TOVIK_QSTRING_BIG", big.c_str(), 1);
  qstring s("%TOVIK_QSTRING_BIG%%TOVIK_QSTRING_BIG%tail");
  s.Convertenv();
  // The full result would have 6000 + 6000 + 4 = 12004 characters. It is cut to 10239, which makes
  // 10240 with the terminator, so the second value ends after 4239 characters and "tail" is lost.
  EXPECT_EQ(s.GetLength(), 10239);
  EXPECT_EQ(std::string(s.cstr()), std::string(10239, 'v'));
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_THAT(g_messages[0], HasSubstr("cut"));

  g_messages.clear();
  // A name of 300 characters is too long to look up. It expands to nothing with a warning, and the
  // text after its closing percent sign is kept.
  std::string longName = "a%" + std::string(300, 'N') + "%b";
  qstring n(longName.c_str());
  n.Convertenv();
  EXPECT_STREQ(n.cstr(), "ab");
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_THAT(g_messages[0], HasSubstr("variable name"));

  // Plain text without a variable is held to the same length.
  std::string longText(20000, 'x');
  qstring t(longText.c_str());
  t.Convertenv();
  EXPECT_EQ(t.GetLength(), 10239);
}

TEST_F(QStringTest, MakeID) {
  struct Case {
    const char* text;
    const char* id;
  };
  // Letters become capitals and accented ones lose their accent, a space becomes an underscore,
  // and other signs are dropped: "my car #1" loses its '#', and "a-b_c" its hyphen. If nothing is
  // left the result is "_", so an identifier is not empty.
  const Case cases[] = {
      {"my car #1", "MY_CAR_1"}, {"!!", "_"},       {"", "_"},
      {"\xe9t\xe9 2", "ETE_2"},  {"a-b_c", "AB_C"},
  };
  for (const Case& c : cases) {
    qstring s(c.text);
    s.MakeID();
    EXPECT_STREQ(s.cstr(), c.id) << c.text;
  }
  qstring longText(std::string(300, 'a').c_str());
  longText.MakeID();
  // Identifiers end at 255 characters; the rest is dropped without failing.
  EXPECT_EQ(std::string(longText.cstr()), std::string(255, 'A'));
}

// Conversions

TEST_F(QStringTest, WideConversions) {
  qstring s("A\xe9z");
  s.ASCII2UC();
  ASSERT_TRUE(s.IsWide());
  // The byte 0xe9 must widen to 0x00e9. Widened as a signed char it would become 0xffe9.
  EXPECT_EQ(WideText(s), u"A\u00e9z");
  s.ASCII2UC();
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_THAT(g_messages[0], HasSubstr("qstring::ASCII2UC(); string is already unicode"));

  qstring w = Wide(u"a\u00ff\u0100\u4e16");
  w.UC2ASCII();
  EXPECT_FALSE(w.IsWide());
  // Characters up to 0xff keep their value as one byte, and higher ones become '?', so going back
  // to UCS-2 does not restore them. A second call changes nothing and, unlike ASCII2UC, is not
  // tested for a message.
  EXPECT_STREQ(w.cstr(), "a\xff??");
  w.UC2ASCII();
  EXPECT_STREQ(w.cstr(), "a\xff??");

  // Four hex digits make one character: 0041 is 'A' and 4E16 the second one. The three digits left
  // over are dropped.
  qstring q("00414E16004");
  q.Q2UC();
  ASSERT_TRUE(q.IsWide());
  EXPECT_EQ(WideText(q), u"A\u4e16");
  g_messages.clear();
  q.Q2UC();
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_THAT(g_messages[0], HasSubstr("qstring::Q2UC(); string is already unicode"));

  // Two digits make one byte, 41, 4a and 6b giving "AJk". The single 7 at the end is dropped.
  qstring h("414a6b7");
  h.FromHex();
  EXPECT_STREQ(h.cstr(), "AJk");

  g_messages.clear();
  qstring u("x");
  u.UC2QC();
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_THAT(g_messages[0], HasSubstr("UC2QC nyi"));
}

TEST_F(QStringTest, WideAwareEdits) {
  // These edits do work on UCS-2 strings, apart from Reverse, which leaves the text as it is
  // without a message.
  qstring w = Wide(u"abc\r\n");
  w.CutTrailingCRLF();
  EXPECT_EQ(WideText(w), u"abc");
  w.RemoveFirstChar();
  EXPECT_EQ(WideText(w), u"bc");
  w.RemoveLastChar();
  EXPECT_EQ(WideText(w), u"b");
  w = u"xyz";
  w.DeleteChar(1);
  EXPECT_EQ(WideText(w), u"xz");
  w.Reverse();
  EXPECT_EQ(WideText(w), u"xz");
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(QStringTest, EightBitOperationsOnWideStringsReportAndChangeNothing) {
  struct Case {
    // Checks inside the operations cover the value returned on refusal: false, 0, -1 or an empty
    // string, while GetSubstring returns the whole text.
    std::function<void(qstring&)> op;
    const char* message;
  };
  const Case cases[] = {
      {[](qstring& s) { s.ConvertKalmaro(); }, "qstring::ConvertKalmaro() nyi for unicode"},
      {[](qstring& s) { EXPECT_FALSE(s.Contains("a")); },
       "qstring:Contains(const char*) NYI for UC"},
      {[](qstring& s) { EXPECT_FALSE(s.ContainsUppercase()); },
       "qstring:ContainsUppercase() NYI for UC"},
      {[](qstring& s) { EXPECT_EQ(s.Count('a'), 0); }, "qstring:Count(c) NYI for UC"},
      {[](qstring& s) { s.ReplaceAll('a', 'b'); }, "qstring:ReplaceAll(from,to) NYI for Unicode"},
      {[](qstring& s) { EXPECT_FALSE(s.CutFile()); }, "qstring:CutFile() NYI for Unicode"},
      {[](qstring& s) { EXPECT_FALSE(s.CutPath()); }, "qstring:CutPath() NYI for Unicode"},
      {[](qstring& s) { EXPECT_FALSE(s.CutExtension()); },
       "qstring:CutExtension() NYI for Unicode"},
      {[](qstring& s) { s.Capitalize(0); }, "qstring:Capitalize() NYI for Unicode"},
      {[](qstring& s) { s.CutTrailingSpaces(); }, "qstring:CutTrailingSpaces() NYI for Unicode"},
      {[](qstring& s) { s.CutLeadingSpaces(); }, "qstring:CutLeadingSpaces() NYI for Unicode"},
      {[](qstring& s) { s.CutTrailingLF(); }, "qstring:CutTrailingLF() NYI for Unicode"},
      {[](qstring& s) { EXPECT_FALSE(s.IsNumber()); }, "qstring:IsNumber() nyi for UC"},
      {[](qstring& s) { EXPECT_FALSE(s.IsFloat()); }, "qstring:IsFloat() nyi for UC"},
      {[](qstring& s) { EXPECT_FALSE(s.CutUnderscoredNumber()); },
       "qstring:CutUnderscoredNumber() nyi for UC"},
      {[](qstring& s) { EXPECT_EQ(WideText(s.GetSubstring(0, 1)), u" a_1.\n "); },
       "qstring:GetSubstring() NYI for Unicode"},
      {[](qstring& s) { s.Convertenv(); }, "qstring:Convertenv() nyi for UC"},
      {[](qstring& s) { s.MakeID(); }, "qstring:MakeID() nyi for UC"},
      {[](qstring& s) { EXPECT_TRUE(s.GetLine().IsEmpty()); }, "qstring:GetLine() NYI for Unicode"},
      {[](qstring& s) { EXPECT_EQ(s.Find("a"), -1); }, "qstring:Find() nyi for unicode"},
      {[](qstring& s) { EXPECT_FALSE(s.EndsAt(" ")); }, "qstring:EndsAt() NYI for Unicode"},
      {[](qstring& s) { EXPECT_FALSE(s.ToFile("wide.txt")); }, "qstring:ToFile() NYI for unicode"},
      {[](qstring& s) { s += "x"; }, "qstring:operator+=(const char*) nyi for unicode"},
  };
  for (const Case& c : cases) {
    // Each operation must report exactly once, so messages of the row before have to go.
    g_messages.clear();
    // Has spaces at both ends, an underscore with a digit, a dot and a small letter, so many of
    // the operations would change it if they did not refuse.
    qstring w = Wide(u" a_1.\n ");
    c.op(w);
    EXPECT_TRUE(w.IsWide()) << c.message;
    EXPECT_EQ(WideText(w), u" a_1.\n ") << c.message;
    // Stops the test here if the list is empty, because the next line reads its first entry.
    ASSERT_EQ(g_messages.size(), 1u) << c.message;
    EXPECT_THAT(g_messages[0], HasSubstr(c.message));
  }
}

// Files

TEST_F(QStringTest, FileRoundTrip) {
  qstring s("line one\nline \xe9\n");
  EXPECT_TRUE(s.ToFile("out.txt"));
  EXPECT_EQ(TempDir::ReadFile(dir.File("out.txt")), "line one\nline \xe9\n");
  // Four characters are too few for the file, so reading has to enlarge the buffer.
  qstring r(4);
  EXPECT_TRUE(r.FromFile("out.txt"));
  EXPECT_STREQ(r.cstr(), "line one\nline \xe9\n");
  EXPECT_TRUE(g_messages.empty());

  qstring w = Wide(u"wide");
  // Reading a file turns a UCS-2 string into an 8-bit one.
  EXPECT_TRUE(w.FromFile("out.txt"));
  EXPECT_FALSE(w.IsWide());
  EXPECT_STREQ(w.cstr(), "line one\nline \xe9\n");
}

TEST_F(QStringTest, FileFailures) {
  qstring s("old");
  // A failed read also empties the string, so the old text cannot serve as a fallback afterwards.
  EXPECT_FALSE(s.FromFile("missing.txt"));
  EXPECT_TRUE(s.IsEmpty());
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "qstring:FromFile(missing.txt); file not found\n");

  g_messages.clear();
  ASSERT_TRUE(TempDir::WriteFile(dir.File("empty.txt"), ""));
  qstring e("old");
  // An empty file gives false as well, but without a message. The return value alone does not tell
  // it from a missing file.
  EXPECT_FALSE(e.FromFile("empty.txt"));
  EXPECT_TRUE(e.IsEmpty());
  EXPECT_TRUE(g_messages.empty());

  EXPECT_FALSE(qstring("x").ToFile("no/such/folder/x.txt"));
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "qstring:ToFile(no/such/folder/x.txt); can't open file for writing\n");
}

TEST_F(QStringTest, EscapeQuotes) {
  int before = QGetAllocationCount();
  // The temporary string is gone after this statement, so the result must be memory of its own.
  // The count is therefore just one higher, and the caller has to release the text with qfree.
  // Quotes and backslashes each get a backslash in front.
  char* escaped = qstring("it's a\\b").EscapeQuotes();
  ASSERT_NE(escaped, nullptr);
  EXPECT_STREQ(escaped, "it\\'s a\\\\b");
  EXPECT_EQ(QGetAllocationCount(), before + 1);
  qfree(escaped);
  EXPECT_EQ(QGetAllocationCount(), before);
}

}  // namespace
