// Feeds a datagram to the network message and reads it back as a protocol
// would: the header, then typed fields whose order the first byte picks.
// No read may pass the bytes received.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzzsupport.h"
#include "naxo/net/qnmessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzzsupport::QuietMessages(), true);
  (void)quiet;
  std::vector<std::uint8_t> packet(data, data + size);
  QNMessage m;
  const int n = size > 4000 ? 4000 : static_cast<int>(size);
  if (!m.MakeFrom(packet.data(), n)) {
    if (n <= QNMessage::kPayloadSize) std::abort();
    return 0;
  }
  m.SetSwap(n > 0 && (packet[0] & 0x80) != 0);
  m.Rewind(true);
  unsigned order = n > 0 ? packet[0] : 0;
  char text[64];
  float floats[4];
  qstring s;
  for (int i = 0; i < 64 && m.GetRemaining() > 0; i++) {
    switch ((order >> (i % 7)) & 7) {
      case 0:
        m.GetChar();
        break;
      case 1:
        m.GetBool();
        break;
      case 2:
        m.GetShort();
        break;
      case 3:
        m.GetInt();
        break;
      case 4:
        m.GetFloats(floats, 1 + i % 4);
        break;
      case 5:
        if (m.GetString(text, sizeof text) < 0 || std::strlen(text) >= sizeof text) std::abort();
        break;
      case 6:
        m.GetString(s);
        break;
      default:
        m.GetObject(text, i % 9);
        break;
    }
    if (m.GetIndex() < 0 || m.GetIndex() > m.GetLength()) std::abort();
    order = order * 31 + 7;
  }
  // Rebuild what was read into a second message; its limits must hold.
  QNMessage out;
  out.Clear(true);
  out.AddString(s);
  out.AddChars(m.GetPayload(), m.GetLength());
  if (out.GetLength() > QNMessage::kMaxBuild) std::abort();
  return 0;
}
