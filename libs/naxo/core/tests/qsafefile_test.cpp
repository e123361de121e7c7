/*
 * Checks that a file replaced through QSafeFile, or by the writers that promise the same, holds
 * either its old content or the complete new one. The first tests drive QSafeFile directly: open,
 * write, then commit or not. The later ones run whole writers and an archive update under a
 * file-size limit that cuts them midway, and compare the target with its old bytes. Each test
 * creates its TempDir first, because the relative file names must land in the folder where Others
 * looks for leftovers.
 */
#include "naxo/core/qsafefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "naxo/core/qarchive.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qstring.h"
#include "naxo/core/qsystem.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Names in the folder other than the given ones (left-over temporary files).
std::vector<std::string> Others(const std::string& folder, const std::vector<std::string>& known) {
  std::vector<std::string> others;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The log may write its own file into the folder during a test, so it does not count as a
    // leftover.
    bool isKnown = name == "QLOG.txt";
    for (const std::string& k : known)
      isKnown = isKnown || name == k;
    if (!isKnown) others.push_back(name);
  }
  return others;
}

// Builds at least n bytes of numbered lines. It stops after a whole line, so the result can be a
// little longer than n; the same n gives the same text.
std::string Big(size_t n) {
  std::string text;
  for (size_t i = 0; text.size() < n; i++)
    text += "line" + std::to_string(i) + "=" + std::to_string(i * 7919) + "\n";
  return text;
}

// Lists the member names in archive order. An archive that does not open gives an empty list,
// which then fails the caller's comparison.
std::vector<std::string> Members(const char* path) {
  std::vector<std::string> names;
  QArchive ar(path, QArchive::READ);
  qstring name;
  while (ar.IsOpen() && ar.GetNextEntry(&name))
    names.push_back(name.cstr());
  return names;
}

TEST(QSafeFileTest, CommitReplacesTheFileAndKeepsItsPermissions) {
  TempDir dir;
  ASSERT_TRUE(TempDir::WriteFile("a.txt", "old"));
  // A new file usually gets 0644 under the common umask 022, so finding 0640 after the commit
  // shows that the mode was carried over.
  chmod("a.txt", 0640);
  QSafeFile f("a.txt");
  ASSERT_TRUE(f.IsOpen());
  EXPECT_TRUE(f.Write("new text", 8));
  // Nothing is visible before the commit.
  EXPECT_EQ(TempDir::ReadFile("a.txt"), "old");
  ASSERT_TRUE(f.Commit());
  EXPECT_EQ(TempDir::ReadFile("a.txt"), "new text");
  struct stat st {};
  ASSERT_EQ(stat("a.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_TRUE(Others(dir.Path(), {"a.txt"}).empty());
}

TEST(QSafeFileTest, AFileThatIsNotCommittedLeavesNothingBehind) {
  TempDir dir;
  ASSERT_TRUE(TempDir::WriteFile("a.txt", "old"));
  {
    // The block ends without a commit, so the destructor has to discard what was written.
    QSafeFile f("a.txt");
    f.Write("half", 4);
  }
  {
    QSafeFile f("a.txt");
    f.Write("half", 4);
    // Both writes may have worked, yet after Fail the commit must refuse and leave the old file in
    // place.
    f.Fail();
    EXPECT_FALSE(f.Commit());
  }
  EXPECT_EQ(TempDir::ReadFile("a.txt"), "old");
  EXPECT_TRUE(Others(dir.Path(), {"a.txt"}).empty());
  // A folder of that name cannot be replaced: the commit says so.
  fs::create_directory("sub");
  // Opening still works, since the clash with the folder comes up when the commit tries to take
  // over the name.
  QSafeFile f("sub");
  ASSERT_TRUE(f.IsOpen());
  EXPECT_FALSE(f.Commit());
  EXPECT_TRUE(fs::is_directory("sub"));
}

TEST(QSafeFileTest, ALinkInPlaceOfTheFileIsReplacedNotFollowed) {
  TempDir dir;
  ASSERT_TRUE(TempDir::WriteFile("outside.txt", "keep me"));
  fs::create_symlink(dir.File("outside.txt"), "cache.bin");
  ASSERT_TRUE(QWriteFile("cache.bin", "data", 4));
  EXPECT_EQ(TempDir::ReadFile("outside.txt"), "keep me");
  EXPECT_FALSE(fs::is_symlink("cache.bin"));
  EXPECT_EQ(TempDir::ReadFile("cache.bin"), "data");
}

// Every writer of a file that matters, cut short by a file-size limit, with the signal killing
// the writer and with the write failing: the old file is intact after every cut, and a writer
// that lives to tell reports the failure.
TEST(QSafeFileTest, WritersCutByAFileSizeLimitKeepTheOldFile) {
  TempDir dir;
  const std::string oldText = Big(3000);
  // Four times the limit of 100000 used below, while the old text of about 3000 bytes fits well
  // under it and can be written before each run.
  const std::string bigText = Big(400000);
  ASSERT_TRUE(TempDir::WriteFile("big.src", bigText));
  struct Writer {
    const char* name;
    const char* target;
    std::function<bool()> write;
  };
  const Writer writers[] = {
      {"QInfo::Write", "settings.ini",
       [&] {
         QInfo info("settings.ini", QInfo::QUIET);
         // Enough keys to pass the limit: the 10000 entries with five-digit numbers alone hold 8
         // characters of key and 5 of value, 130000 in total.
         for (int i = 0; i < 20000; i++)
           info.SetInt(("group" + std::to_string(i % 200) + ".key" + std::to_string(i)).c_str(), i);
         return info.Write();
       }},
      {"QWriteFile", "blob.bin",
       [&] { return QWriteFile("blob.bin", bigText.data(), static_cast<int>(bigText.size())); }},
      {"QCopyFile", "copy.bin", [] { return QCopyFile("big.src", "copy.bin"); }},
      {"qstring::ToFile", "text.txt", [&] { return qstring(bigText.c_str()).ToFile("text.txt"); }},
      {"QFile SAFE", "stream.bin",
       [&] {
         QFile f("stream.bin", QFile::WRITE | QFile::SAFE);
         f.Write(bigText.data(), static_cast<int>(bigText.size()));
         return f.Close();
       }},
  };
  for (FileSizeCut cut : {FileSizeCut::SIGNAL_ENDS_PROCESS, FileSizeCut::WRITE_FAILS}) {
    for (const Writer& w : writers) {
      ASSERT_TRUE(TempDir::WriteFile(w.target, oldText));
      // A result of 1 stands for a writer that returned false, and a negative signal number for
      // one that the signal ended.
      const int result = RunWithFileSizeLimit(100000, cut, w.write);
      if (cut == FileSizeCut::WRITE_FAILS) {
        EXPECT_EQ(result, 1) << w.name;
      } else {
        EXPECT_EQ(result, -SIGXFSZ) << w.name;
      }
      EXPECT_EQ(TempDir::ReadFile(w.target), oldText) << w.name;
      // The killed writer may leave its temporary file; the one told of the failure does not.
      if (cut == FileSizeCut::WRITE_FAILS) {
        EXPECT_TRUE(Others(dir.Path(), {"big.src", w.target}).empty()) << w.name;
      }
      // Clears strays and the target, so the next writer starts with big.src alone and its
      // leftover check does not see files of the one before.
      for (const std::string& stray : Others(dir.Path(), {"big.src", w.target}))
        fs::remove(stray);
      fs::remove(w.target);
    }
  }
}

TEST(QSafeFileTest, AnArchiveCutMidAddStaysReadable) {
  TempDir dir;
  ASSERT_TRUE(TempDir::WriteFile("small.txt", "a small member"));
  // Random-looking bytes do not compress, so the new member outgrows the limit.
  std::string noise(300000, '\0');
  unsigned state = 12345;
  for (char& c : noise) {
    // Unsigned arithmetic wraps around by definition, so the sequence is the same on each run. The
    // byte is taken from bit 16 upward because the low bits of such a generator repeat after a few
    // steps.
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  ASSERT_TRUE(TempDir::WriteFile("noise.bin", noise));
  {
    // The inner block closes the archive before its bytes are read for the comparison.
    QArchive ar("track.ar", QArchive::CREATE);
    ASSERT_TRUE(ar.AddFile("small.txt", "small.txt"));
  }
  const std::string before = TempDir::ReadFile("track.ar");
  for (FileSizeCut cut : {FileSizeCut::SIGNAL_ENDS_PROCESS, FileSizeCut::WRITE_FAILS}) {
    const int result = RunWithFileSizeLimit(100000, cut, [] {
      QArchive ar("track.ar", QArchive::UPDATE);
      return ar.AddFile("noise.bin", "noise.bin");
    });
    // Either ending will do here, killed or reported. What matters is that the add did not succeed
    // and the archive kept its bytes and its one member.
    EXPECT_NE(result, 0);
    EXPECT_EQ(TempDir::ReadFile("track.ar"), before);
    EXPECT_EQ(Members("track.ar"), std::vector<std::string>{"small.txt"});
  }
  // Without a limit the add goes through, and both members read back.
  {
    QArchive ar("track.ar", QArchive::UPDATE);
    ASSERT_TRUE(ar.AddFile("noise.bin", "noise.bin"));
  }
  EXPECT_EQ(Members("track.ar"), (std::vector<std::string>{"small.txt", "noise.bin"}));
  QArchive ar("track.ar", QArchive::READ);
  ASSERT_TRUE(ar.ExtractFile("noise.bin", "back.bin"));
  EXPECT_EQ(TempDir::ReadFile("back.bin"), noise);
}

}  // namespace
