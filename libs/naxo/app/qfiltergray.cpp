/*
 * Blends the three colour bytes of each pixel towards a weighted grey of 29, 58 and 13 percent and
 * leaves the fourth byte alone; lookup tables built on the first call spare the divisions.
 */
#include "naxo/app/qfiltergray.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "naxo/app/qbitmap.h"
#include "naxo/core/qdebug.h"

QFilterGray::QFilterGray() {
  MakeControl();
}

void QFilterGray::Do(QBitMap* bitmap) {
  const int s = std::clamp(ControlValue(), 0, 128);
  if (!Usable(bitmap, "QFilterGray")) return;
  static const auto tables = [] {
    std::array<std::array<int, 256>, 3> t{};
    for (int i = 0; i < 256; i++) {
      t[0][static_cast<size_t>(i)] = i * 29 / 100;
      t[1][static_cast<size_t>(i)] = i * 58 / 100;
      t[2][static_cast<size_t>(i)] = i * 13 / 100;
    }
    return t;
  }();
  std::uint8_t* p = bitmap->GetBuffer();
  for (int i = 0; i < bitmap->GetWidth() * bitmap->GetHeight(); i++, p += 4) {
    const int d = tables[0][p[0]] + tables[1][p[1]] + tables[2][p[2]];
    // d is fixed before the channels are overwritten. With s = 64 and d = 100, a channel of 200
    // becomes 200 + 64 * -100 / 128 = 150; s = 128 lands on d itself.
    for (int c = 0; c < 3; c++)
      p[c] = static_cast<std::uint8_t>(p[c] + s * (d - p[c]) / 128);
  }
}
