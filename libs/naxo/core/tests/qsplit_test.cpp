/*
 * Checks how QSplit cuts text into pieces by type, by separator set and as a query of names and
 * values, and how QSplitCmdLine builds an argument vector. Pieces copies the result of a split
 * into a vector, so whole results can be compared at once. Warnings collects the texts of warnings
 * while it lives, which lets a test check both the result and what was reported. Tests that expect
 * a warning enter a TempDir first, as the log writes a file into the current folder.
 */
#include "naxo/core/qsplit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qstring.h"
#include "testsupport/tempdir.h"

namespace {

// Catches warnings from construction to destruction and then puts the previous handler back. The
// handler is a lambda without captures and cannot reach the object, so the texts are static. Two
// live objects would share them, and the second would clear what the first had collected.
struct Warnings {
  static inline std::vector<std::string> texts;
  QDbgHandler previous;
  Warnings() {
    texts.clear();
    previous = qwarn_set_handler([](const char* t) { texts.emplace_back(t); });
  }
  ~Warnings() { qwarn_set_handler(previous); }
};

std::vector<std::string> Pieces(QSplit& s) {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(s.GetCount()));
  for (int i = 0; i < s.GetCount(); i++)
    out.emplace_back(s.GetArg(i).cstr());
  return out;
}

using V = std::vector<std::string>;

TEST(QSplit, TypesAndSeparators) {
  struct Case {
    const char* text;
    int type;
    int flags;
    V pieces;
  };
  // Without STRICT, a run of separators counts as one and empty pieces vanish, so "a b;c;;d;"
  // gives three. With STRICT, a separator ends a field even if it is empty: "a;;b;" gives "a", ""
  // and "b", but no fourth piece after the last semicolon. TABS also breaks at a newline and keeps
  // spaces.
  const Case cases[] = {
      {"  one two\tthree\n", QSplit::WHITESPACE, 0, {"one", "two", "three"}},
      {"", QSplit::WHITESPACE, 0, {}},
      {" \t\n ", QSplit::WHITESPACE, 0, {}},
      {" a  b ", QSplit::WHITESPACE, 0, {"a", "b"}},
      {"a b;c;;d;", QSplit::SEMICOLON, 0, {"a b", "c", "d"}},
      {"a b\tc\nd", QSplit::TABS, 0, {"a b", "c", "d"}},
      {"/data/cars//x/", QSplit::SLASH, 0, {"data", "cars", "x"}},
      // Strict: every separator ends a field, empty ones too.
      {"a;;b;", QSplit::SEMICOLON, QSplit::STRICT, {"a", "", "b"}},
      {";a", QSplit::SEMICOLON, QSplit::STRICT, {"", "a"}},
      {"a;b", QSplit::SEMICOLON, QSplit::STRICT, {"a", "b"}},
      {"", QSplit::SEMICOLON, QSplit::STRICT, {}},
  };
  for (const Case& c : cases) {
    QSplit s(c.text, c.type, c.flags);
    EXPECT_EQ(Pieces(s), c.pieces) << "text '" << c.text << "' type " << c.type;
  }
  QSplit none(nullptr, QSplit::WHITESPACE, 0);
  EXPECT_EQ(none.GetCount(), 0);
  // The second argument is a set of single separators, not one string to look for. An empty set,
  // as in the next split, leaves the text whole.
  QSplit custom("x,y.z", ",.");
  EXPECT_EQ(Pieces(custom), (V{"x", "y", "z"}));
  QSplit whole(" a b ", "");
  EXPECT_EQ(Pieces(whole), (V{" a b "}));
}

TEST(QSplit, UnknownTypeWarns) {
  TempDir dir;
  Warnings w;
  QSplit s("a b", 9, 0);
  EXPECT_EQ(s.GetCount(), 0);
  ASSERT_EQ(w.texts.size(), 1u);
  EXPECT_NE(w.texts[0].find("QSplit: unknown split type 9"), std::string::npos);
}

TEST(QSplit, GrowsPastItsSlotsAndAddsMoreText) {
  std::string text;
  for (int i = 0; i < 35; i++)
    text += std::to_string(i) + " ";
  QSplit s(text.c_str());
  ASSERT_EQ(s.GetCount(), 35);
  EXPECT_STREQ(s.GetArg(34).cstr(), "34");
  // Split adds to the pieces already there: 35 plus 2 makes 37, and the new ones take indexes 35
  // and 36.
  s.Split("more;pieces", ";");
  ASSERT_EQ(s.GetCount(), 37);
  EXPECT_STREQ(s.GetArg(36).cstr(), "pieces");
  // A piece from a plain split has an empty name, whereas an index out of range gives null.
  EXPECT_STREQ(s.GetName(36), "");
}

TEST(QSplit, AccessorsOutsideTheRange) {
  QSplit s("0x10 2.5");
  // GetInt understands the 0x prefix, so "0x10" is 16.
  EXPECT_EQ(s.GetInt(0), 16);
  EXPECT_FLOAT_EQ(s.GetFloat(1), 2.5f);
  EXPECT_TRUE(s.GetArg(5).IsEmpty());
  EXPECT_TRUE(s.GetArg(-1).IsEmpty());
  EXPECT_EQ(s.GetName(2), nullptr);
  EXPECT_EQ(s.GetName(-1), nullptr);
  // The shared empty string stays empty even when a caller wrote into it.
  s.GetArg(7) = "dirty";
  EXPECT_TRUE(s.GetArg(8).IsEmpty());
}

TEST(QSplit, AmpersandQuery) {
  TempDir dir;
  Warnings w;
  // The leading ampersand makes no argument of its own, so four remain. In values, "%20" and "+"
  // both become a space.
  QSplit s("&car=a%20b&laps=3&on=1&name=x+y%2", QSplit::AMPERSAND, 0);
  ASSERT_EQ(s.GetCount(), 4);
  EXPECT_STREQ(s.GetName(0), "car");
  EXPECT_STREQ(s.GetValue("car").cstr(), "a b");
  EXPECT_EQ(s.GetInt("laps"), 3);
  EXPECT_TRUE(s.GetBool("on"));
  // "3" does not count as true, although it is not zero.
  EXPECT_FALSE(s.GetBool("laps"));
  // An escape cut off by the end of the text is kept as written.
  EXPECT_STREQ(s.GetValue("name").cstr(), "x y%2");
  EXPECT_TRUE(s.GetValue("Car").IsEmpty());  // names are case-sensitive
  EXPECT_TRUE(s.GetValue("missing").IsEmpty());
  EXPECT_TRUE(w.texts.empty());

  // An argument without '=' is kept as a name with an empty value, and is reported once.
  QSplit bad("a=1&b", QSplit::AMPERSAND, 0);
  ASSERT_EQ(bad.GetCount(), 2);
  EXPECT_STREQ(bad.GetName(1), "b");
  EXPECT_TRUE(bad.GetValue("b").IsEmpty());
  ASSERT_EQ(w.texts.size(), 1u);
  EXPECT_NE(w.texts[0].find("QSplit:SplitAmpersand; no '=' in arg 'b'"), std::string::npos);

  QSplit emptyName("=v&k=", QSplit::AMPERSAND, 0);
  ASSERT_EQ(emptyName.GetCount(), 2);
  EXPECT_STREQ(emptyName.GetName(0), "");
  EXPECT_STREQ(emptyName.GetValue("").cstr(), "v");
  EXPECT_STREQ(emptyName.GetName(1), "k");
}

TEST(QSplit, LongPiecesAreCut) {
  const std::string longWord(QSplit::MAX_PIECE + 500, 'w');
  // One character of MAX_PIECE goes to the terminator. The rest of the long word is dropped, not
  // made into another piece, so "tail" is still piece 1.
  QSplit s((longWord + " tail").c_str());
  ASSERT_EQ(s.GetCount(), 2);
  EXPECT_EQ(s.GetArg(0).GetLength(), QSplit::MAX_PIECE - 1);
  EXPECT_STREQ(s.GetArg(1).cstr(), "tail");

  const std::string query = "k=" + std::string(QSplit::MAX_PIECE + 10, '+');
  QSplit q(query.c_str(), QSplit::AMPERSAND, 0);
  // The exact cut is left open within a few characters.
  const int len = q.GetValue("k").GetLength();
  EXPECT_LT(len, QSplit::MAX_PIECE);
  EXPECT_GT(len, QSplit::MAX_PIECE - 10);
}

TEST(QSplitCmdLine, BuildsTheArgumentVector) {
  int argc = 0;
  char** argv = QSplitCmdLine("prog -f my.ini", &argc);
  // The count includes the fixed program name in slot 0, so three words give 4, and a null follows
  // the last argument.
  ASSERT_EQ(argc, 4);
  EXPECT_STREQ(argv[0], "theprog.exe");
  EXPECT_STREQ(argv[1], "prog");
  EXPECT_STREQ(argv[2], "-f");
  EXPECT_STREQ(argv[3], "my.ini");
  EXPECT_EQ(argv[4], nullptr);

  // A second call replaces the first; no quoting.
  argv = QSplitCmdLine("\"a b\"", &argc);
  ASSERT_EQ(argc, 3);
  EXPECT_STREQ(argv[1], "\"a");
  EXPECT_STREQ(argv[2], "b\"");
  EXPECT_EQ(argv[3], nullptr);

  argv = QSplitCmdLine("", &argc);
  EXPECT_EQ(argc, 1);
  EXPECT_EQ(argv[1], nullptr);
  // The second call has nothing left to free and must still return normally.
  QFreeCmdLine();
  QFreeCmdLine();
}

TEST(QSplitCmdLine, KeepsAtMostTwentyArguments) {
  TempDir dir;
  Warnings w;
  std::string line;
  for (int i = 1; i <= 25; i++)
    line += "a" + std::to_string(i) + " ";
  int argc = 0;
  char** argv = QSplitCmdLine(line.c_str(), &argc);
  // 20 arguments plus the program name. The last five words are dropped, while the warning still
  // counts all 25.
  EXPECT_EQ(argc, 21);
  EXPECT_STREQ(argv[20], "a20");
  EXPECT_EQ(argv[21], nullptr);
  ASSERT_EQ(w.texts.size(), 1u);
  EXPECT_NE(w.texts[0].find("QSplitCmdLine: more args than space (25 found, max=20)"),
            std::string::npos);
  QFreeCmdLine();
}

}  // namespace
