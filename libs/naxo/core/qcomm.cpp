/*
 * Formats printf-style text and delivers it according to the channel's type. The four public print
 * methods only collect their arguments; Send adds the prefix and newline and calls the virtual
 * OutLine, so a derived class redirects finished text by overriding that method.
 */
#include "naxo/core/qcomm.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

QComm::QComm(int commType)
    : type(commType), flags(commType == STDOUT ? ENABLED | NEWLINE : ENABLED) {}

QComm::QComm(Callback cb) : type(CALLBACK), flags(ENABLED), callback(cb) {}

QComm::QComm(int commType, int commFlags) : type(commType), flags(commFlags) {}

QComm::~QComm() = default;

int QComm::OutLine(const char* text) {
  switch (type) {
    case STDOUT:
      std::printf("%s", text);
      std::fflush(stdout);
      return 1;
    case SILENT:
      return 1;
    case CALLBACK:
      return callback ? callback(text) : 0;
    default:
      return 0;
  }
}

bool QComm::GetLine(char*, int) {
  return false;
}

int QComm::Send(const char* prefix, const char* fmt, va_list args) {
  // Silent channels stop here, before OutLine, so a derived class constructed with SILENT gets
  // text only from direct OutLine calls.
  if (!(flags & ENABLED) || type == SILENT) return 1;
  char buffer[kTextSize];
  // The prefixes are short literals, so n is the length really written and the space left stays
  // positive.
  int n = std::snprintf(buffer, sizeof(buffer), "%s", prefix);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // The callers va_start args; the analyzer does not follow that into here.
  // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
  std::vsnprintf(buffer + n, sizeof(buffer) - static_cast<size_t>(n), fmt, args);
#pragma GCC diagnostic pop
  if (flags & NEWLINE) {
    size_t len = std::strlen(buffer);
    // The newline needs a spare byte besides the terminator: 10238 characters still get one, 10239
    // do not.
    if (len > 0 && buffer[len - 1] != '\n' && len + 1 < sizeof(buffer)) {
      buffer[len] = '\n';
      buffer[len + 1] = 0;
    }
  }
  return OutLine(buffer);
}

int QComm::Printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int r = Send("", fmt, args);
  va_end(args);
  return r;
}

int QComm::Message(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int r = Send("", fmt, args);
  va_end(args);
  return r;
}

int QComm::Warn(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int r = Send("WARN: ", fmt, args);
  va_end(args);
  return r;
}

int QComm::Error(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int r = Send("ERR: ", fmt, args);
  va_end(args);
  return r;
}
