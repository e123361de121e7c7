// Shared body of the image reader fuzz targets: the bytes become a file with
// the reader's extension, QImage reads it, and whatever it made must be a
// consistent bitmap that the pixel operations can walk.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzzsupport.h"
#include "naxo/app/qimage.h"

namespace qimagefuzz {

// Aborts unless the image read is a consistent 32-bit bitmap; touches every
// pixel, as an upload would, and gives the sum of its bytes.
inline unsigned CheckBitmap(const QImage& image) {
  const long long expected = static_cast<long long>(image.GetWidth()) * image.GetHeight() * 4;
  if (image.GetWidth() <= 0 || image.GetHeight() <= 0 || image.GetDepth() != 32 ||
      image.GetBuffer() == nullptr || image.GetBufferSize() != expected)
    std::abort();
  unsigned sum = 0;
  for (int i = 0; i < image.GetBufferSize(); i++)
    sum += image.GetBuffer()[i];
  return sum;
}

inline int Run(const char* extension, const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzzsupport::QuietMessages(), true);
  (void)quiet;
  static const std::string path = fuzzsupport::ScratchPath(std::string("in.") + extension);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  QImage image(path.c_str());
  if (image.IsRead()) {
    const unsigned sum = CheckBitmap(image);
    if (image.GetBufferSize() <= 1 << 20) {
      image.Filter(static_cast<int>(sum % 5));
      image.Scale(3, 2);
    }
  }
  return 0;
}

}  // namespace qimagefuzz
