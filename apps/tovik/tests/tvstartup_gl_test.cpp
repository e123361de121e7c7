// The simulator's start-up pieces in one process: the command line, the custom ini over
// tovik.ini, the window of a full-screen setting, processor affinity read back from the
// process status, and the crash-report library's search rules.
#include "apps/tovik/tvstartup.h"

#include <dlfcn.h>
#include <sched.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qinfo.h"
#include "platform/os/osinstance.h"
#include "sim/race/tv.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

// A -f counts only when a name follows it, so a bare one at the end leaves an earlier a.ini in
// force. The match is case-sensitive: -F is ignored.
TEST(TvStartup, TheIniNameComesFromTheLastMinusFWithAName) {
  struct Case {
    std::vector<const char*> args;
    const char* name;  // null: the standard ini
  } cases[] = {
      {{"tovik"}, nullptr},
      {{"tovik", "-f", "custom.ini"}, "custom.ini"},
      {{"tovik", "-x", "-f", "custom.ini", "other"}, "custom.ini"},
      {{"tovik", "-f"}, nullptr},
      {{"tovik", "-f", "a.ini", "-f"}, "a.ini"},
      {{"tovik", "-F", "a.ini"}, nullptr},
  };
  for (const Case& c : cases) {
    // The vector has no null after its last argument, so the parser has to stop by the count.
    const char* got = tvParseCommandLine(static_cast<int>(c.args.size()), c.args.data());
    if (!c.name) {
      EXPECT_EQ(got, nullptr) << c.args.size();
    } else {
      EXPECT_STREQ(got, c.name);
    }
  }
}

TEST(TvStartup, ACustomIniTakesItsMissingKeysFromTovikIni) {
  TempDir dir;
  TempDir::WriteFile("tovik.ini", "resolution\n{\n  width=800\n  height=600\n}\n");
  TempDir::WriteFile("custom.ini", "resolution\n{\n  width=320\n}\n");
  tvSetMainIniName("custom.ini");
  std::unique_ptr<QInfo> ini(tvOpenMainIni());
  // The name is process-wide state. It is put back once the ini is open, before the checks, so
  // that later tests open tovik.ini again.
  tvSetMainIniName("tovik.ini");
  EXPECT_EQ(ini->GetInt("resolution.width", 0), 320);
  EXPECT_EQ(ini->GetInt("resolution.height", 0), 600);
}

TEST(TvStartup, FullScreenPutsTheWindowAtTheOrigin) {
  TempDir dir;
  // The last argument 0 keeps a video driver that the environment already chose.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // The position 100, 50 is given on purpose: full screen has to override it with 0, 0 while the
  // width stays 320.
  TempDir::WriteFile("tovik.ini",
                     "resolution\n{\n  width=320\n  height=240\n  x=100\n  y=50\n  fullscreen=1\n}\n");
  std::unique_ptr<QInfo> ini(tvOpenMainIni());
  QApp* app = tvCreateApp(ini.get());
  EXPECT_EQ(app->GetWindowRect().x, 0);
  EXPECT_EQ(app->GetWindowRect().y, 0);
  EXPECT_EQ(app->GetWindowRect().width, 320);
  EXPECT_NE(app->GetOptions() & QApp::OPT_PREF_FULL_SCREEN, 0);
  delete app;
  tvResetScreenScale();
}

// Reads the kernel's own record, independent of the functions under test. The label is 18
// characters long, so the search for the value starts right after it. Without such a line the
// result is empty and matches no processor number.
std::string AllowedList() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Cpus_allowed_list:", 0) == 0) return line.substr(line.find_first_not_of(" \t", 18));
  return "";
}

TEST(TvStartup, TheAffinityMaskIsAppliedAndCutToTheAllowedProcessors) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  const uint64_t allowed = osGetProcessAffinity();
  // Counts the zero bits below the lowest set one: a mask of binary 1100 gives 2. The count is
  // undefined for a mask of 0.
  const int first = __builtin_ctzll(allowed);
  // The lowest allowed processor and one far beyond any machine's.
  EXPECT_TRUE(QSetProcessAffinity((uint64_t{1} << first) | (uint64_t{1} << 63)));
  EXPECT_EQ(AllowedList(), std::to_string(first));
  EXPECT_EQ(osGetProcessAffinity(), uint64_t{1} << first);
  // Nothing of the mask is allowed: refused, the set stays.
  if (first > 0) {
    // Tried only when processor 0 is not allowed; otherwise mask 1 would overlap the allowed set
    // and be accepted.
    EXPECT_FALSE(QSetProcessAffinity(1));
  }
  // Without this the tests that follow would stay pinned to one processor.
  EXPECT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(osGetProcessAffinity(), allowed);
}

TEST(TvStartup, TheCrashReportLibraryLoadsOnlyByAbsolutePathOrFromTheProgramFolder) {
  TempDir dir;
  Dl_info info{};
  // Asks the loader where cos lives, which gives the path of a real library that is sure to exist
  // and load on this machine.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&cos), &info), 0);
  const std::string libm = info.dli_fname;
  ASSERT_EQ(libm[0], '/');
  const std::string folder = libm.substr(0, libm.rfind('/'));
  const std::string base = libm.substr(libm.rfind('/') + 1);
  // The keys go into the debug block, and the folder stands for the program's own. Only a relative
  // path with a directory part warns; a switched-off reporter and a missing file fail silently.
  // The bare name with /nowhere matters because dlopen alone would find the maths library by that
  // name.
  struct Case {
    std::string keys;
    const char* folder;
    bool loads;
    int warnings;
  } cases[] = {
      {"use_blackbox=0\n  blackbox_library=" + libm, folder.c_str(), false, 0},
      {"use_blackbox=1\n  blackbox_library=" + libm, "/nowhere", true, 0},
      {"use_blackbox=1\n  blackbox_library=" + base, folder.c_str(), true, 0},
      // A bare name is never searched for along the library path.
      {"use_blackbox=1\n  blackbox_library=" + base, "/nowhere", false, 0},
      {"use_blackbox=1\n  blackbox_library=../" + base, folder.c_str(), false, 1},
      {"use_blackbox=1\n  blackbox_library=/nowhere/missing.so", folder.c_str(), false, 0},
  };
  for (const Case& c : cases) {
    TempDir::WriteFile("t.ini", "debug\n{\n  " + c.keys + "\n}\n");
    QInfo ini("t.ini");
    WarningCapture capture(WarningCapture::MUTE_DEBUG);
    EXPECT_EQ(tvLoadCrashReporter(&ini, c.folder), c.loads) << c.keys;
    EXPECT_EQ(capture.Total(), c.warnings) << capture.All();
  }
}

TEST(TvStartup, TheInstanceLockIsExclusiveUntilGivenUp) {
  TempDir dir;
  const char* previous = getenv("XDG_RUNTIME_DIR");
  // Copied because setenv may invalidate the pointer from getenv. Afterwards the pointer only
  // tells whether the variable was set at all, so that an unset one is removed and not left empty.
  const std::string saved = previous ? previous : "";
  setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  TempDir::WriteFile("twice.ini", "app\n{\n  run_twice=1\n}\n");
  QInfo twice("twice.ini");
  EXPECT_FALSE(tvIsAlreadyRunning(nullptr));  // takes the lock
  // The lock is still held from the call above, yet run_twice=1 makes the answer false.
  EXPECT_FALSE(tvIsAlreadyRunning(&twice));
  char path[512];
  osInstanceLockPath(tvWindowTitle(), path, sizeof path);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the rest of the file name open.
  EXPECT_EQ(std::string(path).rfind(dir.Path() + "/Tovik_v0.8.12", 0), 0u) << path;
  // Given up while the temporary folder and its variable are still in place.
  osUnlockInstance();
  if (previous)
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
