/*
 * Exercises the local side of the message log: stderr, QLOG.txt with its rotation, the capture log
 * and the handlers. LogTest installs hooks for clock, process id and application name, so that
 * whole log lines can be compared with the text built by LogLine(). The first message after a
 * reset also writes a start line, which is why many tests call qlog_mark_start() before they begin
 * to capture stderr. StderrCapture then collects what the message functions print, and the log
 * file is read back from a TempDir.
 */
#include "naxo/core/qdebug.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "naxo/core/qinfo.h"
#include "testsupport/tempdir.h"

namespace {

// Tuesday, 6 July 2021, 14:03:22 UTC.
constexpr time_t kClock = 1625580202;
constexpr const char* kStamp = "Tue Jul 06 14:03:22";

time_t FixedClock() {
  return kClock;
}
int FixedPid() {
  return 4312;
}
const char* EditorName() {
  return "pelvo";
}

// Redirects file descriptor 2 into a file for the lifetime of the object.
class StderrCapture {
 public:
  StderrCapture() {
    // Pushes text that is still buffered to the old target, so it does not land in the capture.
    fflush(stderr);
    saved = dup(2);
    // tmpfile() has no lasting name and vanishes when its last descriptor is closed; the duplicate
    // keeps it alive after fclose().
    FILE* file = tmpfile();
    target = dup(fileno(file));
    fclose(file);
    dup2(target, 2);
  }
  ~StderrCapture() { Stop(); }
  std::string Stop() {
    // saved also marks a running capture. After the first Stop() it is -1, so a further call, such
    // as the one from the destructor, just returns the collected text and closes nothing twice.
    if (saved >= 0) {
      fflush(stderr);
      // Gives descriptor 2 back before reading, so later output goes to the real stderr again.
      dup2(saved, 2);
      close(saved);
      saved = -1;
      // Descriptor 2 and target share one file position, which stands at the end after the writes;
      // without the rewind read() would find nothing.
      lseek(target, 0, SEEK_SET);
      char buffer[4096];
      ssize_t n;
      while ((n = read(target, buffer, sizeof buffer)) > 0)
        text.append(buffer, n);
      close(target);
    }
    return text;
  }

 private:
  int saved = -1;
  int target = -1;
  std::string text;
};

// Builds the expected line. The level is padded to four characters, so LogLine("ERR", "e\n") gives
// "Tue Jul 06 14:03:22 (ERR ): [pelvo/4312] e\n", while FATAL with its five letters is not cut.
std::string LogLine(const char* level, const std::string& text, const char* app = "pelvo") {
  char head[128];
  snprintf(head, sizeof head, "%s (%-4s): [%s/%d] ", kStamp, level, app, 4312);
  return head + text;
}

const std::string kStart = "--- application start ---\n";

// Gives each test a reset log with a fixed clock, process id and name. UTC is pinned because the
// expected stamp is the hour of kClock in UTC.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    setenv("TOVIK_NO_MESSAGEBOX", "1", 1);  // message boxes go to stderr
    qlog_reset_for_tests();
    qlog_set_clock_hook(FixedClock);
    qlog_set_pid_hook(FixedPid);
    qlog_set_app_name_hook(EditorName);
  }
  void TearDown() override { qlog_reset_for_tests(); }

  static std::string Log() { return TempDir::ReadFile("QLOG.txt"); }

  TempDir dir;
};

TEST_F(LogTest, OneWarningGivesOneStderrLineAndOneLogLine) {
  // Writes the start line in advance and without echo, so the capture below sees the warning
  // alone.
  qlog_mark_start(QLOG_NO_ECHO);
  std::string before = Log();
  StderrCapture err;
  qwarn("disk %s is full", "C");
  EXPECT_EQ(err.Stop(), "disk C is full\n");
  EXPECT_EQ(before, LogLine("INFO", kStart));
  EXPECT_EQ(Log(), before + LogLine("WARN", "disk C is full\n"));
}

// One call with what it must leave on stderr and in the log.
struct MessageCase {
  const char* name;
  std::function<void()> call;
  std::string stderrText;
  std::string logText;  // whole QLOG.txt
};

TEST_F(LogTest, MessageFunctionsWithDefaultFlags) {
  // The rows differ in how they treat the start line: qlog and qdbg also echo it to stderr, qwarn
  // and qerr only log it, and qmsg does not write it at all. An empty warning gets a log head but
  // no newline.
  const std::vector<MessageCase> cases = {
      {"qwarn", [] { qwarn("w %d", 1); }, "w 1\n",
       LogLine("INFO", kStart) + LogLine("WARN", "w 1\n")},
      {"qwarn keeps its newline", [] { qwarn("w\n"); }, "w\n",
       LogLine("INFO", kStart) + LogLine("WARN", "w\n")},
      {"qwarn of an empty text", [] { qwarn("%s", ""); }, "",
       LogLine("INFO", kStart) + LogLine("WARN", "")},
      {"qerr", [] { qerr("bad %s", "file"); }, "** Error: bad file\n",
       LogLine("INFO", kStart) + LogLine("ERR", "bad file\n")},
      {"qmsg", [] { qmsg("plain"); }, "plain", ""},
      {"qlog", [] { qlog("info"); }, kStart + "info\n",
       LogLine("INFO", kStart) + LogLine("INFO", "info\n")},
      {"qdbg writes only the start line", [] { qdbg("debug"); }, kStart + "debug",
       LogLine("INFO", kStart)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row has to begin like a new process, or the start line would appear in the first row
    // only; the hooks are installed again after the reset.
    qlog_reset_for_tests();
    qlog_set_clock_hook(FixedClock);
    qlog_set_pid_hook(FixedPid);
    qlog_set_app_name_hook(EditorName);
    // The lines of the row before would otherwise still be in the file, and the qmsg row expects
    // no text there.
    std::filesystem::remove("QLOG.txt");
    StderrCapture err;
    c.call();
    EXPECT_EQ(err.Stop(), c.stderrText);
    EXPECT_EQ(Log(), c.logText);
  }
}

TEST_F(LogTest, LogFlagsChooseWhatReachesTheLog) {
  qlog_mark_start(QLOG_NO_ECHO);
  // Replaces the default choice of messages for the log. qmsg is now logged, at level INFO;
  // warnings and errors reach only stderr, and the qlog line appears in neither place.
  qlog_set_flags(QLOG_FLAG_MSG);
  StderrCapture err;
  qmsg("m\n");
  qwarn("w");
  qerr("e");
  qlog("l");
  EXPECT_EQ(err.Stop(), "m\nw\n** Error: e\n");
  EXPECT_EQ(Log(), LogLine("INFO", kStart) + LogLine("INFO", "m\n"));
}

TEST_F(LogTest, WithoutApplicationTheNameIsNoqapp) {
  qlog_set_app_name_hook(nullptr);
  StderrCapture err;
  // The start line that comes before the note carries the substitute name as well.
  qlog_write(QLOG_NOTE | QLOG_NO_ECHO, "n");
  EXPECT_EQ(Log(), LogLine("INFO", kStart, "noqapp") + LogLine("NOTE", "n\n", "noqapp"));
}

TEST_F(LogTest, LevelWordFollowsTheFirstLevelBit) {
  // With several level bits the more severe one names the line: ERR with WARN gives "ERR".
  // QLOG_CAPTURE alone counts as INFO, and no level bit at all gives "?".
  const struct {
    int flags;
    const char* level;
  } cases[] = {{QLOG_ERR | QLOG_WARN, "ERR"}, {QLOG_WARN | QLOG_INFO, "WARN"},
               {QLOG_CRIT, "CRIT"},           {QLOG_NOTE | QLOG_INFO, "NOTE"},
               {QLOG_INFO, "INFO"},           {QLOG_FATAL, "FATAL"},
               {QLOG_CAPTURE, "INFO"},        {0, "?"}};
  qlog_mark_start(QLOG_NO_ECHO);
  std::string expected = Log();
  for (const auto& c : cases) {
    qlog_write(c.flags | QLOG_NO_ECHO, "x");
    expected += LogLine(c.level, "x\n");
  }
  EXPECT_EQ(Log(), expected);
}

TEST_F(LogTest, HandlersReplaceTheDefaultOutput) {
  // Static, because the lambda must capture nothing to convert to the plain function pointer that
  // the setters take.
  static std::string seen;
  seen.clear();
  auto record = [](const char* text) { seen += text; };
  qlog_mark_start(QLOG_NO_ECHO);
  std::string log = Log();

  // The setters return the handler that was set before; null stands for the default output.
  EXPECT_EQ(qwarn_set_handler(record), nullptr);
  EXPECT_EQ(qerr_set_handler(record), nullptr);
  EXPECT_EQ(qmsg_set_handler(record), nullptr);
  EXPECT_EQ(qdbg_set_handler(record), nullptr);
  StderrCapture err;
  qwarn("w");
  qerr("e");
  qmsg("m");
  qdbg("d");
  // Handlers get the finished text, with prefix and added newline. qmsg and qdbg add no newline,
  // hence "md" at the end.
  EXPECT_EQ(seen, "w\n** Error: e\nmd");
  EXPECT_EQ(err.Stop(), "");
  // A handler replaces the log entry too, not just the output on stderr.
  EXPECT_EQ(Log(), log);

  // Null restores the default output and returns the handler that was in place.
  EXPECT_EQ(qwarn_set_handler(nullptr), record);
  StderrCapture err2;
  qwarn("back");
  EXPECT_EQ(err2.Stop(), "back\n");
}

TEST_F(LogTest, OutputStepsTakeFinishedTexts) {
  qlog_mark_start(QLOG_NO_ECHO);
  std::string expected = Log();
  StderrCapture err;
  // The prefix is shown on stderr but dropped from the log line, where the level already says ERR.
  qerr_out("** Error: prefixed\n");
  qerr_out("short\n");  // no prefix to drop
  qwarn_out("w\n");
  qlog_out("l\n");
  qfatal_out("f\n");  // logged, but the process goes on
  const std::string echoed = "** Error: prefixed\nshort\nw\nl\nf\n";
  // The text of the message box also goes to stderr after the echoed lines, so only the beginning
  // is compared exactly and the box text is searched for behind it.
  const std::string out = err.Stop();
  EXPECT_EQ(out.substr(0, echoed.size()), echoed);
  EXPECT_NE(out.find("Fatal error - program will exit", echoed.size()), std::string::npos);
  expected += LogLine("ERR", "prefixed\n") + LogLine("ERR", "short\n") + LogLine("WARN", "w\n") +
              LogLine("INFO", "l\n") + LogLine("FATAL", "f\n");
  EXPECT_EQ(Log(), expected);
}

TEST_F(LogTest, LogOfTheSizeLimitIsAppendedToAndOneByteMoreRotates) {
  qlog_mark_start(QLOG_NO_ECHO);
  // Extends the file to exactly the limit without writing the data.
  ASSERT_EQ(truncate("QLOG.txt", QLOG_MAX_SIZE), 0);  // sparse
  const std::string first = LogLine("WARN", "first\n");
  const std::string second = LogLine("WARN", "second\n");
  StderrCapture err;
  // The size is checked before the line is written and must be above the limit to rotate. At the
  // limit itself the line is still appended, which takes the file over it.
  qwarn("first");
  EXPECT_EQ(std::filesystem::file_size("QLOG.txt"), QLOG_MAX_SIZE + first.size());
  EXPECT_FALSE(std::filesystem::exists("QLOG_OLD.txt"));

  qwarn("second");  // the log is now over the limit: rotated before the line
  EXPECT_EQ(std::filesystem::file_size("QLOG_OLD.txt"), QLOG_MAX_SIZE + first.size());
  // The new log starts with the warning; rotation does not repeat the start line.
  EXPECT_EQ(Log(), second);
}

TEST_F(LogTest, RotationReplacesTheOldGeneration) {
  TempDir::WriteFile("QLOG.txt", "current\n");
  TempDir::WriteFile("QLOG_OLD.txt", "older\n");
  // The current log takes the place of the older one, whose text is lost, and an empty QLOG.txt is
  // left behind.
  qlog_rotate();
  EXPECT_EQ(TempDir::ReadFile("QLOG_OLD.txt"), "current\n");
  EXPECT_TRUE(std::filesystem::exists("QLOG.txt"));
  EXPECT_EQ(std::filesystem::file_size("QLOG.txt"), 0u);
}

// An append-only log can be neither removed nor renamed: the line is
// appended anyway after one rotation attempt, and the writer does not hang.
TEST_F(LogTest, LogThatCannotBeRotatedIsAppendedTo) {
  qlog_mark_start(QLOG_NO_ECHO);
  // One byte over the limit, so a write has to try to rotate.
  ASSERT_EQ(truncate("QLOG.txt", QLOG_MAX_SIZE + 1), 0);
  int fd = open("QLOG.txt", O_RDONLY);
  ASSERT_GE(fd, 0);
  int attributes = 0;
  // Setting the append-only flag needs a file system that supports it and the right privilege;
  // where either is missing the test is skipped.
  bool locked = ioctl(fd, FS_IOC_GETFLAGS, &attributes) == 0;
  // Keeps the other attributes; the unchanged value in attributes is used further down to take the
  // flag off again.
  int appendOnly = attributes | FS_APPEND_FL;
  locked = locked && ioctl(fd, FS_IOC_SETFLAGS, &appendOnly) == 0;
  if (!locked) {
    close(fd);
    GTEST_SKIP() << "append-only files are not available here";
  }
  StderrCapture err;
  qwarn("still logged");
  qwarn("and again");
  // Must come before the end of the test, because a file with this flag can't be deleted.
  ioctl(fd, FS_IOC_SETFLAGS, &attributes);
  close(fd);
  EXPECT_EQ(std::filesystem::file_size("QLOG.txt"), QLOG_MAX_SIZE + 1 +
                                                        LogLine("WARN", "still logged\n").size() +
                                                        LogLine("WARN", "and again\n").size());
  EXPECT_FALSE(std::filesystem::exists("QLOG_OLD.txt"));
}

TEST_F(LogTest, UnopenableLogIsReportedOnStderr) {
  // A directory under the log's name makes opening fail for any user, including root, whom file
  // permissions would not stop.
  std::filesystem::create_directory("QLOG.txt");
  qlog_capture_open("capture.txt");
  StderrCapture err;
  qlog_write(QLOG_WARN, "lost");
  // The start line and the warning each fail on their own, so the report appears twice.
  EXPECT_EQ(err.Stop(), kStart +
                            "** [pelvo/4312] Can't open log file (QLOG)\n"
                            "lost\n** [pelvo/4312] Can't open log file (QLOG)\n");
  qlog_capture_close();
  // What could not be written to the main log does not reach the capture log either.
  EXPECT_EQ(TempDir::ReadFile("capture.txt"), "");
  EXPECT_FALSE(qlog_capture_used());
}

TEST_F(LogTest, LongTextsAreCutToTheBuffer) {
  const std::string huge(3 * QDBG_TEXT_SIZE, 'x');
  qlog_mark_start(QLOG_NO_ECHO);
  std::string start = Log();
  StderrCapture err;
  qwarn("%s", huge.c_str());
  qerr("%s", huge.c_str());
  std::string out = err.Stop();
  // The newline and the terminating zero take two bytes, which leaves QDBG_TEXT_SIZE - 2 for the
  // text. For an error the ten characters of "** Error: " come out of the same buffer, hence 12.
  const std::string cut = std::string(QDBG_TEXT_SIZE - 2, 'x') + "\n";
  const std::string cutError = "** Error: " + std::string(QDBG_TEXT_SIZE - 12, 'x') + "\n";
  EXPECT_EQ(out, cut + cutError);
  // The log line is made from the text already cut, so removing the ten-character prefix does not
  // bring back more of it.
  EXPECT_EQ(Log(), start + LogLine("WARN", cut) + LogLine("ERR", cutError.substr(10)));
}

TEST_F(LogTest, CaptureLogCollectsProblemsButNotNotes) {
  qlog_mark_start(QLOG_NO_ECHO);
  qlog_capture_open("capture.txt");
  StderrCapture err;
  qlog_write(QLOG_NOTE, "a note");
  qlog_write(QLOG_INFO, "an info");
  qlog("a qlog line");
  // The note, the info and the qlog line were logged without touching the capture log; the warning
  // below is the first to count.
  EXPECT_FALSE(qlog_capture_used());
  qwarn("a warning");
  EXPECT_TRUE(qlog_capture_used());
  qerr("an error");
  qlog_write(QLOG_CRIT, "critical");
  qlog_write(QLOG_FATAL, "fatal");
  qlog_write(QLOG_CAPTURE, "own line");
  qlog_capture_open("other.txt");  // already open: ignored
  qlog_capture_close();
  const std::string t = kStamp;
  // Lines in the capture log carry neither name nor process id, and the level is not padded. The
  // start line is there although it was logged before the capture was opened.
  EXPECT_EQ(TempDir::ReadFile("capture.txt"),
            t + " (INFO): " + kStart + t + " (WARN): a warning\n" + t + " (ERR): an error\n" + t +
                " (CRIT): critical\n" + t + " (FATAL): fatal\n" + t + " (INFO): own line\n");
  EXPECT_FALSE(std::filesystem::exists("other.txt"));
}

TEST_F(LogTest, FirstWarningWithCaptureOpenWritesTheStartLineIntoIt) {
  // Opened before any message, so the warning has to put the start line into both logs.
  qlog_capture_open("capture.txt");
  StderrCapture err;
  qwarn("w");
  qlog_capture_close();
  const std::string t = kStamp;
  EXPECT_EQ(TempDir::ReadFile("capture.txt"), t + " (INFO): " + kStart + t + " (WARN): w\n");
}

TEST_F(LogTest, FatalEndsTheProcessWithAFailureCode) {
  // The fast style forks here, so the child keeps the hooks and the current directory. The
  // threadsafe style would run the test again from its beginning in the child.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(qfatal("engine %d failed", 3), ::testing::ExitedWithCode(1), "engine 3 failed");
  // The child wrote this line into the directory it shares with the parent, which can therefore
  // read it after the exit.
  EXPECT_NE(Log().find(LogLine("FATAL", "engine 3 failed\n")), std::string::npos);
}

TEST_F(LogTest, SetupOpensTheLastRunCaptureLog) {
  // Either log_last or strict opens the capture log, and the value may be an expression: 2-1
  // counts as 1. A bad udp_out ends the setup early, so the log stays closed despite log_last=1;
  // 70000 is above the highest port, 65535.
  const struct {
    const char* ini;
    bool capture;
    const char* warning;
  } cases[] = {
      {"dev\n{\n log_last=1\n}\n", true, ""},
      {"dev\n{\n strict=2-1\n}\n", true, ""},
      {"dev\n{\n log_last=0\n strict=0\n}\n", false, ""},
      {"other=1\n", false, ""},
      {"dev\n{\n udp_out=nohost\n log_last=1\n}\n", false,
       "qdbg_setup: need host:port in dev_udpout (now 'nohost')\n"},
      {"dev\n{\n udp_out=127.0.0.1:70000\n log_last=1\n}\n", false,
       "qdbg_setup: can't open 127.0.0.1:70000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    qlog_reset_for_tests();
    qlog_set_clock_hook(FixedClock);
    qlog_set_pid_hook(FixedPid);
    qlog_mark_start(QLOG_NO_ECHO);
    // A row before may have left this file, which would hide that the setup did not create it.
    std::filesystem::remove("QLOG_LAST.txt");
    TempDir::WriteFile("main.ini", c.ini);
    StderrCapture err;
    {
      QInfo ini("main.ini");
      qdbg_setup(&ini);
    }
    EXPECT_EQ(err.Stop(), c.warning);
    EXPECT_EQ(std::filesystem::exists("QLOG_LAST.txt"), c.capture);
    StderrCapture quiet;
    qwarn("problem");
    qlog_capture_close();
    // The warning marks the capture log as used only if the setup had opened it, and the mark is
    // still readable after closing.
    EXPECT_EQ(qlog_capture_used(), c.capture);
  }
}

}  // namespace
