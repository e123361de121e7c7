/*
 * Checks that a QFile gives the same answers whether it reads through a stream or from memory, and
 * that what it writes has the expected bytes. The fixture's Open picks the source from the test
 * parameter, and OpenText first writes the content to a temporary file. Written files are closed
 * or flushed before their bytes are read back. Messages collects warnings and errors, so a test
 * can tell a quiet failure from a reported one.
 */
#include "naxo/core/qfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qstring.h"
#include "testsupport/tempdir.h"

namespace {

struct Messages {
  // The handlers are lambdas without captures, so they can reach these lists only because they are
  // static. Two live instances would share them, and the constructor empties them for each test.
  static inline std::vector<std::string> warns, errs;
  QDbgHandler prevWarn, prevErr;
  Messages() {
    warns.clear();
    errs.clear();
    // Setting a handler returns the one before it, which the destructor puts back.
    prevWarn = qwarn_set_handler([](const char* t) { warns.emplace_back(t); });
    prevErr = qerr_set_handler([](const char* t) { errs.emplace_back(t); });
  }
  ~Messages() {
    qwarn_set_handler(prevWarn);
    qerr_set_handler(prevErr);
  }
};

const std::string kNumbers = std::string(TOVIK_TEST_DATA) + "/qfile_numbers.bin";

// Every reading test runs on a stream and on a memory copy of the same file.
class QFileBoth : public testing::TestWithParam<bool> {
 protected:
  // IsMemory is checked too, because a file that quietly opened as a stream would make the memory
  // run test the same path twice.
  std::unique_ptr<QFile> Open(const std::string& name) {
    auto f = std::make_unique<QFile>(name.c_str(), QFile::READ | (GetParam() ? QFile::MEMORY : 0));
    EXPECT_TRUE(f->IsOpen()) << name;
    EXPECT_EQ(f->IsMemory(), GetParam());
    return f;
  }
  // The content must not be empty: an empty file opens as a stream even with MEMORY, and the check
  // in Open would fail. Each call overwrites text.txt, so finish with one file before opening the
  // next.
  std::unique_ptr<QFile> OpenText(const std::string& content) {
    EXPECT_TRUE(TempDir::WriteFile("text.txt", content));
    return Open("text.txt");
  }
  TempDir dir;
  Messages messages;
};

INSTANTIATE_TEST_SUITE_P(StreamAndMemory, QFileBoth, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) {
                           return i.param ? "Memory" : "Stream";
                         });

// The fixture was written by Python's struct module: the values below in
// little-endian, the same values in big-endian, then length-prefixed strings.
TEST_P(QFileBoth, NumbersInBothByteOrders) {
  auto f = Open(kNumbers);
  // Two blocks of 16 bytes, then 2+5 for "hello", 2 for the empty string and 4 for "tail": 45.
  EXPECT_EQ(f->Size(), 45);
  std::int16_t s = 0;
  std::uint16_t us = 0;
  std::int32_t i = 0;
  std::uint32_t ui = 0;
  float fl = 0;
  EXPECT_EQ(f->ReadShort(&s), 2);
  EXPECT_EQ(f->ReadShort(&us), 2);
  EXPECT_EQ(f->ReadInt(&i), 4);
  EXPECT_EQ(f->ReadInt(&ui), 4);
  EXPECT_EQ(f->ReadFloat(&fl), 4);
  EXPECT_EQ(s, -2);
  EXPECT_EQ(us, 0xBEEF);
  EXPECT_EQ(i, -123456);
  EXPECT_EQ(ui, 0xDEADBEEFu);
  EXPECT_EQ(fl, 1.5f);
  // Cleared so that the big-endian reads cannot pass on values left by the little-endian ones.
  s = 0;
  us = 0;
  i = 0;
  ui = 0;
  fl = 0;
  EXPECT_EQ(f->ReadShortBE(&s), 2);
  EXPECT_EQ(f->ReadShortBE(&us), 2);
  EXPECT_EQ(f->ReadIntBE(&i), 4);
  EXPECT_EQ(f->ReadIntBE(&ui), 4);
  EXPECT_EQ(f->ReadFloatBE(&fl), 4);
  EXPECT_EQ(s, -2);
  EXPECT_EQ(us, 0xBEEF);
  EXPECT_EQ(i, -123456);
  EXPECT_EQ(ui, 0xDEADBEEFu);
  EXPECT_EQ(fl, 1.5f);
  qstring str("junk");
  // The result counts the characters without the two-byte prefix.
  EXPECT_EQ(f->Read(&str), 5);
  EXPECT_STREQ(str.cstr(), "hello");
  EXPECT_EQ(f->Read(&str), 0);
  EXPECT_TRUE(str.IsEmpty());
  char tail[8] = {};
  // Only 4 of the 8 bytes exist; the zeroed array supplies the terminator for the comparison.
  EXPECT_EQ(f->Read(tail, 8), 4);
  EXPECT_STREQ(tail, "tail");
  // Short reads report what they got.
  EXPECT_EQ(f->ReadInt(&i), 0);
  // A stored 0xFFFF would look the same, so the value alone does not prove the end.
  EXPECT_EQ(f->GetShort(), 0xFFFF);
}

TEST_P(QFileBoth, BytesEndAndPushBack) {
  auto f = OpenText("abc");
  EXPECT_EQ(f->GetChar(), 'a');
  EXPECT_EQ(f->GetChar(), 'b');
  EXPECT_EQ(f->GetChar(), 'c');
  // Taking the last byte does not set the end; only a read that finds nothing does.
  EXPECT_FALSE(f->IsEOF());
  // Compared as unsigned char because plain char may be signed, which would turn 0xFF into -1.
  EXPECT_EQ(static_cast<unsigned char>(f->GetChar()), 0xFF);
  EXPECT_TRUE(f->IsEOF());
  EXPECT_EQ(static_cast<unsigned char>(f->GetChar()), 0xFF);
  f->UnGetChar('x');
  EXPECT_FALSE(f->IsEOF());
  f->UnGetChar('y');  // one level: replaces
  EXPECT_EQ(f->GetChar(), 'y');
  // Once the pushed-back byte is taken the end shows again at once, without another failed read.
  EXPECT_TRUE(f->IsEOF());

  ASSERT_TRUE(f->Seek(1, QFile::S_SET));
  f->UnGetChar('z');
  char buf[4] = {};
  // The pushed-back 'z' comes first and counts towards the 3; the file then goes on from offset 1
  // with "bc".
  EXPECT_EQ(f->Read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "zbc");
  EXPECT_EQ(f->Read(buf, 0), 0);
  EXPECT_EQ(f->Read(buf, -3), 0);
}

// C libraries commonly number SEEK_CUR 1 and SEEK_END 2, the other way round from the origins
// here, so these values must not be swapped for the C ones.
TEST_P(QFileBoth, SeekOriginsAndTell) {
  auto f = OpenText("0123456789");
  struct Case {
    int offset, whence;
    int tell;
    char next;
  };
  // Origins as the callers number them: 0 start, 1 end, 2 current.
  const Case cases[] = {
      {4, 0, 4, '4'}, {0, 1, 10, 0}, {3, 0, 3, '3'}, {2, 2, 6, '6'}, {-3, 2, 4, '4'}};
  // The cases depend on their order, since GetChar moves one byte on. After '3' the position is 4,
  // so +2 gives 6; after '6' it is 7, so -3 gives 4.
  for (const Case& c : cases) {
    ASSERT_TRUE(f->Seek(c.offset, c.whence)) << c.offset << "," << c.whence;
    EXPECT_EQ(f->Tell(), c.tell) << c.offset << "," << c.whence;
    // Zero marks the case at the end, where there is no byte to compare.
    if (c.next != 0) {
      EXPECT_EQ(f->GetChar(), c.next);
    }
  }
  EXPECT_FALSE(f->Seek(0, 3));
  EXPECT_FALSE(f->Seek(0, -1));
  ASSERT_TRUE(f->Seek(8, 0));
  char buf[4];
  EXPECT_EQ(f->Read(buf, 4), 2);
  // A pushed-back byte belongs to its position and goes with a seek.
  f->UnGetChar('q');
  ASSERT_TRUE(f->Seek(0, 0));
  EXPECT_EQ(f->GetChar(), '0');
}

TEST_P(QFileBoth, LinesAndWords) {
  auto f = OpenText("first\r\nsecond\n\nlong line here\nlast");
  char line[64];
  f->ReadLine(line, sizeof(line));
  EXPECT_STREQ(line, "first");
  f->ReadLine(line, sizeof(line));
  EXPECT_STREQ(line, "second");
  f->ReadLine(line, sizeof(line));
  EXPECT_STREQ(line, "");
  // A line longer than the buffer is continued by the next call.
  f->ReadLine(line, 5);
  EXPECT_STREQ(line, "long");
  f->ReadLine(line, sizeof(line));
  EXPECT_STREQ(line, " line here");
  f->ReadLine(line, sizeof(line));
  EXPECT_STREQ(line, "last");
  // The last line has no line end, so reading it ran into the end of the file.
  EXPECT_TRUE(f->IsEOF());

  auto w = OpenText("  alpha\t\"two words\"\n beta \"open end");
  qstring word;
  w->ReadWord(&word);
  EXPECT_STREQ(word.cstr(), "alpha");
  w->ReadWord(&word);
  EXPECT_STREQ(word.cstr(), "two words");
  char small[3];
  w->ReadWord(small, sizeof(small));
  // Unlike a long line, a long word is not continued: the "ta" of "beta" is dropped and the next
  // call starts at the quote.
  EXPECT_STREQ(small, "be");
  // A quote that is never closed runs to the end of the file.
  EXPECT_STREQ(w->ReadWord().cstr(), "open end");
  EXPECT_STREQ(w->ReadWord().cstr(), "");
  EXPECT_TRUE(w->IsEOF());
}

TEST_P(QFileBoth, LineExactlyFillingTheBufferLeavesNoEmptyLine) {
  auto f = OpenText("abcd\nnext\n");
  // The four letters and the terminator fill the buffer exactly. The line end must still be
  // consumed, or the next call would return an empty line instead of "next".
  char line[5];
  f->ReadLine(line, sizeof(line));
  EXPECT_STREQ(line, "abcd");
  f->ReadLine(line, sizeof(line));
  EXPECT_STREQ(line, "next");
}

TEST_P(QFileBoth, FindLineAndSkipWhiteSpace) {
  auto f = OpenText("[a]\nkey\n[b]\nvalue\n");
  EXPECT_TRUE(f->FindLine("[b]"));
  // FindLine leaves the position after the matching line, so the next read gives the line below
  // it.
  char line[16];
  f->ReadLine(line, sizeof(line));
  EXPECT_STREQ(line, "value");
  // The search runs forward from the current position and does not wrap, so the "[a]" at the top
  // is not found.
  EXPECT_FALSE(f->FindLine("[a]"));
  EXPECT_FALSE(f->FindLine(nullptr));

  auto g = OpenText(" \t\r\n x");
  g->SkipWhiteSpace();
  EXPECT_EQ(g->GetChar(), 'x');
}

TEST_P(QFileBoth, UCS2Lines) {
  // "ab\r\n", then U+20AC without a line end, little-endian pairs.
  const std::string bytes("a\0b\0\r\0\n\0\xac\x20", 10);
  auto f = OpenText(bytes);
  f->SetUCS2();
  EXPECT_TRUE(f->IsUCS2());
  qstring s;
  f->GetLine(&s);
  ASSERT_TRUE(s.IsWide());
  EXPECT_EQ(std::u16string(s.GetWide()), u"ab");
  f->GetLine(&s);
  EXPECT_EQ(std::u16string(s.GetWide()), u"\u20ac");

  auto g = OpenText(bytes);
  char16_t out[2];
  // The size counts char16_t units with the terminator, so 2 leaves room for one character. This
  // call reads pairs without SetUCS2.
  g->ReadLineUCS2(out, 2);
  EXPECT_EQ(std::u16string(out), u"a");
}

TEST_P(QFileBoth, StringLengthsAreCheckedAgainstTheFile) {
  struct Case {
    std::string bytes;
    const char* note;
  };
  // The literals are split because a hex escape swallows following hex digits, and a, b and c are
  // such digits. The little-endian prefixes mean 16 with 3 bytes left, -1, and 32767 with none
  // left.
  const Case cases[] = {
      {std::string("\x10\x00"
                   "abc",
                   5),
       "length beyond the end"},
      {std::string("\xff\xff"
                   "abc",
                   5),
       "negative length"},
      {std::string("\xff\x7f", 2), "largest length, no bytes"},
  };
  for (const Case& c : cases) {
    messages.warns.clear();
    auto f = OpenText(c.bytes);
    qstring s("old");
    // The old text must go even on failure, so a caller who ignores the result does not use a
    // stale string.
    EXPECT_EQ(f->Read(&s), 0) << c.note;
    EXPECT_TRUE(s.IsEmpty()) << c.note;
    EXPECT_EQ(messages.warns.size(), 1u) << c.note;
  }
  // A lone byte is no length at all.
  auto f = OpenText("x");
  qstring s("old");
  EXPECT_EQ(f->Read(&s), 0);
  EXPECT_TRUE(s.IsEmpty());
}

TEST(QFile, WritesAndReadsBack) {
  TempDir dir;
  {
    QFile f("out.bin", QFile::WRITE);
    ASSERT_TRUE(f.IsOpen());
    EXPECT_FALSE(f.IsMemory());
    EXPECT_EQ(f.WriteShort(-2), 2);
    EXPECT_EQ(f.WriteInt(0x11223344), 4);
    EXPECT_EQ(f.WriteFloat(-0.25f), 4);
    // Two bytes of prefix and five of text; the empty string below still writes its prefix.
    EXPECT_EQ(f.WriteString(qstring("hello"), true), 7);
    EXPECT_EQ(f.WriteString(qstring(""), true), 2);
    EXPECT_EQ(f.WriteString(qstring("raw"), false), 3);
    EXPECT_EQ(f.Write("text"), 4);
    EXPECT_EQ(f.Write(qstring("QS")), 2);
    EXPECT_EQ(f.Write("bytes", 5), 5);
    EXPECT_TRUE(f.PutChar('!'));
    f.Flush();
  }
  // -2, 0x11223344 and -0.25f in little-endian order, then the prefixed strings: 2+4+4+7+2 = 19
  // bytes. The explicit length is needed because of the zero bytes inside.
  const std::string expect =
      std::string("\xfe\xff\x44\x33\x22\x11\x00\x00\x80\xbe\x05\x00hello\x00\x00", 19) +
      "rawtextQSbytes!";
  EXPECT_EQ(TempDir::ReadFile("out.bin"), expect);

  QFile r("out.bin", QFile::READ | QFile::MEMORY);
  ASSERT_TRUE(r.IsMemory());
  EXPECT_EQ(r.GetShort(), 0xFFFE);
  std::int32_t i = 0;
  r.ReadInt(&i);
  EXPECT_EQ(i, 0x11223344);
  float fl = 0;
  r.ReadFloat(&fl);
  EXPECT_EQ(fl, -0.25f);
  qstring s;
  EXPECT_EQ(r.Read(&s), 5);
  EXPECT_STREQ(s.cstr(), "hello");
  EXPECT_EQ(r.Read(&s), 0);
  EXPECT_TRUE(s.IsEmpty());
}

TEST(QFile, OverlongStringsAreNotWrittenWithAWrongPrefix) {
  TempDir dir;
  Messages m;
  QFile f("long.bin", QFile::WRITE);
  const std::string big(40000, 'x');
  // The prefix is a signed 16-bit number, so 40000 would read back as -25536.
  EXPECT_EQ(f.WriteString(qstring(big.c_str()), true), 0);
  EXPECT_EQ(m.warns.size(), 1u);
  const std::string max(32767, 'y');
  EXPECT_EQ(f.WriteString(qstring(max.c_str()), true), 32769);
  // Without a prefix any length is fine.
  EXPECT_EQ(f.Write(big.c_str()), 40000);
  EXPECT_EQ(f.WriteString(qstring(big.c_str()), false), 40000);
  // The file is still open for writing while the second QFile reads it, so buffered bytes must be
  // flushed first.
  f.Flush();
  QFile r("long.bin", QFile::READ);
  qstring s;
  // The first record is the 32767-character string, which shows that the refused one left no bytes
  // behind.
  EXPECT_EQ(r.Read(&s), 32767);
  EXPECT_EQ(s.GetLength(), 32767);
}

TEST(QFile, SizePlaceholderPatchAndWriteAt) {
  TempDir dir;
  {
    QFile f("chunk.bin", QFile::WRITE_UPDATE);
    f.Write("HDR", 3);
    const int at = f.WriteSizePlaceholder();
    EXPECT_EQ(at, 3);
    f.Write("payload", 7);
    // The size runs from the placeholder itself to the end: 14 - 3 = 11, the 0x0b below. Both
    // PatchSize and WriteAt return to the old position, so the final "!" is appended.
    f.PatchSize(at);
    EXPECT_EQ(f.Tell(), 14);
    EXPECT_TRUE(f.WriteAt(0, "h", 1));
    EXPECT_EQ(f.Tell(), 14);
    f.Write("!", 1);
  }
  EXPECT_EQ(TempDir::ReadFile("chunk.bin"), std::string("hDR\x0b\x00\x00\x00payload!", 15));
}

TEST(QFile, MemoryFilesNeverWrite) {
  TempDir dir;
  Messages m;
  char data[] = "memory";
  QFile f("mem", data, 6);
  EXPECT_TRUE(f.IsOpen());
  EXPECT_TRUE(f.IsMemory());
  EXPECT_STREQ(f.GetName(), "mem");
  EXPECT_STREQ(f.GetClassName(), "QFile");
  EXPECT_FALSE(f.PutChar('x'));
  ASSERT_EQ(m.warns.size(), 1u);
  EXPECT_NE(m.warns[0].find("QFile:PutChar() not supported for memory files"), std::string::npos);
  EXPECT_EQ(f.Write("x", 1), 0);
  EXPECT_EQ(f.Write("text"), 0);
  EXPECT_EQ(f.WriteInt(1), 0);
  EXPECT_EQ(f.WriteString(qstring("a"), true), 0);
  // Failure is -1 because 0 is a valid offset for a placeholder.
  EXPECT_EQ(f.WriteSizePlaceholder(), -1);
  EXPECT_STREQ(data, "memory");

  // Seeking is clamped to the buffer.
  struct Case {
    int offset, whence, tell;
  };
  // From the end, a positive offset counts backwards: 2 gives 6 - 2 = 4, while -2 would give 8 and
  // stops at 6. Seeks outside the buffer still succeed.
  const Case cases[] = {{100, 0, 6}, {-4, 0, 0}, {2, 1, 4}, {100, 1, 0},
                        {-2, 1, 6},  {-9, 2, 0}, {99, 2, 6}};
  for (const Case& c : cases) {
    ASSERT_TRUE(f.Seek(c.offset, c.whence));
    EXPECT_EQ(f.Tell(), c.tell) << c.offset << "," << c.whence;
  }
  ASSERT_TRUE(f.Seek(4, 0));
  char buf[8];
  EXPECT_EQ(f.Read(buf, 8), 2);

  // An owned buffer goes with the file.
  char* owned = static_cast<char*>(qmalloc(3));
  owned[0] = 'x';
  owned[1] = 'y';
  owned[2] = 'z';
  QFile o("owned", owned, 3);
  // From here the file releases the buffer, so the test must not free it, and a stack array such
  // as data must not be handed over this way.
  o.SetOwnsMemory();
  EXPECT_EQ(o.GetChar(), 'x');
}

TEST(QFile, OpeningModes) {
  TempDir dir;
  Messages m;
  ASSERT_TRUE(TempDir::WriteFile("t.txt", "line\n"));
  {
    QFile missing("missing.txt", QFile::READ | QFile::MEMORY);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_TRUE(missing.IsEOF());
    // A file that never opened gives 0, not the 0xFF of a file read past its end.
    EXPECT_EQ(missing.GetChar(), 0);
    EXPECT_EQ(missing.Tell(), 0);
    EXPECT_EQ(missing.Size(), 0);
    EXPECT_FALSE(missing.Seek(0, 0));
    qstring s;
    EXPECT_EQ(missing.Read(&s), 0);
  }
  // A missing file is not reported; callers have to ask IsOpen.
  EXPECT_TRUE(m.warns.empty());
  EXPECT_TRUE(m.errs.empty());
  {
    // The conflict is reported as an error, yet the file still opens, as a stream.
    QFile text("t.txt", QFile::READ_TEXT | QFile::MEMORY);
    EXPECT_TRUE(text.IsOpen());
    EXPECT_FALSE(text.IsMemory());
    ASSERT_EQ(m.errs.size(), 1u);
    EXPECT_NE(m.errs[0].find("READ_TEXT and MEMORY flags are incompatible"), std::string::npos);
  }
  {
    QFile append("t.txt", QFile::APPEND_TEXT | QFile::MEMORY);
    EXPECT_FALSE(append.IsMemory());
    ASSERT_EQ(m.warns.size(), 1u);
    EXPECT_NE(m.warns[0].find("QFile:ctor MEMORY req'd for 't.txt' but incompatible mode given"),
              std::string::npos);
    append.Write("more\n");
  }
  EXPECT_EQ(TempDir::ReadFile("t.txt"), "line\nmore\n");
  {
    QFile bad("t.txt", 9);
    EXPECT_FALSE(bad.IsOpen());
    ASSERT_TRUE(TempDir::WriteFile("empty", ""));
    QFile empty("empty", QFile::READ | QFile::MEMORY);
    EXPECT_TRUE(empty.IsOpen());
    EXPECT_FALSE(empty.IsMemory());
    EXPECT_EQ(empty.Size(), 0);
    ASSERT_EQ(mkdir("folder", 0777), 0);
    // On Linux fopen can open a directory for reading, so a successful fopen alone would not be
    // enough here.
    QFile folder("folder", QFile::READ);
    EXPECT_FALSE(folder.IsOpen());
  }
  // Names are expanded: '\' and case are forgiven.
  ASSERT_EQ(mkdir("Sub", 0777), 0);
  ASSERT_TRUE(TempDir::WriteFile("Sub/File.TXT", "ok"));
  QFile expanded("sub\\file.txt", QFile::READ | QFile::MEMORY);
  EXPECT_TRUE(expanded.IsMemory());
  // The name stays as the caller gave it, not as it was found on disk.
  EXPECT_STREQ(expanded.GetName(), "sub\\file.txt");
  EXPECT_EQ(expanded.GetChar(), 'o');
}

TEST(QFile, ReadWordWithoutASizeIsRefused) {
  TempDir dir;
  Messages m;
  char data[] = "word next";
  QFile f("mem", data, 9);
  char out[16] = "untouched";
  f.ReadWord(out, -1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(m.errs.size(), 1u);
  f.ReadWord(out, sizeof(out));
  // The refused call emptied the buffer but still moved past "word".
  EXPECT_STREQ(out, "next");
}

}  // namespace
