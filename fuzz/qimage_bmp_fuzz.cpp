// Feeds arbitrary bytes to the BMP reader of QImage as a ".bmp" file.
#include <cstddef>
#include <cstdint>

#include "qimagefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return qimagefuzz::Run("bmp", data, size);
}
