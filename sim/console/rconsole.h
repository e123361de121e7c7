// RConsole: the simulator's on-screen text console. It slides down from the top of the
// screen, shows the last lines that any part of the program printed, takes a command line
// ("> ") or a chat line ("? ") with a history of 20 commands, copies every line to a log in
// data/dump, and takes command lines from the network: a UDP command socket, an optional
// console server, and an info socket (served by its own thread) that answers "ping" and
// "info".
//
// Lines from the network are outside input. The sockets bind to the address that
// console.bind names (loopback by default) and take datagrams and server clients only from
// the hosts that console.allow lists (loopback by default); their commands run as remote
// commands, which may not write files unless console.remote_files allows it.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "naxo/core/qrect.h"
#include "naxo/core/qstring.h"
#include "naxo/core/qtimer.h"

class DTexFont;
class QNServer;
struct QEvent;

// The program's version, as the info socket and the analysis file give it.
constexpr const char* kTovikVersion = "0.8.12";

// Who may reach the console from the network.
struct RConsoleAccess {
  std::string bindAddress = "127.0.0.1";
  // Hosts (dotted addresses or names) separated by blanks or commas; "*" allows any.
  std::string allowedHosts = "127.0.0.1";
  // Remote lines may run the commands that write files.
  bool remoteFiles = false;
};

class RConsole {
 public:
  enum {
    HIDDEN = 0x01,
    RETRACTING = 0x02,
    DROPPING = 0x04,
    AUTOHIDE = 0x08,
    ENABLED = 0x10,
    INPUT = 0x20,
    PAINT = 0x40
  };
  static constexpr int kMaxLines = 30;
  static constexpr int kHistory = 20;
  static constexpr int kLineChars = 79;
  static constexpr int kInputChars = 78;
  static constexpr int kDatagram = 256;
  static constexpr int kRetractedY = 760;

  RConsole(const QRect& rect, int maxLines, int autoHideMs, const char* host, int port, int portMT,
           const char* logName, int flags, const RConsoleAccess& access = RConsoleAccess());
  ~RConsole();
  RConsole(const RConsole&) = delete;
  RConsole& operator=(const RConsole&) = delete;

  void SetFont(DTexFont* f) { font = f; }
  // The console server on that port for at most 10 clients.
  void AddNetworkServer(int serverPortNumber);
  void AddServer(int serverPortNumber) { AddNetworkServer(serverPortNumber); }
  // The print operation of the whole program; nothing unless the console is enabled.
  int Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  int PrintfEnable(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void AddLine(const char* text);
  void SendToNetwork(const char* text);
  void Show();
  void Hide();
  void Disable() { flags &= ~ENABLED; }
  // Opens the input line: 0 a command, any other mode a chat line.
  void StartInput(int mode);
  // Line editing; true when the key was used.
  bool HandleKey(const QEvent* event);
  void Execute();
  void Paint();
  // Polls the command socket, then (when it had nothing) the console server.
  bool ProcessNetwork(qstring* received = nullptr);
  void PollNetwork() { ProcessNetwork(nullptr); }
  bool ProcessUDP(qstring* received);
  bool ProcessServer();

  int GetFlags() const { return flags; }
  const QRect& GetRect() const { return rect; }
  int GetMaxLines() const { return maxLines; }
  int GetPort() const { return port; }
  int GetPortMT() const { return portMT; }
  int GetServerPort() const { return serverPort; }
  // The port the command socket is bound to (0 without one).
  int GetBoundPort() const;
  int GetBoundPortMT() const;
  const qstring& GetHost() const { return host; }
  const qstring& GetLogFile() const { return logName; }
  int GetHeight() const { return height; }
  int GetCurrentY() const { return currentY; }
  int GetCursor() const { return cursor; }
  int GetHistoryIndex() const { return historyIndex; }
  const std::string& GetHistory(int i) const { return history[static_cast<size_t>(i)]; }
  // The display lines, oldest first (at most maxLines; while typing, the input line last).
  const std::vector<std::string>& GetLines() const { return lines; }
  const RConsoleAccess& GetAccess() const { return access; }
  // True when the sender's address is one the access settings allow.
  bool IsAllowed(unsigned ip) const;

 private:
  // Formats into a buffer of that size (longer text is cut) and adds the line.
  int AddFormatted(size_t size, const char* fmt, va_list ap) __attribute__((format(printf, 3, 0)));
  void Update();
  void OnInputChanged();
  std::string& InputLine() { return lines.back(); }
  void InfoThread();

  QRect rect;
  int flags;
  int inputMode = 0;
  std::vector<std::string> lines;
  std::vector<std::string> history;
  int historyIndex = -1;
  int cursor = 0;
  int x = 0, y = 0, width = 0, height = 0;
  int currentY = 0;
  DTexFont* font = nullptr;  // not owned
  int maxLines;
  int autoHideMs;
  QTimer slideTimer;
  qstring host;
  int port;
  int portMT;
  int commandFd = -1;
  // Where the console's lines go over UDP: console.host, or the last allowed sender.
  bool haveReply = false;
  unsigned replyIp = 0;
  int replyPort = 0;
  std::unique_ptr<QNServer> server;
  int serverPort = 0;
  int infoFd = -1;
  std::thread infoThread;
  std::atomic<bool> stopInfo{false};
  std::FILE* logFile = nullptr;
  qstring logName;
  RConsoleAccess access;
  std::vector<unsigned> allowedIps;
  bool allowAny = false;
};

// The info socket's answers: "ping" gives "ping ok", "info" the program's version and build.
bool RConsoleAnswer(const char* request, qstring* reply);

class QInfo;
// The console the main ini's "console.*" keys describe (place, lines, ports, log, who may
// reach it); no font yet.
std::unique_ptr<RConsole> RConsoleFromIni(const QInfo* ini);
