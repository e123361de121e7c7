// Feeds arbitrary text to the ASE scene reader (checks in modeltextfuzz.h).
#include <cstdint>
#include <vector>

#include "modeltextfuzz.h"
#include "zq/model/dgeodease.h"

namespace {

bool ImportAse(DGeode* model, const char* path) {
  std::vector<int> corners;
  return DGeodeImportASE(model, &corners, path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return modeltextfuzz::Run(data, size, ".ase", ImportAse);
}
