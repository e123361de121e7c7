// Feeds arbitrary text to both ASE cutters in a private folder: neither may read outside the
// text, and every file they create must be a plain name inside their output folder.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/pelvo/peasecut.h"
#include "fuzzsupport.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path root = [] {
    fuzzsupport::QuietMessages();
    return fs::path(fuzzsupport::ScratchFolder());
  }();
  const fs::path input = root / "scene.ase", out = root / "out";
  {
    FILE* f = std::fopen(input.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  for (int multiSub = 0; multiSub < 2; multiSub++) {
    std::vector<std::string> written;
    PASECutHooks hooks;
    hooks.written = &written;
    if (multiSub)
      ASECutMS(input.c_str(), out.c_str(), hooks);
    else
      ASECut(input.c_str(), out.c_str(), hooks);
    for (const std::string& w : written)
      if (fs::path(w).parent_path() != out || !fs::is_regular_file(w)) std::abort();
    fs::remove_all(out);
  }
  return 0;
}
