// The developer's trace file: messages copied with a time stamp and an
// indentation that follows nested enter/leave calls; the source-line look-up
// of failed assertions and allocations; and the routines that stop the
// program at once. One process-wide state, main thread.
#pragma once

#include <cstdio>

#define QTRACE_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))

// Trace flags.
enum {
  QTRACE_WARN = 16,
  QTRACE_ERR = 32,
  QTRACE_DBG = 64,
  QTRACE_DATE = 0x80,
  QTRACE_TIME = 0x100,
  QTRACE_PID = 0x200,
  QTRACE_BREAK_ERR = 1024,
  QTRACE_BREAK_WARN = 2048
};

void qtrace_set_flags(int flags);
void qtrace_add_flags(int flags);
void qtrace_clear_flags(int flags);
void qtrace_set_level(int level);
int qtrace_get_level();

// Closes the current file; null only closes (true), else opens the path for
// writing and gives true when it opened.
bool qtrace_open(const char* path);
FILE* qtrace_get_file();
// True when a file is open and mask is 0 or all its bits are set.
bool qtrace_is_on(int mask);

void qtrace(const char* fmt, ...) QTRACE_PRINTF(1, 2);
void qtrace_level(int level, const char* fmt, ...) QTRACE_PRINTF(2, 3);
// object == (const void*)1 means "no object".
void qtrace_enter(const char* className, const char* method, const void* object);
void qtrace_leave(const char* className, const char* method, const void* object);
void qtrace_break(int code);

// Source folders searched (below this root) when a source file name does not
// open as given; the root starts as the working folder.
void qtrace_set_source_root(const char* root);
void qtrace_print_source_line(const char* file, int line);
void qtrace_assert_failed(const char* file, int line);
void qtrace_strip_newlines(char* text);

[[noreturn]] void qcrash();
[[noreturn]] void qcrash_message(const char* text);

// QLOG.txt opened for reading at the start of the last line holding
// "--- application start ---"; null when it cannot be opened.
FILE* qlog_open_last_run();
