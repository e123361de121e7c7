// Feeds arbitrary bytes to the TGA reader of QImage as a ".tga" file.
#include <cstddef>
#include <cstdint>

#include "qimagefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return qimagefuzz::Run("tga", data, size);
}
