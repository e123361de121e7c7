/*
 * Writes trace lines to one file and shows the source line of a failed assertion. The state sits
 * in g_trace: qtrace and qtrace_level format through TraceV, enter and leave through
 * EnterLeaveLine, and both routes end in WriteLine, which adds the prefix. Without an open file
 * these calls write nothing, so qtrace_open has to come first.
 */
#include "naxo/core/qtrace.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qtime.h"

namespace {

constexpr int kTraceTextSize = 1024;
constexpr int kMaxIndent = 12;
constexpr int kSourceLineSize = 255;  // lines of up to 254 characters
constexpr int kPathSize = 1024;

struct TraceState {
  int flags = 0;
  int level = 0;
  FILE* file = nullptr;
  int ownerPid = 0;
  int depth = 0;
  char sourceRoot[kPathSize] = "";
};

// Constant initialisation fills this before any static object's constructor runs, so such a
// constructor finds a valid, closed state.
constinit TraceState g_trace;

// A forked child inherits ownerPid but has another process id, so its enter and leave calls do not
// move the depth. An ownerPid of 0 means that no file has been opened yet.
bool IsOwner() {
  return g_trace.ownerPid != 0 && g_trace.ownerPid == static_cast<int>(getpid());
}

// The prefix of a trace line: date, time, process id, then the indentation.
void WritePrefix() {
  FILE* file = g_trace.file;
  if (g_trace.flags & QTRACE_DATE) {
    time_t now = time(nullptr);
    // tm_mon counts from 0 and tm_year from 1900: a month held as 2 and a year held as 124 print
    // as 03 and 24.
    struct tm local {};
    // Day, month and two-digit year ("%d-%m-%y ").
    if (localtime_r(&now, &local))
      fprintf(file, "%02d-%02d-%02d ", local.tm_mday, local.tm_mon + 1, local.tm_year % 100);
  }
  if (g_trace.flags & QTRACE_TIME) {
    const char* clock = QCurrentTime(nullptr);
    fprintf(file, "%s ", clock ? clock : "");
  }
  if (g_trace.flags & QTRACE_PID) fprintf(file, "%6d ", static_cast<int>(getpid()));
  // Depth falls below 0 when a leave is counted without its enter, as when the file was opened
  // between the two. Only the printed indentation is limited; depth keeps the true count.
  int indent = g_trace.depth < 0 ? 0 : (g_trace.depth > kMaxIndent ? kMaxIndent : g_trace.depth);
  for (int i = 0; i < indent; i++)
    fputs("| ", file);
}

void WriteLine(const char* text) {
  WritePrefix();
  fputs(text, g_trace.file);
  fputc('\n', g_trace.file);
  // Flushed line by line because qcrash ends in abort, which need not write out buffered text.
  fflush(g_trace.file);
}

// Text beyond 1023 characters is cut. Trailing newlines are removed because WriteLine adds its
// own.
__attribute__((format(printf, 1, 0))) void TraceV(const char* fmt, va_list args) {
  char text[kTraceTextSize];
  if (vsnprintf(text, sizeof text, fmt, args) < 0) text[0] = '\0';
  qtrace_strip_newlines(text);
  WriteLine(text);
}

void EnterLeaveLine(char mark, const char* className, const char* method, const void* object) {
  if (!g_trace.file) return;
  char text[kTraceTextSize];
  // snprintf returns the length it wanted, not what fitted. At 1024 or more, sizeof text - used
  // would wrap around, so the address is then left out.
  int used = snprintf(text, sizeof text, "%c%s::%s", mark, className ? className : "",
                      method ? method : "");
  // The value 1 stands for "no object". The address is printed the same way
  // for every pointer, null included.
  if (object != reinterpret_cast<const void*>(1) && used >= 0 &&
      used < static_cast<int>(sizeof text)) {
    snprintf(text + used, sizeof text - used, " (this=0x%" PRIxPTR ")",
             reinterpret_cast<uintptr_t>(object));
  }
  WriteLine(text);
}

}  // namespace

void qtrace_set_flags(int flags) {
  g_trace.flags = flags;
}
void qtrace_add_flags(int flags) {
  g_trace.flags |= flags;
}
void qtrace_clear_flags(int flags) {
  g_trace.flags &= ~flags;
}
void qtrace_set_level(int level) {
  g_trace.level = level;
}
int qtrace_get_level() {
  return g_trace.level;
}

bool qtrace_open(const char* path) {
  // The old file is closed before the new one is tried, so a path that does not open leaves
  // tracing off. Flags, level and depth are kept.
  if (g_trace.file) {
    fclose(g_trace.file);
    g_trace.file = nullptr;
  }
  if (!path) return true;
  g_trace.file = fopen(path, "wb");
  if (!g_trace.file) return false;
  g_trace.ownerPid = static_cast<int>(getpid());
  return true;
}

FILE* qtrace_get_file() {
  return g_trace.file;
}

bool qtrace_is_on(int mask) {
  return g_trace.file && (mask == 0 || (g_trace.flags & mask) == mask);
}

void qtrace(const char* fmt, ...) {
  if (!g_trace.file) return;
  va_list args;
  va_start(args, fmt);
  TraceV(fmt, args);
  va_end(args);
}

void qtrace_level(int level, const char* fmt, ...) {
  // With level 2 set, messages of level 2 and below are written and level 3 is dropped.
  if (level > g_trace.level || !g_trace.file) return;
  va_list args;
  va_start(args, fmt);
  TraceV(fmt, args);
  va_end(args);
}

void qtrace_enter(const char* className, const char* method, const void* object) {
  EnterLeaveLine('>', className, method, object);
  // Raised after the line here and lowered before the line in qtrace_leave, so a pair lines up: at
  // depth 1 both '>' and '<' print one bar.
  if (IsOwner()) g_trace.depth++;
}

void qtrace_leave(const char* className, const char* method, const void* object) {
  if (IsOwner()) g_trace.depth--;
  EnterLeaveLine('<', className, method, object);
}

void qtrace_break(int /*code*/) {}

void qtrace_set_source_root(const char* root) {
  snprintf(g_trace.sourceRoot, sizeof g_trace.sourceRoot, "%s", root ? root : "");
}

void qtrace_print_source_line(const char* file, int line) {
  if (!file) return;
  // A source file that does not open as named is looked for in the library
  // folders below the source root; the marker tells which one held it.
  static constexpr struct {
    const char* folder;
    const char* marker;
  } kFolders[] = {
      {"libs/naxo", "Q"}, {"libs/zq", "D"}, {"sim", "N"}, {"physics", "P"}, {"libs/world", "W"}};
  const char* marker = "";
  FILE* source = fopen(file, "rb");
  // The break comes before the next folder is tried, so marker still names the folder that held
  // the file. With root "/src", "a.cpp" is first sought as "/src/libs/naxo/a.cpp".
  for (const auto& folder : kFolders) {
    if (source) break;
    char path[kPathSize];
    const char* root = g_trace.sourceRoot;
    int length =
        snprintf(path, sizeof path, "%s%s%s/%s", root, root[0] ? "/" : "", folder.folder, file);
    if (length < 0 || length >= static_cast<int>(sizeof path)) continue;
    source = fopen(path, "rb");
    marker = folder.marker;
  }
  if (!source) return;
  char text[kSourceLineSize];
  bool found = line > 0;
  for (int i = 0; found && i < line; i++) {
    if (!fgets(text, sizeof text, source)) found = false;
  }
  fclose(source);
  if (found) qdbg("%s> %s", marker, text);
}

void qtrace_assert_failed(const char* file, int line) {
  qerr("Assertion failed in '%s', line %d", file ? file : "", line);
  qtrace_print_source_line(file, line);
}

void qtrace_strip_newlines(char* text) {
  if (!text) return;
  size_t length = strlen(text);
  while (length > 0 && text[length - 1] == '\n')
    text[--length] = '\0';
}

void qcrash() {
  abort();
}

void qcrash_message(const char* text) {
  qerr("Crash: %s", text ? text : "");
  qcrash();
}

FILE* qlog_open_last_run() {
  char name[kPathSize];
  const char* expanded = QExpandFilename("QLOG.txt");
  snprintf(name, sizeof name, "%s", expanded ? expanded : "QLOG.txt");
  FILE* log = fopen(name, "rb");
  if (!log) return nullptr;
  // Lines of any length: the start of the current line is remembered and
  // the marker is searched in it once it is complete.
  long lastStart = 0;
  long lineStart = 0;
  char* lineText = nullptr;
  size_t capacity = 0;
  ssize_t length;
  while ((length = getline(&lineText, &capacity, log)) > 0) {
    // lineStart is the byte offset of this line, as getline counts the newline too. With lines of
    // 10, 30 and 5 bytes and the marker in the second, lastStart becomes 10; without a marker it
    // stays 0 and the whole log is read.
    if (strstr(lineText, "--- application start ---")) lastStart = lineStart;
    lineStart += length;
  }
  free(lineText);
  if (fseek(log, lastStart, SEEK_SET) != 0) {
    fclose(log);
    return nullptr;
  }
  return log;
}
