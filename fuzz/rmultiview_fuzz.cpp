// Feeds a datagram to the multiview state decoder, as a slave feeds every
// state from its master. An accepted state holds at most 50 cars, each of
// at most 8 wheels, and finite floats where cars and camera are placed.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzzsupport.h"
#include "naxo/net/qnmessage.h"
#include "sim/net/rmultiview.h"

namespace {
int Wheels(void*, int id) {
  return id >= 500 && id < 520 ? (id % 2 ? 4 : 3) : -1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzzsupport::QuietMessages(), true);
  (void)quiet;
  std::vector<std::uint8_t> packet(data, data + size);
  QNMessage m;
  const int n = size > 4000 ? 4000 : static_cast<int>(size);
  if (!m.MakeFrom(packet.data(), n)) return 0;
  m.Rewind(true);
  if (m.GetRemaining() < 1 || m.GetChar() != kMvState) return 0;
  RMultiviewState s;
  if (RMultiviewDecodeState(&m, Wheels, nullptr, &s) != RMultiviewDecode::kOk) return 0;
  if (s.cars.size() > 50) std::abort();
  if (!std::isfinite(s.from[0]) || !std::isfinite(s.fade)) std::abort();
  for (const RMultiviewCar& c : s.cars) {
    if (c.wheels < 0 || c.wheels > RMultiviewCar::kMaxWheels) std::abort();
    for (float v : c.pos)
      if (!std::isfinite(v)) std::abort();
  }
  return 0;
}
