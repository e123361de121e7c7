/*
 * Exercises QArchive through real files: sources are written, packed with a CREATE or UPDATE
 * object, then read back through the class or compared byte by byte. The helpers build
 * little-endian numbers and repeatable data, and CheckLayout parses an archive without using
 * QArchive. Writing objects usually sit in a scope of their own, so that they are destroyed before
 * the file is reopened. Errors are checked as text, which MessageCapture gathers in one shared
 * string.
 */
#include "naxo/core/qarchive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qstring.h"
#include "testsupport/tempdir.h"

namespace {

using ::testing::HasSubstr;

std::string& Messages() {
  static std::string messages;
  return messages;
}

// Collects what qerr and qwarn report while it lives.
class MessageCapture {
 public:
  // The handlers are lambdas without captures, so they reach the text through Messages(). Each
  // setter returns the handler that was active before, which is kept for the destructor. As the
  // text is shared, a second capture inside the life of a first would wipe what that one had
  // collected.
  MessageCapture()
      : previousErr(qerr_set_handler([](const char* text) { Messages() += text; })),
        previousWarn(qwarn_set_handler([](const char* text) { Messages() += text; })) {
    Messages().clear();
  }
  // Runs also when an ASSERT leaves the test early; otherwise later tests would go on adding to
  // Messages().
  ~MessageCapture() {
    qerr_set_handler(previousErr);
    qwarn_set_handler(previousWarn);
  }
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;
  const std::string& Text() const { return Messages(); }

 private:
  QDbgHandler previousErr;
  QDbgHandler previousWarn;
};

// Lowest byte first: Le32(400) gives 90 01 00 00. Negative numbers come out in two's complement,
// so Le32(-8) gives F8 FF FF FF.
std::string Le32(std::int32_t v) {
  std::string s(4, 0);
  for (int i = 0; i < 4; i++)
    s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

std::string Le16(int v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// Builds the number in an unsigned value, so no shift touches a sign bit. The cast to uint8_t
// matters where char is signed: a byte of F8 would otherwise be widened with ones and spoil the
// bytes above it.
std::int32_t ReadLe32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; i--)
    v = (v << 8) | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(v);
}

std::string Noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, 0);
  for (auto& c : s)
    c = static_cast<char>(rng());
  return s;
}

// Text with repeats, runs and some noise: what models and textures look like.
std::string Mixed(std::size_t n) {
  // The seed is fixed, so within one build two calls agree and a shorter text is the start of a
  // longer one. Compare with another Mixed call rather than with bytes written into a test: the
  // compiler chooses the order in which the two rng() arguments below are evaluated.
  std::string s;
  std::mt19937 rng(3);
  while (s.size() < n) {
    s += "vertex 1.000 2.500 -3.250 normal 0 1 0\n";
    s += std::string(rng() % 40, static_cast<char>('a' + rng() % 26));
    s += static_cast<char>(rng());
  }
  s.resize(n);
  return s;
}

std::unique_ptr<QArchive> Open(const char* path, int mode) {
  return std::make_unique<QArchive>(path, mode);
}

// The buffer belongs to the caller and goes back through qfree. The length is taken from size,
// because members may hold NUL bytes. A failure yields a marker text, so the comparison fails
// readably; an empty member gives the marker too, as ExtractToMemory returns false for it.
std::string ExtractString(QArchive* ar, const char* name) {
  char* data = nullptr;
  int size = 0;
  if (!ar->ExtractToMemory(name, &data, &size)) return "<failed>";
  std::string s(data, static_cast<std::size_t>(size));
  qfree(data);
  return s;
}

// The whole file, decoded by the format's rules: records from offset 4 one
// after another up to the directory, then the entries. Fails the test when
// anything does not line up.
struct Layout {
  // Offsets of the 'D' bytes in file order. When they equal the offsets from the directory, each
  // entry points at its own record and no record lacks an entry.
  std::vector<std::int32_t> dataRecords;
  std::vector<std::string> names;
  std::vector<std::int32_t> offsets;
};
Layout CheckLayout(const std::string& file) {
  Layout layout;
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns a
  // Layout. The walk therefore goes on after a mismatch.
  EXPECT_GE(file.size(), 8u);
  EXPECT_EQ(file.substr(0, 4), "AR01");
  const std::int32_t d = ReadLe32(file, file.size() - 4);
  std::size_t at = 4;
  while (at < static_cast<std::size_t>(d)) {
    const char tag = file[at];
    if (tag == 'D') {
      layout.dataRecords.push_back(static_cast<std::int32_t>(at));
      at++;
      // A data record states no total length: it is a chain of chunks, each behind a two-byte
      // length, and a length of 0 ends it. That zero takes two bytes itself, so the position moves
      // before the break.
      for (;;) {
        const int length =
            static_cast<std::uint8_t>(file[at]) | (static_cast<std::uint8_t>(file[at + 1]) << 8);
        at += 2 + static_cast<std::size_t>(length);
        if (length == 0) break;
      }
    } else {
      // Other tags are followed by a four-byte payload length, so the step is 1 + 4 + length: 8
      // bytes for an X record holding "abc".
      at += 5 + static_cast<std::size_t>(ReadLe32(file, at + 1));
    }
  }
  EXPECT_EQ(at, static_cast<std::size_t>(d)) << "records do not end at the directory";
  for (at = static_cast<std::size_t>(d); at < file.size() - 4;) {
    const std::size_t nul = file.find('\0', at);
    layout.names.push_back(file.substr(at, nul - at));
    layout.offsets.push_back(ReadLe32(file, nul + 1));
    at = nul + 9;
  }
  return layout;
}

TEST(QArchive, NewArchiveIsEightBytes) {
  TempDir dir;
  {
    auto ar = Open("new.ar", QArchive::CREATE);
    ASSERT_TRUE(ar->IsOpen());
    EXPECT_STREQ(ar->GetClassName(), "QArchive");
    EXPECT_STREQ(ar->GetName(), "new.ar");
  }
  // The magic, then a directory offset of 4: the directory starts right behind the magic and is
  // empty. The length 8 must be given, since the literal contains NULs.
  EXPECT_EQ(TempDir::ReadFile("new.ar"), std::string("AR01\x04\0\0\0", 8));
  auto ar = Open("new.ar", QArchive::READ);
  ASSERT_TRUE(ar->IsOpen());
  qstring name;
  EXPECT_TRUE(ar->Rewind());
  EXPECT_FALSE(ar->GetNextEntry(&name));
  EXPECT_FALSE(ar->FindFile("anything", false));
}

TEST(QArchive, SixteenKOfOneByteGivesTheKnownFile) {
  TempDir dir;
  TempDir::WriteFile("x.bin", std::string(16384, 'x'));
  {
    auto ar = Open("x.ar", QArchive::CREATE);
    ASSERT_TRUE(ar->AddFile("x.bin"));
  }
  // The control word F4 00 is read from its top bit: 1111 01. Four set bits are runs of 0x0FEF +
  // 16 = 4095 bytes, 16380 together; the clear bit is a literal x; the last set bit is the copy 00
  // 10, distance 1 and length 0 + 3. That makes 16384.
  const std::string chunk = {'@',    '\xF4', 0,   0,   '\x0F', '\xEF', 'x', 0,
                             '\x0F', '\xEF', 'x', 0,   '\x0F', '\xEF', 'x', 0,
                             '\x0F', '\xEF', 'x', 'x', 0,      '\x10'};
  ASSERT_EQ(chunk.size(), 22u);
  // The directory offset 31 is the sum of magic 4, tag 1, length 2, chunk 22 and zero length 2.
  // The 6 counts the name's NUL.
  const std::string expected = "AR01" + std::string("D") + Le16(22) + chunk + Le16(0) +
                               std::string("x.bin", 6) + Le32(4) + Le32(16384) + Le32(31);
  EXPECT_EQ(TempDir::ReadFile("x.ar"), expected);
  auto ar = Open("x.ar", QArchive::READ);
  EXPECT_EQ(ExtractString(ar.get(), "x.bin"), std::string(16384, 'x'));
}

TEST(QArchive, IncompressibleDataIsStored) {
  TempDir dir;
  const std::string noise = Noise(16384, 11);
  TempDir::WriteFile("noise.bin", noise);
  {
    auto ar = Open("n.ar", QArchive::CREATE);
    ASSERT_TRUE(ar->AddFile("noise.bin", "n"));
  }
  const std::string file = TempDir::ReadFile("n.ar");
  ASSERT_GT(file.size(), 4u + 1 + 2 + 16385);
  // The raw form puts one marker byte, 0x80, in front of the 16384 bytes. Behind magic, tag and
  // length the marker is at 7 and the data starts at 8.
  EXPECT_EQ(file.substr(5, 2), Le16(16385));
  EXPECT_EQ(static_cast<std::uint8_t>(file[7]), 0x80);
  EXPECT_EQ(file.substr(8, 16384), noise);
}

TEST(QArchive, MembersRoundTripAtChunkBoundaries) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string data;
  };
  // The sizes lie around 16384, the source data of a full chunk: one byte less, exactly that, one
  // more. 40000 and 33000 bytes take three chunks each, the last one only partly filled.
  const std::vector<Case> cases = {
      {"empty.bin", ""},
      {"one.bin", "q"},
      {"under.bin", Mixed(16383)},
      {"exact.bin", Mixed(16384)},
      {"over.bin", Mixed(16385)},
      {"three.dof", Mixed(40000)},
      {"noise.tga", Noise(33000, 5)},
  };
  {
    auto ar = Open("round.ar", QArchive::CREATE);
    for (const Case& c : cases) {
      TempDir::WriteFile(c.name, c.data);
      ASSERT_TRUE(ar->AddFile(c.name)) << c.name;
      std::filesystem::remove(c.name);
    }
  }
  auto ar = Open("round.ar", QArchive::READ);
  ASSERT_TRUE(ar->IsOpen());
  for (const Case& c : cases) {
    // There is no buffer to return for an empty member, so ExtractToMemory gives false and leaves
    // the pointer null. ExtractFile below still succeeds and writes an empty file.
    if (c.data.empty()) {
      char* data = nullptr;
      int size = -1;
      EXPECT_FALSE(ar->ExtractToMemory(c.name, &data, &size));
      EXPECT_EQ(data, nullptr);
    } else {
      EXPECT_EQ(ExtractString(ar.get(), c.name), c.data) << c.name;
    }
    ASSERT_TRUE(ar->ExtractFile(c.name)) << c.name;
    EXPECT_EQ(TempDir::ReadFile(c.name), c.data) << c.name;
    ASSERT_TRUE(ar->FindFile(c.name, true));
    EXPECT_EQ(ar->GetMemberSize(), static_cast<int>(c.data.size())) << c.name;
  }
  const std::string file = TempDir::ReadFile("round.ar");
  const Layout layout = CheckLayout(file);
  EXPECT_EQ(layout.dataRecords, layout.offsets);
  // The empty member: a 'D' record followed directly by the end of the stream.
  EXPECT_EQ(file.substr(4, 3), std::string("D\0\0", 3));
}

TEST(QArchive, ListsAndFindsMembers) {
  TempDir dir;
  TempDir::WriteFile("a.txt", "first");
  TempDir::WriteFile("b.txt", "second one");
  {
    auto ar = Open("list.ar", QArchive::CREATE);
    ASSERT_TRUE(ar->AddFile("a.txt", "models/car.dof"));
    ASSERT_TRUE(ar->AddFile("b.txt"));
    ASSERT_TRUE(ar->AddFile("b.txt", "models/car.dof"));  // a repeated name is never reached
  }
  auto ar = Open("list.ar", QArchive::READ);
  ASSERT_TRUE(ar->Rewind());
  qstring name;
  int offset = 0;
  int size = 0;
  std::vector<std::string> names;
  std::vector<int> sizes;
  while (ar->GetNextEntry(&name, &offset, &size)) {
    names.emplace_back(name.cstr());
    sizes.push_back(size);
    EXPECT_GE(offset, 4);
  }
  EXPECT_THAT(names, ::testing::ElementsAre("models/car.dof", "b.txt", "models/car.dof"));
  EXPECT_THAT(sizes, ::testing::ElementsAre(5, 10, 10));
  EXPECT_TRUE(ar->FindFile("b.txt", false));
  EXPECT_FALSE(ar->FindFile("B.TXT", false));
  EXPECT_FALSE(ar->FindFile("c.txt", false));
  EXPECT_EQ(ExtractString(ar.get(), "models/car.dof"), "first");

  // ExtractFile keeps the iteration where it was; ExtractToMemory leaves it
  // after the member's entry.
  ar->Rewind();
  ASSERT_TRUE(ar->GetNextEntry(&name));
  ASSERT_TRUE(ar->ExtractFile("b.txt", "out.txt"));
  EXPECT_EQ(TempDir::ReadFile("out.txt"), "second one");
  // Only the first entry was read before the extraction, so b.txt must come next. Had ExtractFile
  // left the iteration behind the member it looked up, the third entry would appear here.
  ASSERT_TRUE(ar->GetNextEntry(&name));
  EXPECT_STREQ(name.cstr(), "b.txt");
  // Called only for its effect on the iteration, which then stands behind b.txt, so the third
  // entry follows.
  ExtractString(ar.get(), "b.txt");
  ASSERT_TRUE(ar->GetNextEntry(&name));
  EXPECT_STREQ(name.cstr(), "models/car.dof");
  EXPECT_FALSE(ar->GetNextEntry(&name));
  EXPECT_FALSE(ar->ExtractFile("c.txt", "never.txt"));
  EXPECT_FALSE(std::filesystem::exists("never.txt"));
}

TEST(QArchive, OpensMembersAsMemoryFiles) {
  TempDir dir;
  const std::string data = Mixed(20000);
  TempDir::WriteFile("tex.tga", data);
  {
    auto ar = Open("track.ar", QArchive::CREATE);
    ASSERT_TRUE(ar->AddFile("tex.tga", "textures/road.tga"));
  }
  auto ar = Open("track.ar", QArchive::READ);
  std::unique_ptr<QFile> member(ar->OpenMember("textures/road.tga"));
  ASSERT_NE(member, nullptr);
  EXPECT_TRUE(member->IsOpen());
  EXPECT_TRUE(member->IsMemory());
  EXPECT_STREQ(member->GetName(), "textures/road.tga");
  EXPECT_EQ(member->Size(), static_cast<int>(data.size()));
  std::string back(data.size(), 0);
  EXPECT_EQ(member->Read(back.data(), static_cast<int>(back.size())),
            static_cast<int>(data.size()));
  EXPECT_EQ(back, data);
  EXPECT_EQ(ar->OpenMember("textures/none.tga"), nullptr);
}

struct ProgressLog {
  int calls = 0;
  int lastPosition = 0;
  int total = 0;
  // The callback returns true while calls is below this. With 2 the first call answers true and
  // the second false; the default 1000 is far more than these files need.
  int stopAfter = 1000;
};

// The user pointer is the one given to SetProgressCallback. Positions must grow strictly within
// one extraction, so a log has to be reset before it serves another.
bool Progress(void* user, int position, int total) {
  auto* log = static_cast<ProgressLog*>(user);
  log->calls++;
  EXPECT_GT(position, log->lastPosition);
  log->lastPosition = position;
  log->total = total;
  return log->calls < log->stopAfter;
}

TEST(QArchive, ProgressCallbackIsCalledPerChunkAndCanAbort) {
  TempDir dir;
  TempDir::WriteFile("big.bin", Mixed(3 * 16384 + 5));
  {
    auto ar = Open("p.ar", QArchive::CREATE);
    ASSERT_TRUE(ar->AddFile("big.bin"));
  }
  auto ar = Open("p.ar", QArchive::READ);
  ProgressLog log;
  EXPECT_EQ(ar->SetProgressCallback(Progress, &log), nullptr);
  ASSERT_TRUE(ar->ExtractFile("big.bin", "copy.bin"));
  EXPECT_EQ(log.calls, 4);
  // The total is the offset of the directory, not the member's size: the file without its last
  // four bytes and the single entry of 7 + 1 + 4 + 4 = 16.
  EXPECT_EQ(log.total, static_cast<int>(std::filesystem::file_size("p.ar")) - 4 -
                           16);  // the directory: "big.bin", NUL, offset, size

  ProgressLog stopping;
  stopping.stopAfter = 2;
  EXPECT_EQ(ar->SetProgressCallback(Progress, &stopping), &Progress);
  char* data = nullptr;
  int size = 0;
  MessageCapture messages;
  EXPECT_FALSE(ar->ExtractToMemory("big.bin", &data, &size));
  EXPECT_EQ(stopping.calls, 2);
  // A stop asked for by the callback gives a plain false and is not reported as an error.
  EXPECT_EQ(messages.Text(), "");
  // Sets lastPosition back to 0, because the next extraction starts again at the front of the
  // data.
  stopping = ProgressLog{};
  stopping.stopAfter = 2;
  EXPECT_FALSE(ar->ExtractFile("big.bin", "partial.bin"));
  EXPECT_FALSE(std::filesystem::exists("partial.bin"));
}

TEST(QArchive, UpdateAppendsAndKeepsEveryMember) {
  TempDir dir;
  { auto ar = Open("u.ar", QArchive::CREATE); }
  const std::vector<std::string> contents = {Mixed(100), Mixed(17000), Noise(500, 2), "last"};
  for (std::size_t i = 0; i < contents.size(); i++) {
    const std::string name = "m" + std::to_string(i);
    TempDir::WriteFile(name, contents[i]);
    // Each round uses a new object, which has to take over the directory written by the round
    // before. New data goes where the old directory stood and the directory follows it, so the
    // layout check below finds no gaps.
    auto ar = Open("u.ar", QArchive::UPDATE);
    ASSERT_TRUE(ar->IsOpen());
    ASSERT_TRUE(ar->AddFile(name.c_str())) << name;
    // What was there is still readable through the same object.
    for (std::size_t j = 0; j <= i; j++) {
      EXPECT_EQ(ExtractString(ar.get(), ("m" + std::to_string(j)).c_str()), contents[j]);
    }
  }
  const Layout layout = CheckLayout(TempDir::ReadFile("u.ar"));
  EXPECT_EQ(layout.names, (std::vector<std::string>{"m0", "m1", "m2", "m3"}));
  EXPECT_EQ(layout.dataRecords, layout.offsets);
  auto ar = Open("u.ar", QArchive::READ);
  for (std::size_t j = 0; j < contents.size(); j++) {
    EXPECT_EQ(ExtractString(ar.get(), ("m" + std::to_string(j)).c_str()), contents[j]);
  }
}

TEST(QArchive, FailedAddLeavesTheArchiveAsItWas) {
  TempDir dir;
  TempDir::WriteFile("keep.txt", "keep me");
  // Runs once with an empty archive and once with one member. In the second pass f.ar already
  // exists, so the bytes to compare with are taken after it has been created again.
  for (bool withMember : {false, true}) {
    {
      auto ar = Open("f.ar", QArchive::CREATE);
      if (withMember) {
        ASSERT_TRUE(ar->AddFile("keep.txt"));
      }
    }
    const std::string before = TempDir::ReadFile("f.ar");
    std::filesystem::create_directory("folder");
    {
      auto ar = Open("f.ar", QArchive::UPDATE);
      MessageCapture messages;
      testing::internal::CaptureStdout();
      EXPECT_FALSE(ar->AddFile("missing.txt"));
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "** ERROR: 'missing.txt' not found!\n");
      // A folder opens but cannot be read: the add fails halfway.
      EXPECT_FALSE(ar->AddFile("folder", "x"));
      EXPECT_THAT(messages.Text(), HasSubstr("can't add 'folder'"));
      EXPECT_FALSE(ar->AddFile("f.ar", "self"));
      EXPECT_THAT(messages.Text(), HasSubstr("can't add 'f.ar' to itself"));
      // A source that never ends (its size was 0 when the add began).
      EXPECT_FALSE(ar->AddFile("/dev/zero", "zero"));
      EXPECT_THAT(messages.Text(), HasSubstr("changed while it was added"));
      EXPECT_EQ(ar->FindFile("keep.txt", false), withMember);
      EXPECT_FALSE(ar->FindFile("x", false));
      // Read while the object is still open, so the failed AddFile calls themselves must have
      // restored the file, not the closing.
      EXPECT_EQ(TempDir::ReadFile("f.ar"), before);
      // And the archive still takes members afterwards.
      ASSERT_TRUE(ar->AddFile("keep.txt", "again"));
      EXPECT_EQ(ExtractString(ar.get(), "again"), "keep me");
    }
    auto ar = Open("f.ar", QArchive::READ);
    EXPECT_EQ(ExtractString(ar.get(), "again"), "keep me");
  }
}

TEST(QArchive, ReadOnlyAndForeignFiles) {
  TempDir dir;
  TempDir::WriteFile("m.txt", "member");
  {
    auto ar = Open("r.ar", QArchive::CREATE);
    ASSERT_TRUE(ar->AddFile("m.txt"));
  }
  const std::string archive = TempDir::ReadFile("r.ar");
  {
    MessageCapture messages;
    auto ar = Open("r.ar", QArchive::READ);
    EXPECT_FALSE(ar->AddFile("m.txt", "more"));
    EXPECT_THAT(messages.Text(), HasSubstr("reading only"));
    EXPECT_EQ(TempDir::ReadFile("r.ar"), archive);
  }
  // Not an archive: reading refuses it silently, updating refuses it and
  // leaves the file alone.
  const std::string foreign = "PK\x03\x04 this is some other file, long enough to hold a trailer";
  TempDir::WriteFile("other.zip", foreign);
  {
    MessageCapture messages;
    auto ar = Open("other.zip", QArchive::READ);
    EXPECT_FALSE(ar->IsOpen());
    EXPECT_EQ(messages.Text(), "");
  }
  {
    MessageCapture messages;
    auto ar = Open("other.zip", QArchive::UPDATE);
    EXPECT_FALSE(ar->IsOpen());
    EXPECT_FALSE(ar->AddFile("m.txt"));
    EXPECT_THAT(messages.Text(), HasSubstr("not an archive"));
  }
  EXPECT_EQ(TempDir::ReadFile("other.zip"), foreign);
  {
    MessageCapture messages;
    // Unlike the foreign file above, a file that cannot be opened is reported even for reading.
    // The calls below then return false or null, while Close returns true although nothing is
    // open.
    auto ar = Open("absent.ar", QArchive::READ);
    EXPECT_FALSE(ar->IsOpen());
    EXPECT_THAT(messages.Text(), HasSubstr("QArchive: can't open 'absent.ar'"));
    qstring name;
    EXPECT_FALSE(ar->Rewind());
    EXPECT_FALSE(ar->GetNextEntry(&name));
    EXPECT_FALSE(ar->ExtractFile("m.txt", "o"));
    EXPECT_EQ(ar->OpenMember("m.txt"), nullptr);
    EXPECT_TRUE(ar->Close());
  }
  auto ar = Open("r.ar", QArchive::READ);
  EXPECT_TRUE(ar->Close());
  EXPECT_FALSE(ar->IsOpen());
  EXPECT_FALSE(ar->FindFile("m.txt", false));
}

TEST(QArchive, MemberNamesCannotLeaveTheFolder) {
  TempDir dir;
  std::filesystem::create_directory("inside");
  // One level down, so that ../escape.txt would land in the parent folder, where the test can look
  // for it.
  std::filesystem::current_path("inside");
  TempDir::WriteFile("src.txt", "payload");
  // Absolute paths, a drive letter, and .. at the start, in the middle and at the end of a path,
  // with the backslash counted as a separator. The name a/../../escape.txt begins inside the
  // folder and still climbs out.
  const char* unsafe[] = {"/tmp/tovik-escape.txt",
                          "../escape.txt",
                          "a/../../escape.txt",
                          "..\\escape.txt",
                          "\\escape.txt",
                          "c:/escape.txt",
                          "..",
                          "sub/.."};
  {
    auto ar = Open("evil.ar", QArchive::CREATE);
    // Adding accepts these names; they are refused only when a member is extracted under its own
    // name.
    for (const char* name : unsafe)
      ASSERT_TRUE(ar->AddFile("src.txt", name));
    ASSERT_TRUE(ar->AddFile("src.txt", "fine..name.txt"));
  }
  auto ar = Open("evil.ar", QArchive::READ);
  for (const char* name : unsafe) {
    MessageCapture messages;
    EXPECT_FALSE(ar->ExtractFile(name)) << name;
    EXPECT_THAT(messages.Text(), HasSubstr("refusing")) << name;
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/tovik-escape.txt"));
  EXPECT_FALSE(std::filesystem::exists("../escape.txt"));
  // With a destination of the caller's choosing the name does not matter.
  EXPECT_TRUE(ar->ExtractFile("../escape.txt", "chosen.txt"));
  EXPECT_EQ(TempDir::ReadFile("chosen.txt"), "payload");
  EXPECT_TRUE(ar->ExtractFile("fine..name.txt"));
  EXPECT_EQ(TempDir::ReadFile("fine..name.txt"), "payload");
}

// An archive put together byte by byte from the format, with a record the
// reader must skip in front of the data record.
TEST(QArchive, ReadsHandMadeArchiveWithSkippedRecord) {
  TempDir dir;
  const std::string chunk = {'@', '\x40', 0, 'z', 0, '\x1F'};  // 'z', then 18 more by overlap
  // The X record takes 8 bytes. The D record takes 1 + 8 + 5 + 2 = 16: tag, two chunks with their
  // lengths, zero length. The directory therefore starts at 4 + 24 = 28.
  const std::string records =
      "X" + Le32(3) + "abc" + "D" + Le16(6) + chunk + Le16(3) + std::string("\x80hi", 3) + Le16(0);
  // The entry's offset 4 points at the X record, so the reader has to walk on to the D. The size
  // 21 is 19 bytes from the packed chunk plus 2 from the stored one.
  const std::string file = "AR01" + records + std::string("hand\0", 5) + Le32(4) + Le32(21) +
                           Le32(static_cast<std::int32_t>(4 + records.size()));
  TempDir::WriteFile("hand.ar", file);
  auto ar = Open("hand.ar", QArchive::READ);
  ASSERT_TRUE(ar->IsOpen());
  EXPECT_EQ(ExtractString(ar.get(), "hand"), std::string(19, 'z') + "hi");
}

// Damaged and hostile archives: every one is refused with a message, and
// nothing is read or written out of bounds.
TEST(QArchive, HostileArchivesAreRefused) {
  TempDir dir;
  const std::string chunk = {'@', '\x40', 0, 'z', 0, '\x1F'};
  // Builds an archive with one entry and a correct directory offset, so that the damage lies only
  // in the parts passed in.
  auto Build = [](const std::string& records, const std::string& entryName, std::int32_t offset,
                  std::int32_t size) {
    return "AR01" + records + entryName + std::string(1, '\0') + Le32(offset) + Le32(size) +
           Le32(static_cast<std::int32_t>(4 + records.size()));
  };
  // These 11 bytes decode to 19. Behind them the directory starts at 4 + 11 = 15, which makes 15
  // the first offset that no longer lies among the records.
  const std::string good = "D" + Le16(6) + chunk + Le16(0);
  struct Case {
    const char* what;
    std::string file;
    // False when the directory is refused on opening. Damage in the records shows only when a
    // member is extracted, so those archives open normally.
    bool opens;
    const char* message;
  };
  const std::string bigRun = {'@', '\x80', 0, 0, '\x0F', '\xEF', 'r'};
  std::string overflowing = "D";  // one chunk that decodes to 4095 * 5 + ... > 20000 bytes
  {
    // F8 00 has five leading set bits, one per run, so 23 bytes decode to 5 * 4095 = 20475. The
    // entry states 30000, so the chunk limit is hit and not the member's size.
    std::string many = {'@', '\xF8', 0};
    for (int i = 0; i < 5; i++)
      many += std::string{0, '\x0F', '\xEF', 'r'};
    overflowing += Le16(static_cast<int>(many.size())) + many + Le16(0);
  }
  // The length 20001 comes with that many bytes, so the limit stops it and not the end of the
  // data. A chunk length of 12 still fits in the file but reaches into the directory, while 600
  // passes the end of the file. 2F asks for distance 2 when one byte has been written. A skip
  // length of -6 would step 5 - 6 = -1, backwards.
  const Case cases[] = {
      {"too short", "AR01\x04", false, "damaged directory"},
      {"directory beyond the end", "AR01" + Le32(400), false, "damaged directory"},
      {"directory before the magic", "AR01" + Le32(2), false, "damaged directory"},
      {"negative directory", "AR01" + Le32(-8), false, "damaged directory"},
      {"entry without its numbers", "AR01" + std::string("name\0\x04\0", 7) + Le32(4), false,
       "damaged directory"},
      {"entry without a NUL", "AR01" + std::string("name") + Le32(4), false, "damaged directory"},
      {"offset inside the directory", Build(good, "m", 15, 19), false, "damaged directory"},
      {"negative offset", Build(good, "m", -5, 19), false, "damaged directory"},
      {"negative size", Build(good, "m", 4, -1), false, "damaged directory"},
      {"chunk length too large",
       Build("D" + Le16(20001) + std::string(20001, 0) + Le16(0), "m", 4, 19), true,
       "QArchive: attempt to read decompress chunk of size 20001 (max 20000)"},
      {"chunk cut off", Build("D" + Le16(600) + chunk, "m", 4, 19), true, "cut off"},
      {"no end of stream", Build("D" + Le16(6) + chunk, "m", 4, 19), true, "cut off"},
      {"chunk running into the directory", Build("D" + Le16(12) + chunk, "m", 4, 19), true,
       "cut off"},
      {"copy before the chunk",
       Build("D" + Le16(6) + std::string{'@', '\x40', 0, 'z', 0, '\x2F'} + Le16(0), "m", 4, 19),
       true, "damaged chunk"},
      {"size smaller than the data", Build(good, "m", 4, 10), true, "runs past its size"},
      {"size larger than the data", Build(good, "m", 4, 30), true, "holds 19 bytes, not 30"},
      {"size beyond any data", Build(good, "m", 4, 2000000000), true, "claims 2000000000 bytes"},
      {"chunk decodes past 20000", Build(overflowing, "m", 4, 30000), true,
       "decompressed chunk overflow of size 20475 (max 20000)"},
      {"skip record too long", Build("X" + Le32(1000) + good, "m", 4, 19), true, "damaged record"},
      {"skip record negative", Build("X" + Le32(-6) + good, "m", 4, 19), true, "damaged record"},
      {"only skip records", Build("X" + Le32(0) + "Y" + Le32(0), "m", 4, 19), true,
       "no data record"},
      {"run past the size", Build("D" + Le16(7) + bigRun + Le16(0), "m", 4, 100), true,
       "runs past its size"},
  };
  for (const Case& c : cases) {
    TempDir::WriteFile("bad.ar", c.file);
    // Declared before the archive, so that messages from opening are caught as well.
    MessageCapture messages;
    auto ar = Open("bad.ar", QArchive::READ);
    EXPECT_EQ(ar->IsOpen(), c.opens) << c.what;
    // The same member is asked for as memory, as a file and as a QFile. Each way must fail, and
    // the file variant must leave nothing behind.
    if (c.opens) {
      char* data = nullptr;
      int size = 0;
      EXPECT_FALSE(ar->ExtractToMemory("m", &data, &size)) << c.what;
      EXPECT_EQ(data, nullptr) << c.what;
      EXPECT_FALSE(ar->ExtractFile("m", "out.bin")) << c.what;
      EXPECT_FALSE(std::filesystem::exists("out.bin")) << c.what;
      EXPECT_EQ(ar->OpenMember("m"), nullptr) << c.what;
    }
    EXPECT_THAT(messages.Text(), HasSubstr(c.message)) << c.what;
  }
}

}  // namespace
