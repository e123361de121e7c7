// Feeds a ghost file made of arbitrary bytes to the ghost loader; a ghost that loads is
// interpolated across its lap, saved and loaded back with the same keys.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzzsupport.h"
#include "sim/race/rghost.h"

namespace {

void Run(const std::uint8_t* data, std::size_t size) {
  if (!fuzzsupport::WriteText("in.ghost", std::string(reinterpret_cast<const char*>(data), size)))
    return;
  RGhost g;
  if (!g.Load("in.ghost")) return;
  if (g.GetCount() < 0 || g.GetCount() > RGhost::kMaxKeys) std::abort();
  for (int t = -100; t < g.GetCount() * g.GetInterval() + 200; t += 37)
    (void)g.Interpolate(t);
  if (!g.Save("out.ghost")) std::abort();
  RGhost back;
  if (!back.Load("out.ghost") || back.GetCount() != g.GetCount()) std::abort();
}

bool Setup() {
  fuzzsupport::QuietMessages();
  qlog_set_flags(0);
  return fuzzsupport::MakeWorkFolder();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  return fuzzsupport::RunInWorkFolder(ready, Run, data, size);
}
