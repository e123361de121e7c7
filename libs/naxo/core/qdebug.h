// The message functions every part of the system reports through, and the log
// behind them: standard error, QLOG.txt (time stamp, level, application name,
// process id), an optional capture log of one run's problems, an optional
// remote copy over UDP and the trace file. The state is one process-wide
// instance owned by qdebug.cpp; it takes no lock (main thread).
#pragma once

#include <ctime>

class QInfo;

#define QDBG_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))

// Flag bits of qlog_write.
enum {
  QLOG_ERR = 0x1,
  QLOG_WARN = 0x2,
  QLOG_CRIT = 0x4,
  QLOG_NOTE = 0x8,
  QLOG_INFO = 0x10,
  QLOG_FATAL = 0x40,  // also titles the message box "Fatal error - program will exit"
  QLOG_NO_REMOTE = 0x80,
  QLOG_NO_ECHO = 0x100,
  QLOG_MESSAGE_BOX = 0x400,
  QLOG_CAPTURE = 0x800  // INFO when no other level bit; also goes to the capture log
};

// Log flags (qlog_set_flags): which message functions also go to QLOG.txt.
enum { QLOG_FLAG_MSG = 1, QLOG_FLAG_ERR = 2, QLOG_FLAG_WARN = 4, QLOG_FLAG_LOG = 8 };

// Size above which QLOG.txt is rotated to QLOG_OLD.txt before the next line.
constexpr long QLOG_MAX_SIZE = 10000000;

// Formatted texts are cut to fit this buffer (terminator included).
constexpr int QDBG_TEXT_SIZE = 10240;

void qdbg(const char* fmt, ...) QDBG_PRINTF(1, 2);
void qmsg(const char* fmt, ...) QDBG_PRINTF(1, 2);
void qwarn(const char* fmt, ...) QDBG_PRINTF(1, 2);
void qerr(const char* fmt, ...) QDBG_PRINTF(1, 2);
void qlog(const char* fmt, ...) QDBG_PRINTF(1, 2);
// Logs the text as FATAL with a message box and ends the process with a
// non-zero exit code.
[[noreturn]] void qfatal(const char* fmt, ...) QDBG_PRINTF(1, 2);

// Output steps for an already formatted text (the defaults behind the handlers).
void qdbg_out(const char* text);
void qmsg_out(const char* text);
void qwarn_out(const char* text);
void qerr_out(const char* text);  // text with its "** Error: " prefix
void qlog_out(const char* text);
void qfatal_out(const char* text);  // does not exit

// A handler receives the finished text and replaces the default output
// completely; null restores the default. Each setter returns the previous one.
using QDbgHandler = void (*)(const char* text);
QDbgHandler qdbg_set_handler(QDbgHandler handler);
QDbgHandler qmsg_set_handler(QDbgHandler handler);
QDbgHandler qerr_set_handler(QDbgHandler handler);
QDbgHandler qwarn_set_handler(QDbgHandler handler);

// The central log writer; flags are the QLOG_* bits above.
void qlog_write(int flags, const char* fmt, ...) QDBG_PRINTF(2, 3);
void qlog_set_flags(int flags);
void qlog_mark_start(int flags);
void qlog_rotate();

// Capture log: collects the errors, warnings and fatal lines of one run.
void qlog_capture_open(const char* path);
void qlog_capture_write(const char* text);
bool qlog_capture_used();
void qlog_capture_close();

// Remote copy of the messages as UDP datagrams.
void qdbg_udp_open();
void qdbg_udp_send(const char* text);
void qdbg_udp_close();

// Switches the remote copy ("dev.udp_out") and the capture log
// ("dev.log_last", "dev.strict") on from the main ini.
void qdbg_setup(QInfo* ini);

// The application object registers a function that gives its name for the
// log lines; with none registered (or a null result) the name is "noqapp".
using QLogAppNameFn = const char* (*)();
void qlog_set_app_name_hook(QLogAppNameFn fn);

// Test hooks: the clock and process id the log lines show (null restores the
// real ones), and a reset of the whole log state to its initial values.
using QLogClockFn = time_t (*)();
using QLogPidFn = int (*)();
void qlog_set_clock_hook(QLogClockFn fn);
void qlog_set_pid_hook(QLogPidFn fn);
void qlog_reset_for_tests();
