/*
 * Formats messages and distributes them. The printf-like functions go through Report, which builds
 * the text on the stack and gives it to an installed handler or to the matching output step. Those
 * steps can pass it to qlog_write, which echoes it, shows a box, sends a UDP copy, appends a line
 * to QLOG.txt and feeds the capture log. All of them share g_log, whose startWritten, captureUsed
 * and sendGuard flags stop these functions from calling each other without end. The UDP sender is
 * opened by qdbg_setup or by the first send.
 */
#include "naxo/core/qdebug.h"

#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "naxo/core/qeval.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qtrace.h"
#include "naxo/net/qnet.h"
#include "naxo/net/qnsocket.h"
#include "platform/os/osmessagebox.h"

namespace {

constexpr const char* kStartLine = "--- application start ---";
constexpr const char* kLogName = "QLOG.txt";
constexpr const char* kLogOldName = "QLOG_OLD.txt";
constexpr const char* kCaptureLastName = "QLOG_LAST.txt";
// The remote host settings; the fixed path of the original system lives in
// the working folder here.
constexpr const char* kOptionFile = "naxoopt.txt";
constexpr const char* kErrorPrefix = "** Error: ";
// Must equal the length of kErrorPrefix, because qerr_out skips that many characters: two stars, a
// space, "Error", a colon and a space make 10.
constexpr size_t kErrorPrefixLength = 10;
// Lines with one of these bits are also written to the capture log; plain NOTE and INFO lines are
// not.
constexpr int kCaptureMask = QLOG_ERR | QLOG_WARN | QLOG_CRIT | QLOG_FATAL | QLOG_CAPTURE;
constexpr int kPathSize = 1024;

// NotOpened makes the next send try the option file. Unusable makes sends return at once, so a
// missing file or host is not looked up again for each message. Open means that the sender pointer
// is set.
enum class SenderState { NotOpened, Unusable, Open };

struct LogState {
  int logFlags = QLOG_FLAG_ERR | QLOG_FLAG_WARN | QLOG_FLAG_LOG;
  QDbgHandler dbgHandler = nullptr;
  QDbgHandler msgHandler = nullptr;
  QDbgHandler errHandler = nullptr;
  QDbgHandler warnHandler = nullptr;
  bool startWritten = false;
  FILE* capture = nullptr;
  bool captureUsed = false;
  SenderState senderState = SenderState::NotOpened;
  QNSocket* sender = nullptr;
  // Set while a datagram is being written, so that a message reported from inside the socket code
  // does not start another send.
  bool sendGuard = false;
  QLogAppNameFn appName = nullptr;
  QLogClockFn clock = nullptr;
  QLogPidFn pid = nullptr;
};

// Constant-initialised, so messages from other static constructors and
// destructors find it ready.
constinit LogState g_log;

const char* AppName() {
  const char* name = g_log.appName ? g_log.appName() : nullptr;
  return name ? name : "noqapp";
}

int ProcessId() {
  return g_log.pid ? g_log.pid() : static_cast<int>(getpid());
}

time_t Now() {
  return g_log.clock ? g_log.clock() : time(nullptr);
}

// Copies the expanded name at once: QExpandFilename shares one buffer.
void ExpandName(const char* name, char* out, size_t size) {
  const char* expanded = QExpandFilename(name);
  snprintf(out, size, "%s", expanded ? expanded : name);
}

void AppendNewline(char* text, size_t size) {
  size_t length = strlen(text);
  if (length == 0 || text[length - 1] == '\n') return;
  // With size 10 and 9 characters, length becomes 8: the last character gives way to the newline
  // and the terminator lands at index 9.
  if (length + 1 >= size) length = size - 2;  // a cut text still ends its line
  text[length] = '\n';
  text[length + 1] = '\0';
}

const char* LevelWord(int flags) {
  // With several level bits set, the first one tested names the line, so ERR together with FATAL
  // shows as ERR.
  if (flags & QLOG_ERR) return "ERR";
  if (flags & QLOG_WARN) return "WARN";
  if (flags & QLOG_CRIT) return "CRIT";
  if (flags & QLOG_NOTE) return "NOTE";
  if (flags & QLOG_INFO) return "INFO";
  if (flags & QLOG_FATAL) return "FATAL";
  if (flags & QLOG_CAPTURE) return "INFO";
  return "?";
}

// Opens QLOG.txt for appending, rotating it once when it is over the limit.
// One attempt per line: a log that cannot be shrunk is appended to anyway.
FILE* OpenLog() {
  char name[kPathSize];
  ExpandName(kLogName, name, sizeof name);
  FILE* file = fopen(name, "ab");
  if (!file) return nullptr;
  // The seek comes first because the position of a file just opened for appending need not be its
  // end until something is written.
  if (fseek(file, 0, SEEK_END) == 0 && ftell(file) > QLOG_MAX_SIZE) {
    // Closed before the rotation, since a handle kept open would go on writing to the renamed
    // file.
    fclose(file);
    qlog_rotate();
    file = fopen(name, "ab");
  }
  return file;
}

void WriteStartLine(int flags) {
  // Set before the call, because qlog_write comes back here as long as the flag is false.
  g_log.startWritten = true;
  // The mask clears the ERR, WARN, CRIT, NOTE, FATAL and message box bits but keeps NO_REMOTE,
  // NO_ECHO and CAPTURE. A first message with flags 0x440 (fatal, with a box) thus gives a start
  // line with 0x10, plain INFO and no box.
  qlog_write((flags & ~0x46F) | QLOG_INFO, "%s", kStartLine);
}

void DeleteSender() {
  delete g_log.sender;
  g_log.sender = nullptr;
}

// Opens the UDP sender towards host:port; false (and no sender) when the
// socket cannot be opened.
bool OpenSender(const char* host, int port) {
  DeleteSender();
  // Set before the socket is opened: a message reported meanwhile is then not sent, instead of
  // opening a second sender, and a failed Open can simply return.
  g_log.senderState = SenderState::Unusable;
  auto* socket = new QNSocket();
  if (!socket->Open(port, 1, 0, host)) {
    delete socket;
    return false;
  }
  socket->SetNonBlocking(true);
  // The socket already resolved host:port as its default destination.
  g_log.sender = socket;
  g_log.senderState = SenderState::Open;
  return true;
}

__attribute__((format(printf, 3, 0))) void FormatV(char* out, size_t size, const char* fmt,
                                                   va_list args) {
  if (vsnprintf(out, size, fmt, args) < 0) out[0] = '\0';
}

// What varies between the message functions: the prefix before the text,
// whether the line is ended, and where the finished text goes (the installed
// handler if any, else the default output).
struct MessageKind {
  const char* prefix;
  bool endLine;
  QDbgHandler handler;
  void (*output)(const char* text);
};

__attribute__((format(printf, 2, 0))) void Report(const MessageKind& kind, const char* fmt,
                                                  va_list args) {
  char text[QDBG_TEXT_SIZE];
  size_t prefixLength = strlen(kind.prefix);
  memcpy(text, kind.prefix, prefixLength);
  // The text is formatted behind the prefix in the room that is left, for qerr 10230 of the 10240
  // bytes.
  FormatV(text + prefixLength, sizeof text - prefixLength, fmt, args);
  if (kind.endLine) AppendNewline(text, sizeof text);
  if (kind.handler)
    kind.handler(text);
  else
    kind.output(text);
}

}  // namespace

void qdbg(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  Report({"", false, g_log.dbgHandler, qdbg_out}, fmt, args);
  va_end(args);
}

void qmsg(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  Report({"", false, g_log.msgHandler, qmsg_out}, fmt, args);
  va_end(args);
}

void qwarn(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  Report({"", true, g_log.warnHandler, qwarn_out}, fmt, args);
  va_end(args);
}

void qerr(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  Report({kErrorPrefix, true, g_log.errHandler, qerr_out}, fmt, args);
  va_end(args);
}

void qlog(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  Report({"", false, nullptr, qlog_out}, fmt, args);
  va_end(args);
}

void qfatal(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  // The null handler means that a fatal text cannot be diverted from the log and the message box.
  Report({"", false, nullptr, qfatal_out}, fmt, args);
  va_end(args);
  // A fatal error is a failure: the exit code says so.
  QExit(1);
}

void qdbg_out(const char* text) {
  // A debug text does not itself go through qlog_write, so the start line is requested here.
  if (!g_log.startWritten) WriteStartLine(QLOG_INFO);
  fputs(text, stderr);
  qdbg_udp_send(text);
  if (qtrace_is_on(QTRACE_DBG)) qtrace("%s", text);
}

void qmsg_out(const char* text) {
  fputs(text, stderr);
  // QLOG_NO_ECHO because the text is already on standard error.
  if (g_log.logFlags & QLOG_FLAG_MSG) qlog_write(QLOG_INFO | QLOG_NO_ECHO, "%s", text);
  qdbg_udp_send(text);
}

void qwarn_out(const char* text) {
  fputs(text, stderr);
  if (g_log.logFlags & QLOG_FLAG_WARN) qlog_write(QLOG_WARN | QLOG_NO_ECHO, "%s", text);
  if (qtrace_is_on(QTRACE_WARN)) {
    qtrace("%s", text);
    // The break depends on both switches: QTRACE_BREAK_WARN does nothing while QTRACE_WARN is off.
    if (qtrace_is_on(QTRACE_BREAK_WARN)) qtrace_break(3);
  }
}

void qerr_out(const char* text) {
  fputs(text, stderr);
  if (g_log.logFlags & QLOG_FLAG_ERR) {
    // The log's level word says ERR; the prefix is dropped only when present.
    const char* body = text;
    if (strncmp(text, kErrorPrefix, kErrorPrefixLength) == 0) body += kErrorPrefixLength;
    qlog_write(QLOG_ERR | QLOG_NO_ECHO, "%s", body);
  }
  if (qtrace_is_on(QTRACE_ERR)) {
    qtrace("%s", text);
    if (qtrace_is_on(QTRACE_BREAK_ERR)) qtrace_break(3);
  }
}

void qlog_out(const char* text) {
  // The echo is left to qlog_write, so with QLOG_FLAG_LOG off the text does not reach standard
  // error either.
  if (g_log.logFlags & QLOG_FLAG_LOG) qlog_write(QLOG_INFO, "%s", text);
}

void qfatal_out(const char* text) {
  // Written whatever logFlags says, and without QLOG_NO_ECHO, since nothing has printed the text
  // yet.
  qlog_write(QLOG_FATAL | QLOG_MESSAGE_BOX, "%s", text);
}

QDbgHandler qdbg_set_handler(QDbgHandler handler) {
  QDbgHandler previous = g_log.dbgHandler;
  g_log.dbgHandler = handler;
  return previous;
}

QDbgHandler qmsg_set_handler(QDbgHandler handler) {
  QDbgHandler previous = g_log.msgHandler;
  g_log.msgHandler = handler;
  return previous;
}

QDbgHandler qerr_set_handler(QDbgHandler handler) {
  QDbgHandler previous = g_log.errHandler;
  g_log.errHandler = handler;
  return previous;
}

QDbgHandler qwarn_set_handler(QDbgHandler handler) {
  QDbgHandler previous = g_log.warnHandler;
  g_log.warnHandler = handler;
  return previous;
}

void qlog_write(int flags, const char* fmt, ...) {
  if (!g_log.startWritten) WriteStartLine(flags);

  const char* level = LevelWord(flags);

  char text[QDBG_TEXT_SIZE];
  va_list args;
  va_start(args, fmt);
  FormatV(text, sizeof text, fmt, args);
  va_end(args);
  AppendNewline(text, sizeof text);

  if (!(flags & QLOG_NO_ECHO)) fputs(text, stderr);

  if (flags & QLOG_MESSAGE_BOX) {
    osMessageBox((flags & QLOG_FATAL) ? "Fatal error - program will exit" : "Error", text,
                 kOsMessageBoxWarning);
  }

  if (!(flags & QLOG_NO_REMOTE)) {
    // The 16 extra bytes take the level word and ": ", at most 7 characters ("FATAL: "), so a text
    // of full length is not cut again.
    char remote[QDBG_TEXT_SIZE + 16];
    snprintf(remote, sizeof remote, "%s: %s", level, text);
    qdbg_udp_send(remote);
  }

  // The file is opened and closed for each line, so the line has left the program's buffers by the
  // end and the size is checked every time.
  FILE* log = OpenLog();
  if (!log) {
    // Printed directly, since qerr would lead back here. The return also skips the capture log.
    fprintf(stderr, "** [%s/%d] Can't open log file (QLOG)\n", AppName(), ProcessId());
    return;
  }
  char timeText[64] = "";
  time_t now = Now();
  struct tm local {};
  if (localtime_r(&now, &local)) strftime(timeText, sizeof timeText, "%a %b %d %H:%M:%S", &local);
  fprintf(log, "%s (%-4s): [%s/%d] %s", timeText, level, AppName(), ProcessId(), text);
  fclose(log);

  // QLOG.txt is closed by now, which matters because the first captured piece can enter qlog_write
  // again and open it.
  if (flags & kCaptureMask) {
    qlog_capture_write(timeText);
    qlog_capture_write(" (");
    qlog_capture_write(level);
    qlog_capture_write("): ");
    qlog_capture_write(text);
  }
}

void qlog_set_flags(int flags) {
  g_log.logFlags = flags;
}

void qlog_mark_start(int flags) {
  WriteStartLine(flags);
}

void qlog_rotate() {
  char name[kPathSize];
  char oldName[kPathSize];
  ExpandName(kLogName, name, sizeof name);
  ExpandName(kLogOldName, oldName, sizeof oldName);
  remove(oldName);
  rename(name, oldName);
  // Finds nothing after a successful rename. When the rename failed, it deletes the full log, so
  // the file starts again from empty at the cost of its contents.
  remove(name);
  FILE* file = fopen(name, "ab");
  if (file) fclose(file);
}

void qlog_capture_open(const char* path) {
  if (g_log.capture || !path) return;
  g_log.capture = fopen(path, "w");
  g_log.captureUsed = false;
}

void qlog_capture_write(const char* text) {
  if (!g_log.capture) return;
  if (!g_log.captureUsed) {
    // Set first, because the qlog_write below comes back here with its own pieces. They put a
    // complete start line into the capture file ahead of the text that triggered it.
    g_log.captureUsed = true;
    qlog_write(QLOG_CAPTURE, "%s", kStartLine);
  }
  fputs(text, g_log.capture);
  // Flushed piece by piece, so that the problems recorded so far are in the file even if the
  // program ends abruptly.
  fflush(g_log.capture);
}

// Still answers after qlog_capture_close, which leaves the flag alone; the next qlog_capture_open
// clears it.
bool qlog_capture_used() {
  return g_log.captureUsed;
}

void qlog_capture_close() {
  if (!g_log.capture) return;
  fclose(g_log.capture);
  g_log.capture = nullptr;
}

void qdbg_udp_open() {
  DeleteSender();
  g_log.senderState = SenderState::Unusable;
  FILE* options = fopen(kOptionFile, "r");
  if (!options) return;
  char host[256] = "";
  int port = 0;
  char key[256];
  char value[256];
  // The file holds pairs of key and value separated by white space, in any order. The width 255
  // leaves room for the terminator, other keys are skipped, and a last key without a value ends
  // the loop.
  while (fscanf(options, "%255s %255s", key, value) == 2) {
    if (strcmp(key, "remotehost") == 0)
      snprintf(host, sizeof host, "%s", value);
    else if (strcmp(key, "port") == 0)
      port = Eval(value);
  }
  fclose(options);
  // A port outside the 16-bit range would be cut to another one: left off.
  if (host[0] && port >= 0 && port <= 65535) OpenSender(host, port);
}

void qdbg_udp_send(const char* text) {
  if (g_log.sendGuard || !text) return;
  if (g_log.senderState == SenderState::Unusable) return;
  if (g_log.senderState == SenderState::NotOpened) qdbg_udp_open();
  // Until the network layer is started messages are dropped, but the sender stays open for later
  // ones.
  if (g_log.senderState != SenderState::Open || !qnIsStarted()) return;
  g_log.sendGuard = true;
  g_log.sender->Write(text, static_cast<int>(strlen(text)), &g_log.sender->GetRemote());
  g_log.sendGuard = false;
}

void qdbg_udp_close() {
  DeleteSender();
  g_log.senderState = SenderState::NotOpened;
}

void qdbg_setup(QInfo* ini) {
  if (!ini) return;
  char udpOut[1024] = "";
  ini->GetString("dev.udp_out", udpOut, "");
  if (udpOut[0]) {
    char* colon = strchr(udpOut, ':');
    if (!colon) {
      qwarn("qdbg_setup: need host:port in dev_udpout (now '%s')", udpOut);
      // A value without a colon ends the setup here, so the capture settings below are not read
      // either.
      return;
    }
    *colon = '\0';
    long number = strtol(colon + 1, nullptr, 10);
    // Limited before the cast: where long has 64 bits, 4294967297 would otherwise become port 1,
    // while INT_MAX is refused below.
    int port = static_cast<int>(number < INT_MIN ? INT_MIN : (number > INT_MAX ? INT_MAX : number));
    // A port no socket can have is refused like a socket that does not open.
    if (port < 0 || port > 65535 || !OpenSender(udpOut, port)) {
      // A port out of range is refused before OpenSender runs, so an earlier sender has to be
      // dropped here. This precedes the warning, which therefore is not sent to the old host.
      DeleteSender();
      g_log.senderState = SenderState::Unusable;
      qwarn("qdbg_setup: can't open %s:%d", udpOut, port);
      return;
    }
  }
  if ((ini->GetInt("dev.log_last", 0) != 0 || ini->GetInt("dev.strict", 0) != 0) && !g_log.capture)
    qlog_capture_open(kCaptureLastName);
}

void qlog_set_app_name_hook(QLogAppNameFn fn) {
  g_log.appName = fn;
}
void qlog_set_clock_hook(QLogClockFn fn) {
  g_log.clock = fn;
}
void qlog_set_pid_hook(QLogPidFn fn) {
  g_log.pid = fn;
}

void qlog_reset_for_tests() {
  // The file and the socket are released first, because the assignment below only overwrites their
  // pointers. It also clears the handlers and hooks.
  qlog_capture_close();
  qdbg_udp_close();
  g_log = LogState{};
}
