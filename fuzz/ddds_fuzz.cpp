// Feeds arbitrary bytes to the DDS reader as a ".dds" file. Whatever it loads
// must be consistent: every level it keeps has the size its dimensions need.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzzsupport.h"
#include "zq/texture/ddds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzzsupport::QuietMessages(), true);
  (void)quiet;
  static const std::string path = fuzzsupport::ScratchPath("in.dds");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  DDDS dds;
  if (!dds.Load(path.c_str())) return 0;
  long long w = dds.GetWidth(), h = dds.GetHeight(), total = 0;
  const int levels =
      dds.GetMipmapCount() < DDDS::kMaxLevels ? dds.GetMipmapCount() : DDDS::kMaxLevels;
  for (int level = 0; level < levels; level++) {
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    const long long want = dds.GetFormat() == DDDS::FORMAT_RGBA
                               ? w * h * 4
                               : ((w + 3) / 4) * ((h + 3) / 4) * dds.GetBlockSize();
    if (dds.GetLevel(level) == nullptr || dds.GetLevelSize(level) != want) std::abort();
    unsigned sum = 0;
    for (int i = 0; i < dds.GetLevelSize(level); i++)
      sum += dds.GetLevel(level)[i];
    (void)sum;
    total += want;
    w /= 2;
    h /= 2;
  }
  if (total + 128 > static_cast<long long>(size)) std::abort();
  return 0;
}
