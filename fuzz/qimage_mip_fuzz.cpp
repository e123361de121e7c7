// Feeds arbitrary bytes to the MIP reader of QImage as a ".mip" file.
#include <cstddef>
#include <cstdint>

#include "qimagefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return qimagefuzz::Run("mip", data, size);
}
