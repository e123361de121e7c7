/*
 * Builds the packed colour from components or hexadecimal text, both through Pack, while SetAlpha
 * swaps only the lowest byte.
 */
#include "naxo/core/qcolor.h"

#include <cstdio>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qeval.h"

namespace {

unsigned Pack(int r, int g, int b, int a) {
  // The casts come before the shifts because a red of 128 or more would reach an int's sign bit.
  return (static_cast<unsigned>(r & 0xFF) << 24) | (static_cast<unsigned>(g) << 16) |
         (static_cast<unsigned>(b) << 8) | static_cast<unsigned>(a);
}

}  // namespace

QColor::QColor(int r, int g, int b, int a) : rgba(Pack(r, g, b, a)) {}

QColor& QColor::operator=(const QColor& c) {
  rgba = c.rgba;
  return *this;
}

void QColor::DbgPrint() const {
  qdbg("@%p %s (class %s), RGBA=0x%08x\n", static_cast<const void*>(this), GetName(),
       GetClassName(), rgba);
}

void QColor::SetRGBA(int r, int g, int b, int a) {
  rgba = Pack(r, g, b, a);
}

void QColor::SetAlpha(int a) {
  rgba = (rgba & 0xFFFFFF00u) | (static_cast<unsigned>(a) & 0xFFu);
}

void QColor::SetFromHex(const char* text) {
  int part[4] = {0, 0, 0, 255};
  size_t len = text ? strlen(text) : 0;
  // Characters beyond the four pairs are ignored.
  for (int i = 0; i < 4 && 2 * static_cast<size_t>(i) < len; i++) {
    char buf[8];
    // Takes at most two characters per pair: "FF8000" becomes 0xFF, 0x80 and 0x00, and alpha keeps
    // its 255.
    snprintf(buf, sizeof(buf), "0x%.2s", text + 2 * i);
    part[i] = Eval(buf) & 0xFF;  // a pair is one byte, whatever the text holds
  }
  SetRGBA(part[0], part[1], part[2], part[3]);
}
