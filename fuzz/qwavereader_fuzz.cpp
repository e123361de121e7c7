// Feeds arbitrary bytes to the wave-file reader and reads its data out.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzzsupport.h"
#include "sim/present/qwavereader.h"

// Input that parses must report a data size no larger than itself, and draining it in reads of up
// to 512 bytes must deliver exactly that many.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzzsupport::QuietMessages(), true);
  (void)quiet;
  QWaveReader r;
  if (r.Parse(std::span<const std::uint8_t>(data, size)) != 0) return 0;
  if (r.GetDataSize() > size) std::abort();
  std::uint8_t out[512];
  std::uint32_t total = 0;
  int n;
  while ((n = r.Read(out, sizeof out)) > 0)
    total += static_cast<std::uint32_t>(n);
  // A negative count also ends the loop, so only this test tells a failed read from the end.
  if (n < 0 || total != r.GetDataSize()) std::abort();
  return 0;
}
