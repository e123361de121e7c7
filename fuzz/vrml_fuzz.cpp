// Feeds arbitrary text to the VRML reader (checks in modeltextfuzz.h).
#include <cstdint>

#include "modeltextfuzz.h"
#include "zq/model/dgeodevrml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return modeltextfuzz::Run(data, size, ".wrl", ImportVRML);
}
