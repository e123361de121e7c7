/*
 * Turns the strength into a table of 256 values and sends red, green and blue through it, leaving
 * alpha alone.
 */
#include "naxo/app/qfilterbrightness.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "naxo/app/qbitmap.h"
#include "naxo/core/qdebug.h"

QFilterBrightness::QFilterBrightness() {
  MakeControl();
}

void QFilterBrightness::Do(QBitMap* bitmap) {
  const int v = std::clamp(ControlValue(), -100, 100);
  if (v == 0 || !Usable(bitmap, "QFilterBrightness")) return;
  std::uint8_t t[256];
  // At 50, byte 100 becomes 100 + 50 * 155 / 100 = 177; at -50 it becomes 50. The clamp keeps
  // results within 0 to 255.
  for (int i = 0; i < 256; i++)
    t[i] = static_cast<std::uint8_t>(v > 0 ? i + (v * (255 - i)) / 100 : (i * (100 + v)) / 100);
  std::uint8_t* p = bitmap->GetBuffer();
  for (int i = 0; i < bitmap->GetWidth() * bitmap->GetHeight(); i++, p += 4) {
    p[0] = t[p[0]];
    p[1] = t[p[1]];
    p[2] = t[p[2]];
  }
}
