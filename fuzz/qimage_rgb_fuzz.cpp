// Feeds arbitrary bytes to the RGB reader of QImage as a ".rgb" file.
#include <cstddef>
#include <cstdint>

#include "qimagefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return qimagefuzz::Run("rgb", data, size);
}
