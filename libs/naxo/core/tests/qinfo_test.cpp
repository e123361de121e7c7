// The settings file: its syntax, the tree the reader builds, its messages, and
// the writer.
#include "naxo/core/qinfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "messagecapture.h"
#include "naxo/core/qstring.h"
#include "testsupport/tempdir.h"

namespace {

// Puts the text into in.ini and parses that file, so each call replaces the input of the one
// before. The object stays tied to in.ini and saves itself there when it is destroyed with unsaved
// changes. Callers therefore declare their TempDir first: locals are destroyed in reverse order,
// and the folder has to outlast the object.
std::unique_ptr<QInfo> ReadText(const std::string &text, int flags = 0) {
  TempDir::WriteFile("in.ini", text);
  return std::make_unique<QInfo>("in.ini", flags);
}

// What the writer makes of the tree (written to another file, so the object's
// own stays).
std::string Written(QInfo &info) {
  // A failed write is recorded here but doesn't stop the test; the comparison in the caller then
  // runs on whatever out.ini holds.
  EXPECT_TRUE(info.Write("out.ini"));
  return TempDir::ReadFile("out.ini");
}

// Turns a failed lookup into the text "<missing>", so one string comparison covers both outcomes.
// A leaf without a value is a successful lookup and gives "?", while a group without a value
// counts as missing; SyntaxQuirks pins down both.
std::string Value(const QInfo &info, const char *path) {
  qstring out;
  if (!info.GetString(path, &out, "<missing>"))
    return "<missing>";
  return out.cstr();
}

// Laid out exactly as the writer does it: two blanks per level, braces on their own lines, no
// blank lines, LF ends. Any other layout would parse to the same tree but fail the byte
// comparisons made with this text.
const char kEngineSport[] = "; engine data\n"
                            "engine\n"
                            "{\n"
                            "  max_rpm=7500\n"
                            "  torque\n"
                            "  {\n"
                            "    curve=1 2 3\n"
                            "  }\n"
                            "}\n"
                            "sport~engine\n"
                            "{\n"
                            "  max_rpm=8000\n"
                            "}\n";

TEST(QInfoTest, EngineSportExampleParsesToItsTreeAndWritesBackByteForByte) {
  TempDir dir;
  MessageCapture messages;
  auto info = ReadText(kEngineSport);
  EXPECT_TRUE(info->FileExists());
  EXPECT_FALSE(info->IsModified());

  // A null path gives the root node. Comments are ordinary nodes in the sibling list, which is why
  // the first child is the comment and not engine.
  const QInfoNode *comment = info->FindNode(nullptr)->GetFirstChild();
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->GetType(), QInfoNode::COMMENT);
  EXPECT_STREQ(comment->GetName(), ";");
  // The value of a comment is all that follows the ';', including the leading blank. Trimming it
  // would change the file on the next write.
  EXPECT_STREQ(comment->GetValue(), " engine data");

  const QInfoNode *engine = comment->GetNext();
  ASSERT_NE(engine, nullptr);
  EXPECT_STREQ(engine->GetName(), "engine");
  EXPECT_EQ(engine->GetType(), QInfoNode::GROUP);
  EXPECT_EQ(engine->GetValue(), nullptr);
  EXPECT_EQ(engine->GetReference(), nullptr);
  // Only direct members count: max_rpm and torque, not the curve inside torque.
  EXPECT_EQ(engine->GetChildCount(), 2);
  EXPECT_EQ(info->FindNode("engine.max_rpm")->GetType(), QInfoNode::LEAF);
  EXPECT_EQ(Value(*info, "engine.max_rpm"), "7500");
  EXPECT_TRUE(info->IsTree("engine.torque"));
  EXPECT_EQ(Value(*info, "engine.torque.curve"), "1 2 3");

  const QInfoNode *sport = engine->GetNext();
  ASSERT_NE(sport, nullptr);
  EXPECT_STREQ(sport->GetName(), "sport");
  EXPECT_EQ(sport->GetType(), QInfoNode::GROUP);
  EXPECT_EQ(sport->GetReference(), engine);
  // Members reached through the reference are not counted or copied, so sport has just its own
  // max_rpm. That is also why the writer puts out only that one line for it.
  EXPECT_EQ(sport->GetChildCount(), 1);
  EXPECT_EQ(sport->GetNext(), nullptr);
  EXPECT_EQ(Value(*info, "sport.max_rpm"), "8000");
  // Inherited: found in engine, through sport's reference.
  EXPECT_EQ(info->FindNode("sport.torque.curve"),
            info->FindNode("engine.torque.curve"));
  EXPECT_EQ(Value(*info, "sport.torque.curve"), "1 2 3");

  EXPECT_EQ(Written(*info), kEngineSport);
  EXPECT_TRUE(messages.Empty());
}

TEST(QInfoTest, EveryReaderMessageNamesItsLine) {
  TempDir dir;
  std::string deep;
  for (int i = 0; i < 10; i++)
    deep += "g" + std::to_string(i) + "\n{\n";
  for (int i = 0; i < 10; i++)
    deep += "}\n";
  struct Case {
    std::string text;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"=5\n", {"warn: QInfo: assign without symbol in line 1\n"}},
      {"\n\r\n=5\n", {"warn: QInfo: assign without symbol in line 3\n"}},
      {"{\n", {"warn: QInfo: { without groupname\n"}},
      // Line ends taken by values and comments count as lines too.
      {"; note\na=1\nb=2\n\n}\n",
       {"err: ** Error: QInfo(in.ini); more '}' brackets than '{' near line "
        "5\n"}},
      {"; note\r\na=1\r\nb=2\r\n\r\n}\r\n",
       {"err: ** Error: QInfo(in.ini); more '}' brackets than '{' near line "
        "5\n"}},
      {"a\n{\n  b\n  {\n    c=1\n",
       {"err: ** Error: QInfo(in.ini); brackets don't match; still 2 closing "
        "bracket(s) "
        "expected at end of file.\n"}},
      {"x=1\nb~a\na\n{\n  c\n}\n",
       {"warn: QInfo(in.ini): reference (~) to unknown tree 'a' in line 2\n"}},
      {"a\n{\n}\n\nb~a\n",
       {"warn: QInfo(in.ini): ref to tree 'a' without child in line 5\n"}},
      // The path starts right after '~': a blank belongs to it.
      {"a\n{\n  c\n}\nb~ a\n",
       {"warn: QInfo(in.ini): reference (~) to unknown tree ' a' in line 5\n"}},
      {"\n~a\n", {"warn: QInfo: reference without symbol in line 2\n"}},
      {deep,
       {"warn: QInfo: 'in.ini' nests too deep (max 10 levels)\n",
        "err: ** Error: QInfo(in.ini); more '}' brackets than '{' near line "
        "30\n"}},
  };
  for (const Case &c : cases) {
    MessageCapture messages;
    ReadText(c.text);
    // The whole list is compared, so an additional message or a different order fails just as a
    // missing message does.
    EXPECT_EQ(messages.All(), c.expected) << c.text;
  }
}

TEST(QInfoTest, MissingFileGivesAnEmptyUsableTreeWarningUnlessQuiet) {
  TempDir dir;
  MessageCapture messages;
  {
    // An empty path means the root here. Lookups in the empty tree work and hand back the caller's
    // default, so code using a QInfo need not check first that the file was there.
    QInfo info("none.ini");
    EXPECT_FALSE(info.FileExists());
    EXPECT_EQ(info.GetChildCount(""), 0);
    EXPECT_EQ(info.GetInt("a", 7), 7);
  }
  EXPECT_EQ(messages.All(),
            std::vector<std::string>{"warn: QInfo: can't open 'none.ini'\n"});
  // Without this the warning from the first object would still be in the list, and the check for
  // silence below would fail.
  messages.Clear();
  QInfo quiet("none.ini", QInfo::QUIET);
  EXPECT_FALSE(quiet.FileExists());
  EXPECT_TRUE(messages.Empty());
}

TEST(QInfoTest, SyntaxQuirks) {
  TempDir dir;
  // Seven characters over the limit of 1,023. The reader cuts the name there and takes the
  // remaining seven as the next name, which is the one that gets the value.
  const std::string longName(1030, 'n');
  struct Case {
    std::string text;
    const char *path;
    std::string value;
  };
  // The expected strings use the conventions of Value(): "?" for a leaf that has no value,
  // "<missing>" for a path that isn't found or a group without a value.
  const Case cases[] = {
      {"a=1", "a", "1"}, // no line end at the end of the file
      {"speed=12\n", "speed", "12"},
      {"speed =12\n", "speed", "12"},
      {"speed= 12 \r\n", "speed", " 12 "}, // blanks kept, CR dropped
      {"a=b=c ~d {e} ;f\n", "a", "b=c ~d {e} ;f"},
      {"a{\n", "a{", "?"}, // one name: a leaf
      {"a\n{\n  b=2\n}\n", "a.b", "2"},
      {"na\tme;x}{=v\n", "na\tme;x}{",
       "v"},                       // tabs, ';' and braces inside a name
      {"\tlead=v\n", "lead", "v"}, // a tab before a name is white space
      {"k=first\nk=second\n", "k", "first"}, // the first of equal names
      {"Key=1\n", "key", "<missing>"},       // case-sensitive
      {"a=1\n=2\n", "a", "2"}, // '=' replaces the last node's value
      {"a ; x\n", "a", "?"},
      {"a ; x\n", ";", " x"},
      {"g=val\n{\n  k=1\n}\n", "g", "val"}, // a group with a value
      {"g\n{\n  k=1\n}\n", "g", "<missing>"},
      {"a\n{\n  k=1\n}\nb~a=fast\n", "b", "fast"},
      {"a\n{\n  k=1\n}\nb~a=fast\n", "b.k", "1"},
      {"=5\n", "5",
       "?"}, // after the warning the rest of the line is read as tokens
      {longName + "=v\n", "nnnnnnn", "v"}, // a name of 1,023 characters at most
  };
  for (const Case &c : cases) {
    // Some of the texts cause warnings, such as the one starting with '='. They are caught here
    // but not compared, as this test is about the resulting values.
    MessageCapture messages;
    auto info = ReadText(c.text);
    EXPECT_EQ(Value(*info, c.path), c.value) << c.text;
  }
  // The other half of the long-name case: the first 1,023 characters form a leaf of their own,
  // with no value because no '=' came directly after them.
  auto split = ReadText(longName + "=v\n");
  const QInfoNode *first = split->FindNode(nullptr)->GetFirstChild();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(first->GetName()), std::string(1023, 'n'));
  EXPECT_EQ(first->GetValue(), nullptr);
}

TEST(QInfoTest, ReferenceIsResolvedAgainstWhatWasReadSoFar) {
  TempDir dir;
  MessageCapture messages;
  // The same reference stands before and after its target. When b is read there is no a yet, so
  // the reference is dropped and b stays a leaf, written back as "b=". By the time c is read, a
  // has a member, so c becomes a group even without braces of its own.
  auto info = ReadText("b~a\na\n{\n  k=1\n}\nc~a\n");
  EXPECT_TRUE(info->IsLeaf("b"));
  EXPECT_EQ(Value(*info, "b.k"), "<missing>");
  EXPECT_TRUE(info->IsTree("c"));
  EXPECT_EQ(Value(*info, "c.k"), "1");
  EXPECT_EQ(Written(*info), "b=\na\n{\n  k=1\n}\nc~a\n{\n}\n");

  // A group without members is no valid target either: b remains a leaf and holds no reference,
  // although a is already known.
  auto empty = ReadText("a\n{\n}\nb~a\n");
  EXPECT_TRUE(empty->IsLeaf("b"));
  EXPECT_EQ(empty->FindNode("b")->GetReference(), nullptr);
}

// '{' opens the last key again when no name came since, also at a second level:
// members still go to the end of its list in reading order.
TEST(QInfoTest, ReopenedGroupKeepsItsMembersInOrder) {
  TempDir dir;
  MessageCapture messages;
  // Twelve openings and no closing bracket, which is past the 10 levels. Since each '{' reopens a,
  // the members must still all land in a, in order and on one level.
  std::string deep = "a\n";
  for (int i = 0; i < 12; i++)
    deep += "{\n;" + std::to_string(i) + "\n";
  std::string expected = "a\n{\n";
  for (int i = 0; i < 12; i++)
    expected += "  ;" + std::to_string(i) + "\n";
  expected += "}\n";
  // In the first text a comment does not count as a new name. The '{' after ";2" therefore opens a
  // once more inside itself, ";3" goes to a, and after the inner '}' so does ";4".
  const std::string cases[][2] = {
      {"a\n{\n;1\n}\n{\n;2\n{\n;3\n}\n;4\n}\n",
       "a\n{\n  ;1\n  ;2\n  ;3\n  ;4\n}\n"},
      {deep, expected},
  };
  for (const auto &c : cases) {
    auto info = ReadText(c[0]);
    EXPECT_EQ(Written(*info), c[1]) << c[0];
  }
}

TEST(QInfoTest, NodeOperations) {
  QInfoNode top(nullptr, QInfoNode::GROUP, "root", nullptr);
  QInfoNode *a = top.AddChild(QInfoNode::GROUP, "a", nullptr);
  top.AddChild(QInfoNode::COMMENT, ";", " c");
  QInfoNode *b = top.AddChild(QInfoNode::LEAF, "b", "1");
  EXPECT_EQ(top.GetFirstChild(), a);
  // Steps over the comment that lies between a and b, whereas GetChildCount includes it and gives
  // 3.
  EXPECT_EQ(a->GetNextNonComment(), b);
  EXPECT_EQ(a->GetParent(), &top);
  EXPECT_EQ(top.GetChildCount(), 3);
  b->SetValue("2");
  EXPECT_STREQ(b->GetValue(), "2");
  // Marking leaves the node in place and keeps its original type. The type tests such as IsLeaf()
  // no longer match it, and only GetBaseType() still tells what it was.
  b->MarkDeleted();
  EXPECT_TRUE(b->IsDeleted());
  EXPECT_FALSE(b->IsLeaf());
  EXPECT_EQ(b->GetBaseType(), QInfoNode::LEAF);

  // A full name holds the node and at most 9 ancestors.
  QInfoNode *deep = a;
  // Builds the chain a, g2 to g12 below top. Counting back nine ancestors from g12 ends at g3, so
  // a and g2 drop off the front of the name.
  for (int i = 2; i <= 12; i++)
    deep = deep->AddChild(QInfoNode::GROUP, ("g" + std::to_string(i)).c_str(),
                          nullptr);
  qstring name;
  deep->GetFullName(&name);
  EXPECT_STREQ(name.cstr(), "g3.g4.g5.g6.g7.g8.g9.g10.g11.g12");
  // The root adds nothing to a full name: its child is plain "a", not "root.a", and the root's own
  // full name is empty.
  a->GetFullName(&name);
  EXPECT_STREQ(name.cstr(), "a");
  top.GetFullName(&name);
  EXPECT_STREQ(name.cstr(), "");
  // And at most 1,023 characters.
  QInfoNode *longer =
      a->AddChild(QInfoNode::GROUP, std::string(600, 'x').c_str(), nullptr);
  longer =
      longer->AddChild(QInfoNode::LEAF, std::string(600, 'y').c_str(), nullptr);
  // "a.", 600 x and the second dot make 603 characters, which leaves 420 of the 1,023 for the last
  // name.
  longer->GetFullName(&name);
  EXPECT_EQ(std::string(name.cstr()),
            "a." + std::string(600, 'x') + "." + std::string(420, 'y'));
  // Given the first child and not top, because top is a local object that ends with the test. None
  // of the node pointers above may be used after this.
  QInfoNode::FreeTree(top.GetFirstChild());
}

TEST(QInfoTest, WindowsLineEndsReadAndWriteBackAsLineFeeds) {
  TempDir dir;
  // The added key ends in a blank, so after conversion the line ends in blank, CR, LF. The reader
  // has to drop the CR and still keep the blank.
  std::string lf = std::string(kEngineSport) + "name=a b \n";
  std::string crlf;
  for (char c : lf)
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  MessageCapture messages;
  auto info = ReadText(crlf);
  EXPECT_EQ(Value(*info, "name"), "a b ");
  EXPECT_EQ(Value(*info, "sport.torque.curve"), "1 2 3");
  EXPECT_EQ(Written(*info), lf);
  QInfo again("out.ini");
  EXPECT_EQ(Written(again), lf);
  EXPECT_TRUE(messages.Empty());
}

TEST(QInfoTest, WriterFormats) {
  TempDir dir;
  struct Case {
    std::string text;
    std::string written;
  };
  // Shows what the writer normalizes. In the third text the blanks before '=' and the empty lines
  // disappear, the two blanks after '=' stay because they belong to the value, and the last line
  // gains its line end.
  const Case cases[] = {
      {"a\n", "a=\n"},
      {"a=\n", "a=\n"},
      {"  a   =  x\n\n\n b=2", "a=  x\nb=2\n"},
      {"g=v\n{\n}\n", "g=v\n{\n}\n"},
      {"a\n{\n  k\n}\nb~a=v\n{\n  ; c\n}\n",
       "a\n{\n  k=\n}\nb~a=v\n{\n  ; c\n}\n"},
      {"a\n{\n  b\n  {\n    k=1\n  }\n}\nc~a.b\n",
       "a\n{\n  b\n  {\n    k=1\n  }\n}\nc~a.b\n{\n}\n"},
      // A reference through inheritance is written as the full name of the
      // group it found.
      {"a\n{\n  b\n  {\n    k=1\n  }\n}\nc~a\n{\n}\nd~c.b\n",
       "a\n{\n  b\n  {\n    k=1\n  }\n}\nc~a\n{\n}\nd~a.b\n{\n}\n"},
  };
  for (const Case &c : cases) {
    MessageCapture messages;
    auto info = ReadText(c.text);
    EXPECT_EQ(Written(*info), c.written) << c.text;
    // Text in the writer's layout must come out unchanged from another round, otherwise files
    // would drift with each save.
    QInfo back("out.ini");
    EXPECT_EQ(Written(back), c.written) << c.text;
  }
}

TEST(QInfoTest, DeletedKeyIsNotWritten) {
  TempDir dir;
  auto info = ReadText("a=1\ng\n{\n  b=2\n  c\n  {\n    d=3\n  }\n}\n");
  // Deleting a group takes its content along: neither c nor the d inside it is written.
  EXPECT_TRUE(info->Delete("g.c"));
  EXPECT_TRUE(info->Delete("a"));
  EXPECT_EQ(Written(*info), "g\n{\n  b=2\n}\n");
}

TEST(QInfoTest, DeepTreeIsWrittenInFullAndFlattenedWhenReadBack) {
  TempDir dir;
  std::string path;
  for (int i = 1; i <= 11; i++)
    path += "g" + std::to_string(i) + ".";
  path += "key";
  // There is no deep.ini, hence QUIET. SetString() creates the eleven missing groups on the way to
  // the key; the limit of 10 levels applies to reading, not to building or writing a tree.
  QInfo info("deep.ini", QInfo::QUIET);
  ASSERT_TRUE(info.SetString(path.c_str(), "v"));
  std::string text = Written(info);
  EXPECT_NE(text.find("\n" + std::string(22, ' ') + "key=v\n"),
            std::string::npos); // 11 levels in
  EXPECT_EQ(std::count(text.begin(), text.end(), '{'), 11);

  MessageCapture messages;
  QInfo back("out.ini");
  // With the root on the first level, nine groups fit. Opening g10 and g11 gives one warning each,
  // and their two closing brackets are then left over, which gives the two errors.
  EXPECT_EQ(messages.Count("nests too deep (max 10 levels)"), 2);
  EXPECT_EQ(messages.Count("more '}' brackets than '{' near line"), 2);
  // Each over-deep group took the innermost level's place, so the key stays in
  // g11.
  EXPECT_EQ(Value(back, path.c_str()), "v");
  EXPECT_EQ(back.GetChildCount("g1.g2.g3.g4.g5.g6.g7.g8.g9.g10"), 1);
}

TEST(QInfoTest, OnlyWritingItsOwnFileClearsTheModifiedFlag) {
  TempDir dir;
  {
    auto info = ReadText("a=1\n");
    EXPECT_TRUE(info->Write()); // unchanged: nothing to do
    EXPECT_TRUE(info->SetInt("a", 2));
    EXPECT_TRUE(info->IsModified());
    EXPECT_TRUE(info->Write("copy.ini"));
    EXPECT_TRUE(info->IsModified()); // the own file still lacks the change
    EXPECT_EQ(TempDir::ReadFile("copy.ini"), "a=2\n");
    EXPECT_EQ(TempDir::ReadFile("in.ini"), "a=1\n");
    // Left unsaved on purpose: the end of this block destroys the object, and the check after it
    // looks for the 3 in the file.
    EXPECT_TRUE(info->SetInt("a", 3));
  }
  // The destructor saved it.
  EXPECT_EQ(TempDir::ReadFile("in.ini"), "a=3\n");

  QInfo info("in.ini");
  EXPECT_TRUE(info.SetInt("a", 4));
  // Passing the object's own file name counts as writing its own file, so the flag is cleared just
  // as it is by Write() without a name.
  EXPECT_TRUE(info.Write("in.ini"));
  EXPECT_FALSE(info.IsModified());
  EXPECT_TRUE(info.SetInt("a", 5));
  EXPECT_TRUE(info.Write());
  EXPECT_FALSE(info.IsModified());
  EXPECT_EQ(TempDir::ReadFile("in.ini"), "a=5\n");
}

TEST(QInfoTest, WriteThatCannotCreateItsFileReportsAndKeepsTheFlag) {
  TempDir dir;
  MessageCapture messages;
  // The folder doesn't exist, so the file can be neither read nor created. QUIET silences only the
  // message about reading; failed writes are still reported, as the list below shows.
  QInfo info("nofolder/x.ini", QInfo::QUIET);
  EXPECT_TRUE(info.SetString("a", "1"));
  EXPECT_FALSE(info.Write());
  EXPECT_TRUE(info.IsModified());
  EXPECT_FALSE(info.Write("nofolder/y.ini"));
  // Compared while info is still alive. It keeps its unsaved change, so anything its destructor
  // reports comes after this check.
  EXPECT_EQ(
      messages.All(),
      (std::vector<std::string>{
          "warn: QInfo:Write(); file (nofolder/x.ini) can't be written\n",
          "warn: QInfo:Write(); file (nofolder/y.ini) can't be written\n"}));
}

TEST(QInfoTest, LongValueComesBackWhole) {
  TempDir dir;
  MessageCapture messages;
  std::string value;
  // Repeats pieces like "x=0 {;} " until there are at least 5,000 characters. If the reader split
  // the value at some buffer size, the rest would be parsed as keys, groups and comments, which
  // the child count below would reveal.
  for (int i = 0; value.size() < 5000; i++)
    value += "x=" + std::to_string(i) + " {;} ";
  {
    QInfo info("long.ini", QInfo::QUIET);
    ASSERT_TRUE(info.SetString("g.k", value.c_str()));
    ASSERT_TRUE(info.SetString("g.after", "1"));
  }
  QInfo back("long.ini");
  EXPECT_EQ(Value(back, "g.k"), value);
  EXPECT_EQ(back.GetChildCount("g"), 2); // no junk keys
  EXPECT_EQ(back.GetInt("g.after", 0), 1);
  EXPECT_TRUE(messages.Empty());

  // Fixed buffers get a terminated cut.
  char small[8];
  // No size is passed; it comes from the array type, so a plain char pointer wouldn't do here.
  // Seven characters and the terminator fit.
  EXPECT_TRUE(back.GetString("g.k", small, "d"));
  EXPECT_EQ(std::string(small), value.substr(0, 7));
  EXPECT_EQ(std::string(back.GetStringStatic("g.k", "")),
            value.substr(0, 1023));
}

// A value is one line: a line break in it would add keys when the file is read again.
TEST(QInfoTest, ValueWithALineBreakIsRefusedAndAddsNoKey) {
  TempDir dir;
  MessageCapture messages;
  {
    QInfo info("set.ini", QInfo::QUIET);
    ASSERT_TRUE(info.SetString("race.track", "ring"));
    // Covers LF, a lone CR, and a value whose lines would close the group and open another one
    // when read back.
    for (const char* bad : {"ring\nlaps=99", "ring\rlaps=99", "\n}\nx\n{\n"})
      EXPECT_FALSE(info.SetString("race.track", bad)) << bad;
    // The refusal must come before the key is created. An empty race.fresh left behind would make
    // the child count 2 below.
    EXPECT_FALSE(info.SetString("race.fresh", "a\nb"));
    EXPECT_TRUE(info.Write());
  }
  QInfo back("set.ini");
  EXPECT_EQ(Value(back, "race.track"), "ring");
  EXPECT_EQ(back.GetChildCount("race"), 1);
  EXPECT_FALSE(messages.Empty());
}

TEST(QInfoTest, DumpPrintsTheTree) {
  TempDir dir;
  auto info = ReadText("; c\na\ng\n{\n  b=1\n}\n");
  // Dump() prints to standard output and not through the message channel, so MessageCapture would
  // not see it.
  testing::internal::CaptureStdout();
  info->Dump();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "-----\n( c)\nnode a=<no value>\ntree 'g'\nnode b=1\n-----\n");
}

// A random tree in the writer's own layout, within the reader's limits: names
// up to 1,023 characters with tabs, ';' and braces inside, values and comments
// with blanks at either end, groups with values and references to earlier
// groups, nesting up to 9 levels.
class RandomIni {
public:
  // The seed alone determines the sequence of random numbers, so the seed number in a failure
  // message is enough to get the same tree again with the same build.
  explicit RandomIni(unsigned seed) : rng(seed) {}

  // Appends to the member text, which is never reset. Use a new object for each tree; a second
  // call would return the first tree with more behind it.
  std::string Make() {
    Members(0, "");
    return text;
  }

private:
  // Gives 0 to n - 1. n must be above zero, as the modulo has no result otherwise; callers drawing
  // from a list check first that it isn't empty.
  int Pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

  std::string Chars(const std::string &set, int length) {
    std::string s;
    for (int i = 0; i < length; i++)
      s += set[static_cast<size_t>(Pick(static_cast<int>(set.size())))];
    return s;
  }
  // One time in twenty the longest length, 1,023; otherwise 0 to usual - 1, so empty texts occur
  // as well.
  int Length(int usual) { return Pick(20) == 0 ? 1023 : Pick(usual); }

  // The two character sets follow the reader's rules. A tab, ';' or brace is left out of the first
  // position, where it would be skipped or start something else, but allowed later. Blank, '=' and
  // '~' are in neither set because they end a name. Take care when editing them: a hex escape
  // swallows any hex digits after it, so a letter from a to f right behind \xe4 would change the
  // character.
  std::string LeafName() {
    // Unique and never the name of a group (those start with 'G').
    std::string name =
        Chars("abcxyz019_-.\"[]!\xe9", 1) + Chars("ab\t;{}.\xe4#%", Pick(12));
    name += "#" + std::to_string(count++);
    // Pads some names to exactly the limit. Before this a name is at most 12 characters plus '#'
    // and the number, so the subtraction can't wrap around.
    if (Pick(15) == 0)
      name += std::string(1023 - name.size(), 'L');
    return name;
  }
  // Holds no CR or LF: a value or comment is one line, and a CR at its end would be dropped by the
  // reader.
  std::string Text() { return Chars(" ab=~{};.\t#\xfc", Length(30)); }

  void Line(int depth, const std::string &s) {
    text += std::string(static_cast<size_t>(depth) * 2, ' ') + s + "\n";
  }

  // Writes up to 7 members at the top and up to 4 in a group, calling itself for the content of
  // each group. The prefix is the dotted path of the enclosing group and is empty at the top.
  void Members(int depth, const std::string &prefix) {
    int n = Pick(depth == 0 ? 8 : 5);
    for (int i = 0; i < n; i++) {
      // At depth 9 only comments and leaves are drawn. The deepest group header thus stands at
      // depth 8, which makes nine nested groups and, with the root, the 10 levels the reader
      // accepts.
      int kind = Pick(depth < 9 ? 4 : 2);
      if (kind == 0) {
        Line(depth, ";" + Text());
      } else if (kind == 1) {
        Line(depth, LeafName() + "=" + Text());
      } else {
        std::string name = "G" + std::to_string(count++);
        std::string header = name;
        // Targets come only from groups that are already closed and have members, since the reader
        // drops other references with a warning and the test expects none. They are full paths
        // because that is how the writer puts them out.
        if (!closedGroups.empty() && Pick(3) == 0) {
          header += "~" + closedGroups[static_cast<size_t>(
                              Pick(static_cast<int>(closedGroups.size())))];
        }
        if (Pick(3) == 0)
          header += "=" + Text();
        Line(depth, header);
        Line(depth, "{");
        // Comparing the text length before and after the recursive call shows whether the group
        // got any content. A lone comment is enough, as it is a child node too.
        size_t before = text.size();
        std::string full = prefix;
        if (!full.empty())
          full += '.';
        full += name;
        Members(depth + 1, full);
        bool hasMembers = text.size() != before;
        Line(depth, "}");
        if (hasMembers)
          closedGroups.push_back(full);
      }
    }
  }

  std::mt19937 rng;
  std::string text;
  std::vector<std::string> closedGroups;
  // Shared by leaf and group names, so no name occurs twice in a tree and a reference path can't
  // hit the wrong node.
  int count = 0;
};

TEST(QInfoTest, RandomTreeSurvivesWriteReadWrite) {
  TempDir dir;
  for (unsigned seed = 1; seed <= 40; seed++) {
    std::string text = RandomIni(seed).Make();
    MessageCapture messages;
    auto info = ReadText(text);
    std::string first = Written(*info);
    // The generated text is already in the writer's layout, so the very first write has to match
    // it, not only the second.
    EXPECT_EQ(first, text) << "seed " << seed;
    QInfo back("out.ini");
    // Goes to a third file, so the comparison sees what this object wrote and not the file it was
    // read from.
    EXPECT_TRUE(back.Write("out2.ini"));
    EXPECT_EQ(TempDir::ReadFile("out2.ini"), text) << "seed " << seed;
    EXPECT_TRUE(messages.Empty()) << "seed " << seed;
  }
}

// Damaged and odd input: whatever is read must be read within bounds (checked
// under the sanitizers), reported, and leave a usable tree.
TEST(QInfoTest, ArbitraryBytesAreReadSafely) {
  TempDir dir;
  MessageCapture messages;
  // A fixed seed: each run reads the same 300 inputs, so a failure can be repeated.
  std::mt19937 rng(7);
  // The length is given because the last character is a NUL; without it the string would end
  // before that and no zero bytes would be tested.
  const std::string alphabet("ab.;={}~ \t\r\n\xff\0", 14);
  for (int round = 0; round < 300; round++) {
    std::string text;
    int length = static_cast<int>(rng() % 3000);
    for (int i = 0; i < length; i++)
      text += alphabet[rng() % alphabet.size()];
    auto info = ReadText(text);
    info->GetInt("a.b", 0);
    qstring name;
    QInfoIterator walk(info.get(), "");
    // Nothing is checked in the loop. The walk has to come to an end by itself on whatever tree
    // the damaged text produced.
    while (walk.GetNext(&name, true)) {
    }
    EXPECT_TRUE(info->Write("out.ini"));
    QInfo back("out.ini");
  }
  std::string truncated = kEngineSport;
  // Cuts the example after each byte, from the empty file to the whole text, so that it ends once
  // inside each name, value and open group.
  for (size_t cut = 0; cut <= truncated.size(); cut++)
    ReadText(truncated.substr(0, cut));
}

TEST(QInfoTest, SortOrdersMembersByNameAndReportsItsSteps) {
  TempDir dir;
  auto info = ReadText("c=3\n; note\na=1\ng\n{\n  z\n  b\n}\nB=0\n");
  // Created after reading, so the counts below cover only what Sort() reports.
  MessageCapture messages;
  info->Sort();
  EXPECT_TRUE(info->IsModified());
  // Comments keep their place; the others move around them in byte order.
  EXPECT_EQ(Written(*info), "B=0\n; note\na=1\nc=3\ng\n{\n  b=\n  z=\n}\n");
  EXPECT_EQ(messages.Count("dbg: Sort level (root)\n"), 1);
  EXPECT_EQ(messages.Count("dbg: Sort level (g)\n"), 1);
  // How many comparisons and swaps are needed depends on the sorting steps, so these only have to
  // occur. The level messages above have a fixed count, one for each group.
  EXPECT_GT(messages.Count("dbg: Cmp c - a ["), 0);
  EXPECT_GT(messages.Count("dbg: Swap!\n"), 0);
  EXPECT_GT(messages.Count("dbg: New root child "), 0);
  EXPECT_GT(messages.Count("dbg: Run again\n"), 0);
}

} // namespace
