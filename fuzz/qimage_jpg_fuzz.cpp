// Feeds arbitrary bytes to the JPG reader of QImage as a ".jpg" file.
#include <cstddef>
#include <cstdint>

#include "qimagefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return qimagefuzz::Run("jpg", data, size);
}
