// The process functions and program starts, against real child processes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"
#include "platform/os/osprocess.h"
#include "testsupport/tempdir.h"

namespace {

// Collects warnings and errors while it exists and then puts the previous handlers back. The lists
// are static because the handlers are lambdas without captures, and each new instance empties
// them.
struct Messages {
  static inline std::vector<std::string> warns, errs;
  QDbgHandler prevWarn, prevErr;
  Messages() {
    warns.clear();
    errs.clear();
    prevWarn = qwarn_set_handler([](const char* t) { warns.emplace_back(t); });
    prevErr = qerr_set_handler([](const char* t) { errs.emplace_back(t); });
  }
  ~Messages() {
    qwarn_set_handler(prevWarn);
    qerr_set_handler(prevErr);
  }
};

// Children that run a copy of sleep under a name no other process has.
class Sleepers {
 public:
  Sleepers(const TempDir& dir, const std::string& exeName) : path(dir.File(exeName)) {
    std::error_code ec;
    std::filesystem::copy_file("/bin/sleep", path, ec);
    // A constructor cannot use ASSERT, which returns from the function, so a failed copy is only
    // recorded here.
    EXPECT_FALSE(ec) << ec.message();
  }
  // Ends the children even when a test stops early; otherwise they would sleep on for their 60
  // seconds.
  ~Sleepers() {
    for (int pid : pids)
      osEndProcess(pid, 1000);
  }
  // Until the child has exec'd it still runs the test's own executable and could not be found by
  // the new name. The wait lasts at most 500 times 10 ms, about 5 seconds, and then goes on
  // without an error.
  void Start() {
    const char* argv[] = {path.c_str(), "60", nullptr};
    int pid = 0;
    ASSERT_EQ(osSpawn(path.c_str(), argv, &pid), 0);
    pids.push_back(pid);
    // The child shows its own executable once it has exec'd.
    for (int i = 0; i < 500 && !IsExecuted(pid); i++)
      usleep(10000);
  }

 private:
  // If the link cannot be read, the path is empty and does not match, so the child counts as not
  // ready yet.
  bool IsExecuted(int pid) const {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string() ==
           path;
  }
  std::string path;
  std::vector<int> pids;
};

// QRun does not wait for the program to finish, so its files are polled for up to about 5 seconds.
bool WaitForFile(const char* name) {
  for (int i = 0; i < 500; i++) {
    if (QFileExists(name)) return true;
    usleep(10000);
  }
  return false;
}

TEST(QProcess, SpawnedChildrenAreFoundCountedAndEnded) {
  TempDir dir;
  // The process id makes the name unique to this run, so the counts below are not disturbed by
  // other sleepers.
  const std::string name = "tvksleep" + std::to_string(getpid());
  Sleepers children(dir, name);
  EXPECT_FALSE(QFindProcess(name.c_str()));
  EXPECT_EQ(QCountProcesses(name.c_str()), 0);

  children.Start();
  children.Start();
  EXPECT_TRUE(QFindProcess(name.c_str()));
  // Case-insensitive, and the Windows suffix is ignored.
  std::string upper = name;
  for (char& c : upper)
    c = static_cast<char>(toupper(c));
  EXPECT_TRUE(QFindProcess((upper + ".EXE").c_str()));
  EXPECT_EQ(QCountProcesses((name + ".exe").c_str()), 2);
  // One letter short of the real name: the whole name must match, not just its beginning.
  EXPECT_FALSE(QFindProcess(name.substr(0, name.size() - 1).c_str()));

  // Each call ends one process, taking the count from 2 to 1 and then to 0. It is read straight
  // after the call, so the process must be gone by the time QKillProcess returns.
  QKillProcess(name.c_str());
  EXPECT_EQ(QCountProcesses(name.c_str()), 1);
  QKillProcess((name + ".exe").c_str());
  EXPECT_FALSE(QFindProcess(name.c_str()));
  QKillProcess(name.c_str());  // nothing left: no effect
  EXPECT_FALSE(QFindProcess(""));
  EXPECT_FALSE(QFindProcess(nullptr));
}

TEST(QProcess, ExecutablesNamedWithExeAreFoundWithoutIt) {
  TempDir dir;
  const std::string base = "tvkwin" + std::to_string(getpid());
  Sleepers children(dir, base + ".exe");
  children.Start();
  EXPECT_TRUE(QFindProcess(base.c_str()));
  EXPECT_TRUE(QFindProcess((base + ".exe").c_str()));
  // The name lacks the suffix that the file really has, so ending a process must ignore it just as
  // finding one does.
  QKillProcess(base.c_str());
  EXPECT_FALSE(QFindProcess(base.c_str()));
}

TEST(QRun, StartsAProgramWithItsArgumentsAndNoShell) {
  TempDir dir;
  // The arguments come as one string and are split at the blank, which gives two files.
  ASSERT_TRUE(QRun("touch", "first second", 0));
  EXPECT_TRUE(WaitForFile("first"));
  EXPECT_TRUE(WaitForFile("second"));
  // Shell syntax is an ordinary argument: the file is named exactly that.
  ASSERT_TRUE(QRun("touch", "a;touch${IFS}b", 1));
  EXPECT_TRUE(WaitForFile("a;touch${IFS}b"));
  // A shell would have ended the command at the semicolon and run a second touch that makes b.
  EXPECT_FALSE(QFileExists("b"));
}

TEST(QRun, MissingProgramsFail) {
  TempDir dir;
  Messages m;
  EXPECT_FALSE(QRun("tovik-no-such-program", "", 0));
  ASSERT_EQ(m.errs.size(), 1u);
  EXPECT_NE(m.errs[0].find("QRun: can't execute process (tovik-no-such-program)"),
            std::string::npos);
  // A null program name is refused with an error message of its own, which makes two in total.
  EXPECT_FALSE(QRun(nullptr, nullptr, 0));
  EXPECT_EQ(m.errs.size(), 2u);
}

TEST(QNotePad, MissingFileWarns) {
  TempDir dir;
  Messages m;
  QNotePad("missing.txt");
  // Stops here if there is no warning, as the next line reads the first element.
  ASSERT_EQ(m.warns.size(), 1u);
  EXPECT_NE(m.warns[0].find("QNotePad: can't open missing.txt"), std::string::npos);
}

}  // namespace
