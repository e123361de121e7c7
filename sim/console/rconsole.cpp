#include "sim/console/rconsole.h"

#include <cstdarg>
#include <cstdio>

RConsole::RConsole(const QRect& r, int maxLineCount, int autoHide, const char* hostName, int p,
                   int pMT, const char* logFileName, int consoleFlags)
    : rect(r),
      maxLines(maxLineCount < 1 ? 1 : maxLineCount),
      flags(consoleFlags | (autoHide ? AUTOHIDE : 0)),
      host(hostName),
      port(p),
      portMT(pMT),
      logFile(logFileName) {}

RConsole::~RConsole() = default;

void RConsole::Printf(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  AddText(buf);
}

void RConsole::AddText(const char* text) {
  const char* p = text;
  while (*p) {
    if (!lineOpen) {
      lines.emplace_back();
      lineOpen = true;
      if (static_cast<int>(lines.size()) > maxLines) lines.erase(lines.begin());
    }
    if (*p == '\n') {
      lineOpen = false;
    } else {
      lines.back() += *p;
    }
    p++;
  }
}
