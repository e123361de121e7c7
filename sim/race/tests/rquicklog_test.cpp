// Quick value logs: one file per name under data/dump, found again by the whole name.
#include <gtest/gtest.h>

#include <string>

#include "naxo/core/qsystem.h"
#include "sim/race/rquicklog.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {
// Checks RQuickLog through its return values, its warnings and the files it leaves in a temporary
// folder. Tests that expect a file start from DumpFolder, whose directories must exist before the
// first value is logged.
struct DumpFolder {
  TempDir dir;
  DumpFolder() {
    QMakeDir("data");
    QMakeDir("data/dump");
  }
};
}  // namespace

TEST(RQuickLog, OneFilePerNameWithOneLinePerValue) {
  DumpFolder d;
  {
    // The logger is destroyed at the end of this scope, before its file is read back.
    RQuickLog logs;
    logs.addFloat("speed", 12.5f);
    logs.addFloat("speed", 12.5f);
    // Handles count from 0; looking up an unknown name gives -1.
    EXPECT_EQ(logs.Find("speed"), 0);
    EXPECT_EQ(logs.Find("rpm"), -1);
  }
  EXPECT_EQ(TempDir::ReadFile(d.dir.File("data/dump/ql_speed.log")), "12.500000\n12.500000\n");
}

TEST(RQuickLog, ANameLongerThanTheOldFieldIsFoundAgain) {
  DumpFolder d;
  RQuickLog logs;
  const std::string name(60, 'v');
  logs.addFloat(name.c_str(), 1.0f);
  logs.addFloat(name.c_str(), 2.0f);
  logs.CloseAll();
  EXPECT_EQ(TempDir::ReadFile(d.dir.File("data/dump/ql_" + name + ".log")),
            "1.000000\n2.000000\n");
}

TEST(RQuickLog, TheTwentyFirstNameAndNamesThatAreNotPlainGetNoFile) {
  DumpFolder d;
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  RQuickLog logs;
  EXPECT_EQ(logs.Create("../escape"), -1);
  EXPECT_EQ(logs.Create("a/b"), -1);
  EXPECT_FALSE(QFileExists("data/ql_../escape.log"));
  // The refused names took no slot, so v0 still gets handle 0.
  for (int i = 0; i < RQuickLog::kMaxLogs; i++)
    EXPECT_EQ(logs.Create(("v" + std::to_string(i)).c_str()), i);
  // addFloat creates a log on first use, so a full table shows up here as a warning.
  logs.addFloat("one_too_many", 3.0f);
  EXPECT_EQ(warnings.Count("RQuickLog:Create(one_too_many); out of log files"), 1);
  EXPECT_FALSE(QFileExists("data/dump/ql_one_too_many.log"));
}

TEST(RQuickLog, AMissingFolderIsReported) {
  // A bare TempDir, since Create must fail without data/dump.
  TempDir dir;
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  RQuickLog logs;
  EXPECT_EQ(logs.Create("x"), -1);
  EXPECT_EQ(warnings.Count("RQuickLog:Create(x); can't make file (data/dump/ql_x.log)"), 1);
}

using RQuickLogDeathTest = ::testing::Test;

TEST_F(RQuickLogDeathTest, WritingByHandleIsNotAvailable) {
  // Threadsafe style re-executes the test binary for the child instead of continuing from a plain
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The expected text is a regular expression, hence the escaped parentheses.
  EXPECT_DEATH(
      {
        RQuickLog logs;
        logs.addFloat(0);
      },
      "RQuickLog:addFloat\\(int h\\) nyi");
}
