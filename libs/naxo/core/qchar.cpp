/*
 * Maps single Latin-1 bytes, edits C texts in place and matches wildcard patterns. Letters above
 * 127 are handled by number and the rest by two ASCII helpers, so the locale has no influence.
 * Bytes become unsigned char before comparison, since a plain char may be signed and negative
 * above 127.
 */
#include "naxo/core/qchar.h"

#include <cstring>

#include "naxo/core/qdebug.h"

namespace {

// The C library's case changes in the "C" locale, independent of setlocale.
unsigned char AsciiLower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}
unsigned char AsciiUpper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

}  // namespace

char QFoldAccent(char ch) {
  const unsigned char c = static_cast<unsigned char>(ch);
  if (c == 162 || c == 231) return 'c';
  if (c >= 192 && c <= 197) return 'A';
  if (c == 199) return 'C';
  if (c >= 200 && c <= 203) return 'E';
  if (c >= 204 && c <= 207) return 'I';
  if (c == 208) return 'D';
  if (c == 209) return 'N';
  if ((c >= 210 && c <= 214) || c == 216) return 'O';
  if (c >= 217 && c <= 220) return 'U';
  if (c == 221) return 'Y';
  if (c >= 224 && c <= 229) return 'a';
  if (c >= 232 && c <= 235) return 'e';
  if (c >= 236 && c <= 239) return 'i';
  if (c == 240 || (c >= 242 && c <= 246) || c == 248) return 'o';
  if (c == 241) return 'n';
  if (c >= 249 && c <= 252) return 'u';
  if (c == 253 || c == 255) return 'y';
  return ch;
}

char QToUpper(char ch) {
  const unsigned char c = static_cast<unsigned char>(ch);
  // Cases lie 32 apart, so 233 becomes 201. 247 is the division sign, not a letter, and passes
  // through unchanged.
  if ((c >= 224 && c <= 239) || (c >= 241 && c <= 246) || (c >= 248 && c <= 253)) {
    return static_cast<char>(c - 32);
  }
  if (c == 240) return '?';
  return static_cast<char>(AsciiUpper(c));
}

char QToLower(char ch) {
  const unsigned char c = static_cast<unsigned char>(ch);
  if (c == 192) return static_cast<char>(224);
  return static_cast<char>(AsciiLower(c));
}

void QStrUpper(char* s) {
  if (s == nullptr) return;
  for (; *s != 0; ++s)
    *s = QToUpper(*s);
}

// Calls AsciiLower directly, so byte 192 stays as it is here, while QToLower turns it into 224.
void QStrLower(char* s) {
  if (s == nullptr) return;
  for (; *s != 0; ++s)
    *s = static_cast<char>(AsciiLower(static_cast<unsigned char>(*s)));
}

void QStripCRLF(char* s) {
  if (s == nullptr) return;
  size_t n = strlen(s);
  while (n > 0 && (s[n - 1] == '\r' || s[n - 1] == '\n'))
    s[--n] = 0;
}

const unsigned char* QC2Pascal(const char* s) {
  thread_local unsigned char buffer[256];
  size_t n = s != nullptr ? strlen(s) : 0;
  if (n > 255) {
    qwarn("QC2Pascal(%s): string is too large", s);
    n = 255;
  }
  // The length must fit one byte, hence the cut to 255; a null text gives a length byte of 0.
  buffer[0] = static_cast<unsigned char>(n);
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a length-prefixed copy has no terminator
  if (n > 0) memcpy(buffer + 1, s, n);
  return buffer;
}

int QStrLen(const char* s) {
  return s != nullptr ? static_cast<int>(strlen(s)) : 0;
}

int QLowWord(int v) {
  return v & 0xFFFF;
}

namespace {

bool Match(const char* p, const char* t) {
  for (;;) {
    switch (*p) {
      case 0:
        return *t == 0;
      case '!':
        // Inverts the result for everything after it: "!*.ar" accepts "car.ini" and rejects
        // "data.ar".
        return !Match(p + 1, t);
      case '(':
      case ')':
        ++p;
        continue;
      case '*':
        if (p[1] == 0) return true;
        // Tries the rest of the pattern at each remaining position. For "*.ar" against "data.ar"
        // the first four tries fail on the dot and the fifth matches.
        for (; *t != 0; ++t) {
          if (Match(p + 1, t)) return true;
        }
        return false;
      case '?':
        if (*t == 0) return false;
        ++p;
        ++t;
        continue;
      default:
        // At the end of the text the terminator differs from any literal, so the loop never steps
        // past it.
        if (AsciiLower(static_cast<unsigned char>(*p)) !=
            AsciiLower(static_cast<unsigned char>(*t)))
          return false;
        ++p;
        ++t;
        continue;
    }
  }
}

}  // namespace

bool QMatchWildcard(const char* pattern, const char* text) {
  if (pattern == nullptr || text == nullptr) return false;
  return Match(pattern, text);
}
