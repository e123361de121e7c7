/*
 * Exercises the trace functions by writing to a real trace file and comparing its whole text, and
 * the debug and error output by catching it in handlers. The trace file, flags, source root and
 * handlers are state of the process, not of a test, so the fixture puts them back around each test
 * that uses it. Files are named by relative path and read back after a flush.
 */
#include "naxo/core/qtrace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "naxo/core/qdebug.h"
#include "testsupport/tempdir.h"

namespace {

// A global, because the handler is handed the text alone and has no argument through which to
// reach the fixture.
std::string g_debugText;
void RecordDebug(const char* text) {
  g_debugText += text;
}

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qlog_reset_for_tests();
    qtrace_set_flags(0);
    g_debugText.clear();
  }
  void TearDown() override {
    // Closes the trace while the temporary folder still exists, since TearDown runs before the
    // fixture's members are destroyed. NothingIsTracedWithoutAFile also depends on this: it
    // expects no open file at its start, and SetUp does not close one.
    qtrace_open(nullptr);
    qtrace_set_flags(0);
    qtrace_set_source_root(nullptr);
    qdbg_set_handler(nullptr);
    qlog_reset_for_tests();
  }

  static std::string Trace() {
    // The file is read through a second handle, which would miss lines still held in the stream's
    // buffer.
    fflush(qtrace_get_file());
    return TempDir::ReadFile("trace.txt");
  }

  TempDir dir;
};

TEST_F(TraceTest, NothingIsTracedWithoutAFile) {
  qtrace_set_flags(QTRACE_WARN | QTRACE_ERR | QTRACE_DBG);
  // Without a file even the empty mask is off, whereas IsOnNeedsEveryBitOfTheMask expects it to be
  // on once a file is open.
  EXPECT_FALSE(qtrace_is_on(0));
  EXPECT_FALSE(qtrace_is_on(QTRACE_WARN));
  qtrace("lost");
  qtrace_enter("QFoo", "Bar", reinterpret_cast<const void*>(1));
  EXPECT_EQ(qtrace_get_file(), nullptr);
  // The nesting is counted without a file too: the later tests' lines start unindented.
  qtrace_leave("QFoo", "Bar", reinterpret_cast<const void*>(1));
  EXPECT_TRUE(qtrace_open(nullptr));
  EXPECT_FALSE(qtrace_open("no/such/folder/trace.txt"));
  EXPECT_EQ(qtrace_get_file(), nullptr);
}

TEST_F(TraceTest, IsOnNeedsEveryBitOfTheMask) {
  ASSERT_TRUE(qtrace_open("trace.txt"));
  qtrace_set_flags(QTRACE_WARN | QTRACE_ERR);
  const struct {
    int mask;
    bool on;
  } cases[] = {{0, true},
               {QTRACE_WARN, true},
               {QTRACE_WARN | QTRACE_ERR, true},
               {QTRACE_DBG, false},
               {QTRACE_WARN | QTRACE_DBG, false}};
  for (const auto& c : cases)
    EXPECT_EQ(qtrace_is_on(c.mask), c.on) << c.mask;
  qtrace_add_flags(QTRACE_DBG);
  EXPECT_TRUE(qtrace_is_on(QTRACE_WARN | QTRACE_DBG));
  qtrace_clear_flags(QTRACE_WARN);
  EXPECT_FALSE(qtrace_is_on(QTRACE_WARN));
  EXPECT_TRUE(qtrace_is_on(QTRACE_ERR | QTRACE_DBG));
}

TEST_F(TraceTest, LinesFollowTheNesting) {
  ASSERT_TRUE(qtrace_open("trace.txt"));
  // The pointer value 1 stands for "no object": lines traced with it carry no "(this=...)" part,
  // unlike those given &object.
  const void* none = reinterpret_cast<const void*>(1);
  int object = 0;
  qtrace("top %d\n\n", 1);
  // The enter line is written at the old depth and the depth grows after it; leaving shrinks the
  // depth first. So ">QCar::Load" and "<QCar::Load" stand in the same column with "| inside" one
  // step in.
  qtrace_enter("QCar", "Load", none);
  qtrace("inside");
  qtrace_enter("QWheel", "Spin", &object);
  qtrace("deeper");
  qtrace_leave("QWheel", "Spin", &object);
  qtrace_leave("QCar", "Load", none);
  qtrace("out");
  char self[64];
  snprintf(self, sizeof self, " (this=0x%lx)", reinterpret_cast<unsigned long>(&object));
  EXPECT_EQ(Trace(), std::string("top 1\n>QCar::Load\n| inside\n| >QWheel::Spin") + self +
                         "\n| | deeper\n| <QWheel::Spin" + self + "\n<QCar::Load\nout\n");
}

TEST_F(TraceTest, IndentationStopsAtTwelveLevels) {
  ASSERT_TRUE(qtrace_open("trace.txt"));
  const void* none = reinterpret_cast<const void*>(1);
  // Three levels more than are shown: at depth 15 the line for x still gets 12 bars, that is 24
  // characters of indentation.
  for (int i = 0; i < 15; i++)
    qtrace_enter("A", "B", none);
  qtrace("x");
  for (int i = 0; i < 15; i++)
    qtrace_leave("A", "B", none);
  qtrace("y");
  std::string trace = Trace();
  std::string indent;
  for (int i = 0; i < 12; i++)
    indent += "| ";
  EXPECT_NE(trace.find("\n" + indent + "x\n"), std::string::npos);
  EXPECT_EQ(trace.find("| | | | | | | | | | | | | x"), std::string::npos);
  EXPECT_EQ(trace.substr(trace.size() - 2), "y\n");
}

TEST_F(TraceTest, PrefixShowsDateTimeAndProcess) {
  ASSERT_TRUE(qtrace_open("trace.txt"));
  qtrace_set_flags(QTRACE_DATE | QTRACE_TIME | QTRACE_PID);
  qtrace("stamped");
  char pid[16];
  snprintf(pid, sizeof pid, "%6d ", static_cast<int>(getpid()));
  // "dd-mm-yy hh:mm:ss ", then the process id and the text.
  const std::string shape = "00-00-00 00:00:00 " + std::string(pid) + "stamped\n";
  const std::string trace = Trace();
  ASSERT_EQ(trace.size(), shape.size()) << trace;
  for (size_t i = 0; i < shape.size(); i++) {
    // A '0' in the shape means "some digit" only within the 17 characters of date and time. The
    // process id starts at index 18, so a zero in an id such as 1000 has to match exactly.
    if (shape[i] == '0' && i < 17)
      EXPECT_TRUE(isdigit(static_cast<unsigned char>(trace[i]))) << trace;
    else
      EXPECT_EQ(trace[i], shape[i]) << trace;
  }
}

TEST_F(TraceTest, LevelFiltersLines) {
  ASSERT_TRUE(qtrace_open("trace.txt"));
  qtrace_set_level(2);
  EXPECT_EQ(qtrace_get_level(), 2);
  qtrace_level(1, "one");
  qtrace_level(2, "two");
  qtrace_level(3, "three");
  EXPECT_EQ(Trace(), "one\ntwo\n");
}

TEST_F(TraceTest, MessagesAreCopiedByTheirFlags) {
  ASSERT_TRUE(qtrace_open("trace.txt"));
  testing::internal::CaptureStderr();
  // Only messages whose own flag is set reach the file, so the first qerr is missing from the
  // expected text. The stderr capture keeps the messages out of the test's output.
  qtrace_set_flags(QTRACE_WARN | QTRACE_BREAK_WARN);
  qwarn("warned");
  qerr("not traced");
  qtrace_set_flags(QTRACE_ERR | QTRACE_DBG);
  qerr("failed");
  qdbg("debug\n");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Trace(), "warned\n** Error: failed\ndebug\n");
}

TEST_F(TraceTest, OpeningAgainStartsANewFile) {
  ASSERT_TRUE(qtrace_open("trace.txt"));
  qtrace("first");
  ASSERT_TRUE(qtrace_open("trace.txt"));
  qtrace("second");
  EXPECT_EQ(Trace(), "second\n");
}

TEST_F(TraceTest, SourceLineIsFoundAsNamedOrInALibraryFolder) {
  qdbg_set_handler(RecordDebug);
  TempDir::WriteFile("here.cpp", "line one\nline two\n");
  std::filesystem::create_directories("src/libs/zq/model");
  TempDir::WriteFile("src/libs/zq/model/mesh.cpp", "a\nb\nc");
  qtrace_set_source_root("src");
  const struct {
    const char* file;
    int line;
    const char* printed;
  } cases[] = {
      {"here.cpp", 2, "> line two\n"},
      {"here.cpp", 1, "> line one\n"},
      {"here.cpp", 3, ""},
      {"here.cpp", 0, ""},
      {"model/mesh.cpp", 3, "D> c"},
      {"model/mesh.cpp", 1, "D> a\n"},
      {"missing.cpp", 1, ""},
  };
  for (const auto& c : cases) {
    g_debugText.clear();
    qtrace_print_source_line(c.file, c.line);
    EXPECT_EQ(g_debugText, c.printed) << c.file << ":" << c.line;
  }
}

TEST_F(TraceTest, FailedAssertionReportsAndPrintsTheLine) {
  qdbg_set_handler(RecordDebug);
  // Static, so that the lambda can use it without a capture; a capturing lambda would not convert
  // to a plain function pointer. Hence it also has to be cleared when the test is repeated.
  static std::string errors;
  errors.clear();
  qerr_set_handler([](const char* text) { errors += text; });
  TempDir::WriteFile("check.cpp", "int a;\nassert(a);\n");
  qtrace_assert_failed("check.cpp", 2);
  qerr_set_handler(nullptr);
  EXPECT_EQ(errors, "** Error: Assertion failed in 'check.cpp', line 2\n");
  EXPECT_EQ(g_debugText, "> assert(a);\n");
}

TEST(TraceText, StripNewlines) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"a\n\n", "a"}, {"a", "a"}, {"\n", ""}, {"", ""}, {"a\nb\n", "a\nb"}};
  for (const auto& c : cases) {
    std::string text = c.in;
    // The text is shortened in place, which leaves the size of the std::string as it was. The
    // comparison therefore goes through c_str(), which ends at the first null.
    qtrace_strip_newlines(text.data());
    EXPECT_STREQ(text.c_str(), c.out);
  }
}

TEST(TraceCrash, CrashEndsTheProcessAbnormally) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(qcrash(), ::testing::KilledBySignal(SIGABRT), "");
  // The last argument is a regular expression matched against the child's stderr, so the asterisks
  // are escaped.
  EXPECT_EXIT(qcrash_message("wheel lost"), ::testing::KilledBySignal(SIGABRT),
              "\\*\\* Error: Crash: wheel lost");
}

TEST_F(TraceTest, LastRunStartsAtTheLastStartLine) {
  TempDir::WriteFile("QLOG.txt",
                     "x (INFO): [a/1] --- application start ---\nold\n"
                     "y (INFO): [a/2] --- application start ---\nnew 1\nnew 2\n");
  // The stream is positioned on the last start line itself, not after it, and the caller closes
  // it. A log without such a line is read from offset 0, and a missing log gives null.
  FILE* log = qlog_open_last_run();
  ASSERT_NE(log, nullptr);
  char line[128];
  std::string rest;
  while (fgets(line, sizeof line, log))
    rest += line;
  fclose(log);
  EXPECT_EQ(rest, "y (INFO): [a/2] --- application start ---\nnew 1\nnew 2\n");

  TempDir::WriteFile("QLOG.txt", "no marker\n");
  log = qlog_open_last_run();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(ftell(log), 0);
  fclose(log);

  std::filesystem::remove("QLOG.txt");
  EXPECT_EQ(qlog_open_last_run(), nullptr);
}

}  // namespace
