// Feeds arbitrary bytes to QImage's readers from memory (the road of archive
// members): the first byte picks the format, the rest is the picture. What
// is read must be a consistent bitmap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "naxo/app/qimage.h"
#include "qimagefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzzsupport::QuietMessages(), true);
  (void)quiet;
  static const char* const kNames[] = {"m.rgb", "m.tga", "m.jpg", "m.bmp", "m.psd", "m.mip"};
  if (size < 1 || size > (1u << 24)) return 0;
  const char* name = kNames[data[0] % 6];
  QImage image(name, data + 1, static_cast<int>(size - 1));
  // The sum keeps the walk over the pixels.
  if (image.IsRead() && qimagefuzz::CheckBitmap(image) == 0xFFFFFFFFu) std::abort();
  return 0;
}
