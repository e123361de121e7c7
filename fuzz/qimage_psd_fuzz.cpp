// Feeds arbitrary bytes to the PSD reader of QImage as a ".psd" file.
#include <cstddef>
#include <cstdint>

#include "qimagefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return qimagefuzz::Run("psd", data, size);
}
