/*
 * Replaces each pixel's colour with the tint scaled by the pixel's brightness, keeping alpha,
 * unless the control stands at 0.
 */
#include "naxo/app/qfiltercolorize.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "naxo/app/qbitmap.h"
#include "naxo/core/qdebug.h"

QFilterColorize::QFilterColorize(const QColor& tint) {
  const unsigned rgba = tint.GetRGBA();
  colour.SetRGBA(static_cast<int>(rgba >> 24), static_cast<int>((rgba >> 16) & 0xFF),
                 static_cast<int>((rgba >> 8) & 0xFF), 255);
  MakeControl();
}

void QFilterColorize::Do(QBitMap* bitmap) {
  qdbg("QFilter0Colorize\n");
  if (ControlValue() == 0 || !Usable(bitmap, "QFilterColorize")) return;
  const unsigned rgba = colour.GetRGBA();
  const int R = static_cast<int>(rgba >> 24);
  const int G = static_cast<int>((rgba >> 16) & 0xFF);
  const int B = static_cast<int>((rgba >> 8) & 0xFF);
  std::uint8_t* p = bitmap->GetBuffer();
  for (int i = 0; i < bitmap->GetWidth() * bitmap->GetHeight(); i++, p += 4) {
    // The weights add up to 100, so L stays within 0 to 255 and no product overflows a byte. Pixel
    // (200,100,50) gives 12250 / 100 = 122; a tint byte of 128 then yields 128 * 122 / 255 = 61.
    const int L = (29 * p[0] + 58 * p[1] + 13 * p[2]) / 100;
    p[0] = static_cast<std::uint8_t>(R * L / 255);
    p[1] = static_cast<std::uint8_t>(G * L / 255);
    p[2] = static_cast<std::uint8_t>(B * L / 255);
  }
}
