/*
 * Checks the search for files along a list of folders and the reading of directories. QPath tries
 * its folders in the order they were added and returns the joined name of the first match, or the
 * plain name when there is none. QDirectory hands out one entry per call, with size and kind if
 * asked. The file tests work inside a TempDir with relative names, so expected paths are short
 * fixed strings.
 */
#include "naxo/core/qpath.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "messagecapture.h"
#include "naxo/core/qdirectory.h"
#include "naxo/core/qstring.h"
#include "testsupport/tempdir.h"

namespace {

TEST(QPathTest, AddGetAndLimit) {
  MessageCapture messages;
  QPath path;
  EXPECT_STREQ(path.GetClassName(), "QPath");
  for (int i = 0; i < QPath::kMaxDirs; i++)
    ASSERT_TRUE(path.Add(("d" + std::to_string(i)).c_str()));
  // A refused Add reports the limit and leaves the count at 20.
  EXPECT_FALSE(path.Add("one more"));
  EXPECT_EQ(messages.Count("warn: QPath:Add(); maximum (20) reached"), 1);
  EXPECT_EQ(path.GetCount(), 20);
  EXPECT_STREQ(path.GetPath(0), "d0");
  EXPECT_STREQ(path.GetPath(19), "d19");
  // Twenty folders have the indexes 0 to 19, so 20 is the first one out of range.
  EXPECT_EQ(path.GetPath(20), nullptr);
  EXPECT_EQ(path.GetPath(-1), nullptr);
  EXPECT_EQ(messages.Count("QPath:GetPath(20) out of range"), 1);
  EXPECT_EQ(messages.Count("QPath:GetPath(-1) out of range"), 1);
  path.Clear();
  EXPECT_EQ(path.GetCount(), 0);
  EXPECT_TRUE(path.Add("again"));
}

TEST(QPathTest, FindFileTakesTheFirstFolderThatHoldsIt) {
  TempDir dir;
  mkdir("a", 0755);
  mkdir("b", 0755);
  ASSERT_TRUE(TempDir::WriteFile("b/only_b.txt", "b"));
  ASSERT_TRUE(TempDir::WriteFile("a/both.txt", "a"));
  ASSERT_TRUE(TempDir::WriteFile("b/both.txt", "b"));
  // The same name is a folder in a and a file in b; the search must pass over the first and go on.
  mkdir("a/folder", 0755);
  ASSERT_TRUE(TempDir::WriteFile("b/folder", "a file in b"));
  QPath path;
  path.Add("a");
  path.Add("b");
  EXPECT_STREQ(path.FindFile("only_b.txt"), "b/only_b.txt");
  EXPECT_STREQ(path.FindFile("both.txt"), "a/both.txt");
  // This form returns the name unchanged on a miss, so the result alone does not show failure. The
  // form with an output string returns false as well.
  EXPECT_STREQ(path.FindFile("missing.txt"), "missing.txt");
  EXPECT_STREQ(path.FindFile("folder"), "b/folder") << "a folder is not the file looked for";

  qstring out;
  EXPECT_TRUE(path.FindFile("only_b.txt", &out));
  EXPECT_STREQ(out.cstr(), "b/only_b.txt");
  EXPECT_FALSE(path.FindFile("missing.txt", &out));
  EXPECT_STREQ(out.cstr(), "missing.txt");
}

TEST(QPathTest, OverlongJoinIsSkipped) {
  TempDir dir;
  ASSERT_TRUE(TempDir::WriteFile("f.txt", "x"));
  QPath path;
  // Added first so that the search meets it before "."; the join with 1100 characters is passed
  // over whole rather than cut, and the next folder is still tried.
  path.Add(std::string(1100, 'x').c_str());
  path.Add(".");
  EXPECT_STREQ(path.FindFile("f.txt"), "./f.txt");
}

// Reads from the current position to the end. Without infos, null is passed to ReadEntry and only
// names are read.
std::vector<std::string> ReadAll(QDirectory& d, std::vector<QFileInfo>* infos = nullptr) {
  std::vector<std::string> names;
  char name[QDirectory::kNameSize];
  QFileInfo info;
  while (d.ReadEntry(name, infos ? &info : nullptr)) {
    names.push_back(name);
    // The same info is filled again for the next entry, so a copy is stored.
    if (infos) infos->push_back(info);
  }
  return names;
}

// The entries as the platform lists them, "." and ".." included.
std::vector<std::string> PlatformOrder(const char* folder) {
  std::vector<std::string> names;
  DIR* handle = opendir(folder);
  if (!handle) return names;
  // The entry may be overwritten by the next readdir, so its name is copied at once.
  while (const dirent* entry = readdir(handle))
    names.emplace_back(entry->d_name);
  closedir(handle);
  return names;
}

TEST(QDirectoryTest, EntriesInThePlatformsOrderWithSizesAndKinds) {
  TempDir dir;
  mkdir("d", 0755);
  mkdir("d/sub", 0755);
  ASSERT_TRUE(TempDir::WriteFile("d/c.txt", "12345"));
  ASSERT_TRUE(TempDir::WriteFile("d/a.txt", ""));
  ASSERT_TRUE(TempDir::WriteFile("d/B.txt", "xy"));
  ASSERT_TRUE(TempDir::WriteFile("d/.hidden", "h"));
  ASSERT_TRUE(TempDir::WriteFile("d/-dash", "dd"));
  QDirectory d("d");
  EXPECT_STREQ(d.GetClassName(), "QDirectory");
  ASSERT_TRUE(d.IsOpen());
  std::vector<QFileInfo> infos;
  std::vector<std::string> names = ReadAll(d, &infos);
  // Both lists come from the same unchanged folder, so even the order must agree; a sorted result
  // would fail here.
  ASSERT_EQ(names, PlatformOrder("d"));
  // -1 marks a folder; other values are the file's length in bytes, with 0 for an empty file.
  const std::map<std::string, int> sizes = {{".", -1},      {"..", -1},   {"-dash", 2},
                                            {".hidden", 1}, {"B.txt", 2}, {"a.txt", 0},
                                            {"c.txt", 5},   {"sub", -1}};
  ASSERT_EQ(names.size(), sizes.size());
  for (size_t i = 0; i < names.size(); i++) {
    ASSERT_EQ(sizes.count(names[i]), 1u) << names[i];
    const int size = sizes.at(names[i]);
    EXPECT_EQ(infos[i].isDirectory, size < 0 ? 1 : 0) << names[i];
    // The size of a folder depends on the file system, so only files are compared.
    if (size >= 0) {
      EXPECT_EQ(infos[i].size, static_cast<uint32_t>(size)) << names[i];
    }
  }
  char name[QDirectory::kNameSize];
  EXPECT_FALSE(d.ReadEntry(name)) << "stays at the end";

  // The object has already been read to its end; opening another folder must start afresh.
  ASSERT_TRUE(d.Open("d/sub"));
  std::vector<std::string> dots = ReadAll(d);
  // The platform may list the two in either order, so they are sorted first.
  std::sort(dots.begin(), dots.end());
  EXPECT_EQ(dots, (std::vector<std::string>{".", ".."}));
}

TEST(QDirectoryTest, MissingFolderAndInfo) {
  MessageCapture messages;
  TempDir dir;
  QDirectory d("no such folder");
  EXPECT_FALSE(d.IsOpen());
  char name[QDirectory::kNameSize];
  EXPECT_FALSE(d.ReadEntry(name));
  // A missing folder is not reported; callers learn of it only from the return values.
  EXPECT_TRUE(messages.Empty());

  QFileInfo info;
  // Values that a failed GetInfo must clear; without them the zeros below could be left over from
  // before.
  info.size = 99;
  info.isDirectory = 1;
  EXPECT_FALSE(QDirectory::GetInfo("no such file", &info));
  EXPECT_EQ(info.size, 0u);
  EXPECT_EQ(info.isDirectory, 0);
  ASSERT_TRUE(TempDir::WriteFile("seven", "1234567"));
  EXPECT_TRUE(QDirectory::GetInfo("seven", &info));
  EXPECT_EQ(info.size, 7u);
  EXPECT_TRUE(QDirectory::GetInfo(".", &info));
  EXPECT_EQ(info.isDirectory, 1);
}

}  // namespace
