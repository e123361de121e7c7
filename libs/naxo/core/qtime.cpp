#include "naxo/core/qtime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int kTextSize = 40;

// The formats come from callers, and the two-digit year is wanted.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-y2k"
void Format(char* out, size_t size, const char* format, const std::tm& tm) {
  if (std::strftime(out, size, format, &tm) == 0) out[0] = 0;
}
#pragma GCC diagnostic pop

// The local time of t (0 = now); false when local time cannot hold it.
bool Local(int64_t t, std::tm* tm) {
  std::time_t value = t == 0 ? std::time(nullptr) : static_cast<std::time_t>(t);
  return localtime_r(&value, tm) != nullptr;
}

const char* FormatNow(char* buffer, const char* format) {
  std::tm tm{};
  buffer[0] = 0;
  if (Local(0, &tm)) Format(buffer, kTextSize, format, tm);
  return buffer;
}

int NumberNow(const char* format) {
  char text[kTextSize];
  return std::atoi(FormatNow(text, format));
}

}  // namespace

const char* QCurrentDate(const char* format) {
  thread_local char buffer[kTextSize];
  return FormatNow(buffer, format ? format : "%d-%m-%Y");
}

const char* QCurrentTime(const char* format) {
  thread_local char buffer[kTextSize];
  return FormatNow(buffer, format ? format : "%H:%M:%S");
}

const char* QFormatTime(const char* format, int64_t time) {
  thread_local char buffer[kTextSize];
  std::tm tm{};
  buffer[0] = 0;
  if (Local(time, &tm)) Format(buffer, kTextSize, format ? format : "%d-%m-%y/%H:%M:%S", tm);
  return buffer;
}

int QGetSeconds() {
  return NumberNow("%S");
}
int QGetMinutes() {
  return NumberNow("%M");
}
int QGetHours() {
  return NumberNow("%H");
}
int QGetDay() {
  return NumberNow("%d");
}
int QGetMonth() {
  return NumberNow("%m");
}
int QGetYear() {
  return NumberNow("%y") + 2000;
}

const char* QWebTimeStamp() {
  thread_local char buffer[128];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  buffer[0] = 0;
  if (gmtime_r(&now, &tm)) Format(buffer, sizeof(buffer), "[%d/%b/%Y:%H:%M:%S +0000]", tm);
  return buffer;
}

void QStrNCopy(char* dst, int size, const char* src) {
  if (!dst || size <= 0) return;
  int n = 0;
  if (src) {
    while (n < size - 1 && src[n]) {
      dst[n] = src[n];
      n++;
    }
  }
  dst[n] = 0;
}
