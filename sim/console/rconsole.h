// RConsole: the on-screen console of a race: a window of the last lines printed,
// its log file and its UDP command ports. The race manager builds it from the
// console.* settings.
#pragma once

#include <string>
#include <vector>

#include "naxo/core/qrect.h"
#include "naxo/core/qstring.h"

class DTexFont;

class RConsole {
 public:
  // INPUT: the input line takes the keyboard.
  enum { AUTOHIDE = 0x1, ENABLED = 0x10, INPUT = 0x20, PAINT = 0x40 };

  RConsole(const QRect& rect, int maxLines, int autoHide, const char* host, int port, int portMT,
           const char* logFile, int flags);
  ~RConsole();
  RConsole(const RConsole&) = delete;
  RConsole& operator=(const RConsole&) = delete;

  // Adds the text to the console (lines end at '\n').
  void Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void SetFont(DTexFont* f) { font = f; }
  // A command server on that port (0: none).
  void AddServer(int serverPortNumber) { serverPort = serverPortNumber; }
  // Takes pending network commands; without an open command socket there are none.
  void PollNetwork() {}

  int GetFlags() const { return flags; }
  const QRect& GetRect() const { return rect; }
  int GetMaxLines() const { return maxLines; }
  int GetPort() const { return port; }
  int GetPortMT() const { return portMT; }
  int GetServerPort() const { return serverPort; }
  const qstring& GetHost() const { return host; }
  const qstring& GetLogFile() const { return logFile; }
  // The kept lines, oldest first (at most maxLines; a line in progress last).
  const std::vector<std::string>& GetLines() const { return lines; }

 private:
  void AddText(const char* text);

  QRect rect;
  int maxLines;
  int flags;
  qstring host;
  int port;
  int portMT;
  int serverPort = 0;
  qstring logFile;
  DTexFont* font = nullptr;  // not owned
  std::vector<std::string> lines;
  bool lineOpen = false;
};
