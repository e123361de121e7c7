// Feeds arbitrary bytes to QImage's readers from memory (the road of archive
// members): the first byte picks the format, the rest is the picture. What
// is read must be a consistent bitmap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "naxo/app/qimage.h"
#include "naxo/core/qdebug.h"

namespace {
void Quiet(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    qdbg_set_handler(Quiet);
    qmsg_set_handler(Quiet);
    qwarn_set_handler(Quiet);
    qerr_set_handler(Quiet);
    return true;
  }();
  (void)quiet;
  static const char* const kNames[] = {"m.rgb", "m.tga", "m.jpg", "m.bmp", "m.psd", "m.mip"};
  if (size < 1 || size > (1u << 24)) return 0;
  const char* name = kNames[data[0] % 6];
  QImage image(name, data + 1, static_cast<int>(size - 1));
  if (image.IsRead()) {
    const long long expected = static_cast<long long>(image.GetWidth()) * image.GetHeight() * 4;
    if (image.GetWidth() <= 0 || image.GetHeight() <= 0 || image.GetDepth() != 32 ||
        image.GetBuffer() == nullptr || image.GetBufferSize() != expected)
      std::abort();
    unsigned sum = 0;
    for (int i = 0; i < image.GetBufferSize(); i++)
      sum += image.GetBuffer()[i];
    if (sum == 0xFFFFFFFFu) std::abort();  // keeps the walk
  }
  return 0;
}
