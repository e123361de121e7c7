#include "platform/os/osprocess.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/os/ostime.h"
#include "testsupport/tempdir.h"

namespace {

// A copy of sleep(1) under a name nobody else runs, longer than the kernel's
// 15-character command names, so that only the executable path can match.
std::string MakeUniqueSleeper(const TempDir& dir) {
  const std::string name = "tovik_sleeper_" + std::to_string(getpid());
  const std::string path = dir.File(name);
  const std::string copy = TempDir::ReadFile("/bin/sleep");
  if (copy.empty() || !TempDir::WriteFile(path, copy)) return "";
  chmod(path.c_str(), 0755);
  return path;
}

TEST(OsProcess, SpawnedChildrenAreFoundCountedAndEnded) {
  TempDir dir;
  const std::string path = MakeUniqueSleeper(dir);
  ASSERT_FALSE(path.empty());
  const std::string name = path.substr(path.rfind('/') + 1);
  ASSERT_EQ(osFindProcesses(name.c_str(), nullptr, 0), 0);

  const char* argv[] = {name.c_str(), "30", nullptr};
  int first = 0, second = 0;
  ASSERT_EQ(osSpawn(path.c_str(), argv, &first), 0);
  ASSERT_EQ(osSpawn(path.c_str(), argv, &second), 0);

  // posix_spawnp returns once the program runs, so both are in the table.
  int pids[4] = {};
  std::string upper = name;
  for (char& c : upper)
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(osFindProcesses(upper.c_str(), pids, 4), 2) << "names compare case-insensitively";
  EXPECT_EQ(pids[0], first < second ? first : second);
  EXPECT_EQ(pids[1], first < second ? second : first);
  EXPECT_EQ(osFindProcesses(name.c_str(), pids, 1), 2) << "the count goes past the room given";
  EXPECT_TRUE(osProcessAlive(first));

  std::vector<OsProcessInfo> all;
  ASSERT_TRUE(osListProcesses(&all));
  bool listed = false;
  for (const OsProcessInfo& info : all)
    listed = listed || (info.pid == first && name == info.name);
  EXPECT_TRUE(listed);

  EXPECT_TRUE(osEndProcess(first, 5000));
  EXPECT_FALSE(osProcessAlive(first));
  EXPECT_EQ(osFindProcesses(name.c_str(), pids, 4), 1);
  EXPECT_EQ(pids[0], second);
  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), -1) << "osEndProcess reaps its own child";

  EXPECT_TRUE(osEndProcess(second, 5000));
  EXPECT_EQ(osFindProcesses(name.c_str(), nullptr, 0), 0);
}

TEST(OsProcess, AChildThatIgnoresTermIsKilledAfterTheGrace) {
  // sh ignores TERM through trap, then waits; only KILL ends it.
  const char* argv[] = {"sh", "-c", "trap '' TERM; while :; do sleep 1; done", nullptr};
  int pid = 0;
  ASSERT_EQ(osSpawn("sh", argv, &pid), 0);
  osSleepMs(100);  // let the trap be set
  const uint32_t start = osTickMs();
  EXPECT_TRUE(osEndProcess(pid, 200));
  EXPECT_GE(osTickMs() - start, 200u);
  EXPECT_FALSE(osProcessAlive(pid));
}

TEST(OsProcess, ArgumentsReachTheProgramVerbatimWithoutAShell) {
  TempDir dir;
  const char* argv[] = {"touch", "x; touch y", "$(touch z)", nullptr};
  int pid = 0;
  ASSERT_EQ(osSpawn("touch", argv, &pid), 0);
  int code = -1;
  ASSERT_TRUE(osWaitProcess(pid, 5000, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(access("x; touch y", F_OK), 0);
  EXPECT_EQ(access("$(touch z)", F_OK), 0);
  EXPECT_NE(access("y", F_OK), 0);
  EXPECT_NE(access("z", F_OK), 0);
}

TEST(OsProcess, ExitCodesAndSignalsFromWait) {
  struct Case {
    const char* script;
    int code;
  };
  const Case cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -9 $$", 128 + SIGKILL}};
  for (const Case& c : cases) {
    const char* argv[] = {"sh", "-c", c.script, nullptr};
    int pid = 0;
    ASSERT_EQ(osSpawn("sh", argv, &pid), 0);
    int code = -1;
    ASSERT_TRUE(osWaitProcess(pid, -1, &code)) << c.script;
    EXPECT_EQ(code, c.code) << c.script;
  }
  const char* argv[] = {"sleep", "5", nullptr};
  int pid = 0;
  ASSERT_EQ(osSpawn("sleep", argv, &pid), 0);
  EXPECT_FALSE(osWaitProcess(pid, 0, nullptr)) << "still running";
  EXPECT_FALSE(osWaitProcess(pid, 30, nullptr));
  EXPECT_TRUE(osEndProcess(pid, 5000));
}

// PATH for one test, restored afterwards.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& path) {
    if (const char* old = getenv("PATH")) saved = old;
    setenv("PATH", path.c_str(), 1);
  }
  ~ScopedPath() { setenv("PATH", saved.c_str(), 1); }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

 private:
  std::string saved;
};

TEST(OsProcess, BadRequestsFail) {
  const char* argv[] = {"tovik-no-such-program", nullptr};
  int pid = 0;
  {
    // The search's error depends on the folders on PATH (one the user may
    // not read gives EACCES), so the search runs over a known folder.
    TempDir dir;
    ScopedPath path(dir.Path());
    EXPECT_EQ(osSpawn("tovik-no-such-program", argv, &pid), ENOENT);
    EXPECT_EQ(osSpawnDetached("tovik-no-such-program", argv), ENOENT);
  }
  EXPECT_EQ(osSpawn("/nonexistent-folder/tovik-no-such-program", argv, &pid), ENOENT);
  EXPECT_EQ(osSpawn("true", nullptr, &pid), EINVAL);
  EXPECT_EQ(osSignalProcess(0, 0), EINVAL) << "never a process group";
  EXPECT_EQ(osSignalProcess(-1, 0), EINVAL);
  EXPECT_FALSE(osEndProcess(0, 10));
  EXPECT_FALSE(osEndProcess(getpid(), 10));
  EXPECT_EQ(osFindProcesses("", nullptr, 0), 0);
  EXPECT_EQ(osFindProcesses(nullptr, nullptr, 0), 0);
  EXPECT_EQ(osOpenDocument(""), EINVAL);
}

TEST(OsProcess, DetachedChildIsReapedInTheBackground) {
  const char* argv[] = {"true", nullptr};
  int pid = 0;
  ASSERT_EQ(osSpawnDetached("true", argv, &pid), 0);
  const uint32_t start = osTickMs();
  // Gone from /proc altogether, not left as a zombie.
  char path[64];
  snprintf(path, sizeof path, "/proc/%d", pid);
  while (access(path, F_OK) == 0 && osTickMs() - start < 5000)
    osSleepMs(5);
  EXPECT_NE(access(path, F_OK), 0);
}

TEST(OsProcess, OpenDocumentHandsThePathToXdgOpenAsOneArgument) {
  TempDir dir;
  // A stand-in xdg-open first in PATH records what it was given.
  ASSERT_TRUE(TempDir::WriteFile(dir.File("xdg-open"),
                                 "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > args.tmp\n"
                                 "mv args.tmp args.txt\n"));
  chmod(dir.File("xdg-open").c_str(), 0755);
  ScopedPath path(dir.Path() + ":" + getenv("PATH"));

  struct Case {
    const char* document;
    const char* expect;
  };
  const Case cases[] = {{"my notes.txt", "[my notes.txt]\n"},
                        {"--help", "[./--help]\n"},
                        {"a;b $(x).txt", "[a;b $(x).txt]\n"}};
  for (const Case& c : cases) {
    unlink("args.txt");
    ASSERT_EQ(osOpenDocument(c.document), 0);
    const uint32_t start = osTickMs();
    while (access("args.txt", F_OK) != 0 && osTickMs() - start < 5000)
      osSleepMs(5);
    EXPECT_EQ(TempDir::ReadFile("args.txt"), c.expect) << c.document;
  }
}

}  // namespace
