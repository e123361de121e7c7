/*
 * Moves text between the program's Latin-1 strings and SDL's UTF-8 clipboard. Setting widens the
 * text and getting narrows it, with '?' for whatever Latin-1 cannot hold. Both clipboard calls
 * need osVideoInit to succeed first.
 */
#include "platform/os/osclipboard.h"

#include <SDL.h>

#include "platform/os/oswindow.h"

std::string osLatin1ToUtf8(const char* latin1) {
  std::string out;
  if (!latin1) return out;
  // Read as unsigned, or bytes from 0x80 up could be negative and pass for ASCII.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(latin1); *p; p++) {
    if (*p < 0x80) {
      out += static_cast<char>(*p);
    } else {
      // 0xE9 becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (*p >> 6));
      out += static_cast<char>(0x80 | (*p & 0x3F));
    }
  }
  return out;
}

std::string osUtf8ToLatin1(const char* utf8) {
  std::string out;
  if (!utf8) return out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    const unsigned char c = *p;
    int length = 0;
    unsigned code = 0;
    if (c < 0x80) {
      length = 1;
      code = c;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      code = c & 0x07;
    }
    bool valid = length > 0;
    // The terminator is no continuation byte, so a sequence cut short stops here before reading
    // past the end.
    for (int i = 1; valid && i < length; i++) {
      if ((p[i] & 0xC0) != 0x80)
        valid = false;
      else
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (!valid) {
      out += '?';
      p++;  // a broken sequence costs one byte; the terminator is never skipped
      continue;
    }
    // A valid character above 0xFF gives one '?', however many bytes it took.
    out += code <= 0xFF ? static_cast<char>(code) : '?';
    p += length;
  }
  return out;
}

bool osClipboardSetText(const char* latin1) {
  if (!osVideoInit()) return false;
  return SDL_SetClipboardText(osLatin1ToUtf8(latin1).c_str()) == 0;
}

std::string osClipboardGetText() {
  if (!osVideoInit()) return {};
  char* text = SDL_GetClipboardText();
  if (!text) return {};
  std::string out = osUtf8ToLatin1(text);
  // SDL allocated the text, so SDL_free must release it after the conversion.
  SDL_free(text);
  return out;
}
