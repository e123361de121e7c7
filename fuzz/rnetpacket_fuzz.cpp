// Feeds a datagram to the race protocol's decoder, as every race message from another machine
// is fed. A message it accepts must hold only bounded counts, grid positions and texts, and
// finite floats where the car is placed from them.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzzsupport.h"
#include "naxo/net/qnmessage.h"
#include "sim/net/rnetpacket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzzsupport::QuietMessages(), true);
  (void)quiet;
  std::vector<std::uint8_t> packet(data, data + size);
  QNMessage m;
  const int n = size > 4000 ? 4000 : static_cast<int>(size);
  if (!m.MakeFrom(packet.data(), n)) return 0;
  RNetPacket p;
  if (!RNetDecode(&m, &p)) return 0;
  if (p.grid < 0 || p.grid >= RNetPacket::kMaxGrid) std::abort();
  if (p.count < 0 || p.count > RNetPacket::kMaxGrid) std::abort();
  if (p.wheels < 0 || p.wheels > RNetPacket::kMaxWheels) std::abort();
  if (p.text.GetLength() > RNetPacket::kMaxText) std::abort();
  if (p.type == RMT_CAR_STATE) {
    for (float v : p.position)
      if (!std::isfinite(v)) std::abort();
    for (int w = 0; w < p.wheels; w++)
      for (float v : p.wheel[w])
        if (!std::isfinite(v)) std::abort();
  }
  if (p.recordsOffset < 0 || p.recordsOffset + p.recordsLength > m.GetLength()) std::abort();
  return 0;
}
