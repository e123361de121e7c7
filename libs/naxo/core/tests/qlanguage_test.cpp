/*
 * Checks how QLanguage loads texts in its LIST, GROUPS and KEY_VALUE layouts and what its lookups
 * return for present and absent entries. The layout tests read prepared fixtures; the others write
 * small files into a TempDir and open them by relative name. Where a MessageCapture is used, it is
 * declared before the QLanguage, so that what the constructor prints while loading is counted too.
 */
#include "naxo/core/qlanguage.h"

#include <gtest/gtest.h>

#include <string>

#include "messagecapture.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"
#include "testsupport/tempdir.h"

// Fixtures in tests/data, each ending in a line without a line end:
// qlanguage_list.txt, qlanguage_groups.txt and qlanguage_keys8.txt were
// written with printf; qlanguage_keys16.txt (UTF-16LE with FF FE) with
//   printf 'x=\xc3\x84\r\n# note=skipped\nno separator\ny=plain\nlast=caf\xc3\xa9' |
//   iconv -f UTF-8 -t UTF-16

namespace {

// The result is a temporary, so callers take c_str() in the same expression, which keeps it alive
// until the QLanguage constructor returns.
std::string Data(const char* name) {
  return std::string(TOVIK_TEST_DATA) + "/" + name;
}

// Makes EXPECT_EQ compare the text instead of the pointers. Null becomes an empty string, so an
// unexpected null fails the comparison rather than crashing the test.
std::u16string U(const char16_t* s) {
  return s ? std::u16string(s) : std::u16string();
}

TEST(QLanguageTest, ListByIndex) {
  MessageCapture messages;
  QLanguage list(Data("qlanguage_list.txt").c_str(), QLanguage::LIST);
  ASSERT_EQ(list.GetCount(), 4);
  EXPECT_STREQ(list.GetString(0), "first");
  EXPECT_STREQ(list.GetString(1), "") << "empty lines are values too";
  EXPECT_STREQ(list.GetString(2), "third") << "CR dropped";
  EXPECT_STREQ(list.GetString(3), "last without line end");
  EXPECT_TRUE(messages.Empty());
  // Four entries have the indexes 0 to 3, so 4 and -1 are the nearest bad ones on either side.
  EXPECT_STREQ(list.GetString(4), "???");
  EXPECT_STREQ(list.GetString(-1), "???");
  EXPECT_EQ(messages.Count("QLanguage::GetString(4) out of range"), 1);
  EXPECT_EQ(messages.Count("QLanguage::GetString(-1) out of range"), 1);
}

TEST(QLanguageTest, GroupsOfKeys) {
  QLanguage t(Data("qlanguage_groups.txt").c_str(), QLanguage::GROUPS);
  ASSERT_EQ(t.GetCount(), 4);
  EXPECT_STREQ(t.GetStr("menu.start"), "Start race");
  EXPECT_STREQ(t.GetStr("quit "), " Leave") << "blanks around '=' are kept";
  EXPECT_STREQ(t.GetStr("race.laps"), "Laps: %d") << "leading tab skipped before the key";
  EXPECT_STREQ(t.GetStr("end"), "last line without line end");
  // The entry was stored as "quit " with its blank, so this is a different key, and a miss returns
  // the key between question marks.
  EXPECT_STREQ(t.GetStr("quit"), "?quit?");
  // Only the full dotted key matches: "menu.start" is found above, its second half alone is not.
  EXPECT_STREQ(t.GetStr("start"), "?start?");
}

TEST(QLanguageTest, KeyValueEightBit) {
  QLanguage t(Data("qlanguage_keys8.txt").c_str(), QLanguage::KEY_VALUE);
  ASSERT_EQ(t.GetCount(), 4);
  EXPECT_STREQ(t.GetStr("a"), "1") << "the first two bytes are not taken for a mark";
  // The line is split at its first '=' only; the later one belongs to the value.
  EXPECT_STREQ(t.GetStr("key with blank "), "v=w");
  EXPECT_STREQ(t.GetStr(""), "empty key");
  EXPECT_STREQ(t.GetStr("last"), "no line end");
  EXPECT_STREQ(t.GetStr("# a comment"), "?# a comment?");
  // "a" exists, but a wide lookup in an eight-bit file gives this fixed text instead of converting
  // the value.
  EXPECT_EQ(U(t.GetStrUC("a")), u"ucstr if ascii NYI");
}

TEST(QLanguageTest, KeyValueUtf16) {
  QLanguage t(Data("qlanguage_keys16.txt").c_str(), QLanguage::KEY_VALUE);
  // The fixture has five lines; the comment and the line without '=' are dropped, which leaves x,
  // y and last.
  ASSERT_EQ(t.GetCount(), 3);
  EXPECT_EQ(U(t.GetStrUC("x")), u"\u00c4");
  EXPECT_STREQ(t.GetStr("x"), "<unicodestr-nyi>");
  EXPECT_EQ(U(t.GetStrUC("y")), u"plain");
  EXPECT_EQ(U(t.GetStrUC("last")), u"caf\u00e9");
  EXPECT_STREQ(t.GetString(0), "<unicodestr-nyi>");
  // The comment line contains '=', so it would have become the key "# note" if it were not skipped
  // as a comment.
  EXPECT_EQ(U(t.GetStrUC("# note")), u"QLang:GetStrUC[# note]");
  EXPECT_EQ(U(t.GetStrUC("zz", u"dflt")), u"dflt");
}

TEST(QLanguageTest, FallbackParentDefaultMarker) {
  TempDir dir;
  ASSERT_TRUE(TempDir::WriteFile("parent.txt", "shared=from parent\n"));
  ASSERT_TRUE(TempDir::WriteFile("child.txt", "own=from child\nshared=child wins\n"));
  QLanguage parent("parent.txt", QLanguage::KEY_VALUE);
  QLanguage child("child.txt", QLanguage::KEY_VALUE);
  EXPECT_STREQ(child.GetStr("own", "d"), "from child");
  EXPECT_STREQ(child.GetStr("shared"), "child wins");
  EXPECT_STREQ(child.GetStr("gone", "default"), "default") << "no parent: the default";
  EXPECT_STREQ(child.GetStr("gone"), "?gone?");
  child.SetParent(&parent);
  EXPECT_STREQ(child.GetStr("shared"), "child wins");
  // Clear drops the child's entries but keeps the link to the parent, so "shared" now comes from
  // there.
  child.Clear();
  EXPECT_EQ(child.GetCount(), 0);
  EXPECT_STREQ(child.GetStr("shared"), "from parent");
  EXPECT_STREQ(child.GetStr("gone", "default"), "?gone?") << "the default stays with the child";
  EXPECT_EQ(U(child.GetStrUC("gone", u"default")), u"QLang:GetStrUC[gone]");
  const std::string longKey(1500, 'k');
  // The key is cut to 1021 characters; with the two question marks the result is 1023 long.
  EXPECT_EQ(std::string(parent.GetStr(longKey.c_str())), "?" + std::string(1021, 'k') + "?");
  // The prefix has 15 characters, so 15 + 239 + 1 for the bracket gives 255.
  EXPECT_EQ(U(parent.GetStrUC(longKey.c_str())),
            u"QLang:GetStrUC[" + std::u16string(239, u'k') + u"]");
}

TEST(QLanguageTest, The1001stEntryIsRefused) {
  MessageCapture messages;
  TempDir dir;
  std::string text;
  // The bound is inclusive: keys k0 to k1000 make one line more than the table takes.
  for (int i = 0; i <= QLanguage::kMaxEntries; i++)
    text += "k" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
  ASSERT_TRUE(TempDir::WriteFile("many.txt", text));
  QLanguage t("many.txt", QLanguage::KEY_VALUE);
  EXPECT_EQ(t.GetCount(), QLanguage::kMaxEntries);
  EXPECT_STREQ(t.GetStr("k999"), "v999") << "the 1000th keeps its value";
  EXPECT_STREQ(t.GetStr("k1000"), "?k1000?");
  EXPECT_EQ(messages.Count("warn: QLanguage:Open(); too many strings in 'many.txt'"), 1);
}

TEST(QLanguageTest, OverlongLineIsCutNotSplit) {
  MessageCapture messages;
  TempDir dir;
  // Read as a line of its own, the tail "=b" would be an entry with an empty key and raise the
  // count to 3.
  ASSERT_TRUE(TempDir::WriteFile("long.txt", "a=" + std::string(1500, 'x') + "=b\nc=2\n"));
  QLanguage t("long.txt", QLanguage::KEY_VALUE);
  ASSERT_EQ(t.GetCount(), 2) << "the tail of the long line is no entry of its own";
  // The line is cut at 1023 characters, and "a=" takes two of them.
  EXPECT_EQ(std::string(t.GetStr("a")), std::string(1021, 'x'));
  EXPECT_STREQ(t.GetStr("c"), "2");
  EXPECT_EQ(messages.Count("over-long lines cut in 'long.txt'"), 1);
}

TEST(QLanguageTest, MissingFileBadTypeAndReadType3) {
  MessageCapture messages;
  TempDir dir;
  QLanguage missing("no such file.txt", QLanguage::KEY_VALUE);
  EXPECT_EQ(missing.GetCount(), 0);
  EXPECT_FALSE(missing.Open());
  EXPECT_STREQ(missing.GetStr("misc.ok", "OK"), "OK");
  EXPECT_TRUE(messages.Empty());

  ASSERT_TRUE(TempDir::WriteFile("t.txt", "a=1\n"));
  // The file exists, so the type is the only reason for the empty table.
  QLanguage bad("t.txt", 7);
  EXPECT_EQ(bad.GetCount(), 0);
  EXPECT_EQ(messages.Count("warn: QLanguage:Open(); bad type (7)"), 1);

  QLanguage empty;
  EXPECT_EQ(empty.GetType(), QLanguage::NO_FILE);
  EXPECT_STREQ(empty.GetStr("misc.cancel"), "?misc.cancel?");
  ASSERT_TRUE(TempDir::WriteFile("more.txt", "b=2\n"));
  {
    // ReadType3 takes a file that is already open, so even an object of type NO_FILE can be filled
    // and then searched by key.
    QFile f("t.txt", QFile::READ);
    EXPECT_TRUE(empty.ReadType3(f));
  }
  {
    QFile f("more.txt", QFile::READ);
    EXPECT_TRUE(empty.ReadType3(f));
  }
  EXPECT_EQ(empty.GetCount(), 2) << "appends to what is there";
  EXPECT_STREQ(empty.GetStr("a"), "1");
  EXPECT_STREQ(empty.GetStr("b"), "2");
}

TEST(QLanguageTest, FromSettingsIsNotImplemented) {
  MessageCapture messages;
  TempDir dir;
  QInfo info("texts.ini", QInfo::QUIET);
  QLanguage t(info);
  EXPECT_EQ(messages.Count("QInfo &info NYI"), 1);
  EXPECT_STREQ(t.GetPath(), "texts.ini");
  EXPECT_EQ(t.GetCount(), 0);
}

}  // namespace
