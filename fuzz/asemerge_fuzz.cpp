// Feeds arbitrary text, as one of two scenes of a folder, to the ASE folder merge: it may not
// read outside the text, and a merge it reports as done must read back as an ASE scene.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzzsupport.h"
#include "zq/model/dasemerge.h"
#include "zq/model/dgeode.h"
#include "zq/model/dgeodease.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path root = [] {
    fuzzsupport::QuietMessages();
    const fs::path r(fuzzsupport::ScratchFolder());
    fs::create_directory(r / "in");
    const char* scene =
        "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n\t*MATERIAL 0 {\n\t\t*MATERIAL_NAME \"m\"\n\t}\n}\n";
    if (FILE* f = std::fopen((r / "in" / "a.ase").c_str(), "wb")) {
      std::fputs(scene, f);
      std::fclose(f);
    }
    return r;
  }();
  const fs::path input = root / "in" / "b.ase", out = root / "all.ase";
  if (FILE* f = std::fopen(input.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  if (ASEMergeFolder((root / "in").c_str(), out.c_str())) {
    DGeode model("merged");
    std::vector<int> corners;
    DGeodeImportASE(&model, &corners, out.c_str());
  }
  fs::remove(out);
  return 0;
}
