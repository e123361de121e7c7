// Test stand-ins for a motion platform: a UDP peer on loopback that the driver talks to, a
// clock whose sleeps advance virtual time and let the peer answer (so a blocking sequence runs
// in milliseconds against real sockets), and Python's struct as a second decoder of packets.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "naxo/device/qmotionplatform.h"
#include "naxo/net/qnsocket.h"
#include "testsupport/pystruct.h"

using Bytes = std::vector<uint8_t>;

class MotionPeer {
 public:
  MotionPeer() {
    open = socket.Open(0, QNSocket::kTypeUDP) && socket.SetNonBlocking(true) == 0;
    to.GetByName("127.0.0.1");
  }
  int Port() const { return socket.GetLocal().GetPort(); }
  // Where the driver reads replies.
  void ReplyTo(int port) { to.SetPort(port); }
  void Send(const Bytes& b) { socket.Write(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()), &to); }
  // Every datagram waiting (after a short settle so loopback delivery has happened).
  std::vector<Bytes> Drain() {
    std::vector<Bytes> out;
    usleep(1000);
    char buf[4096];
    for (int n; (n = socket.Read(buf, sizeof buf)) > 0;) out.emplace_back(buf, buf + n);
    return out;
  }
  bool open = false;
  QNSocket socket;
  QNAddress to;
};

// Sleeps advance virtual time; after each sleep the script sees what the driver sent and may
// answer through the peer.
class ScriptClock : public QMotionClock {
 public:
  int NowMs() override { return now; }
  void SleepMs(int ms) override {
    now += ms;
    if (onSleep) onSleep();
    usleep(200);  // let an answer arrive before the driver reads
  }
  int now = 0;
  std::function<void()> onSleep;
};

inline void Put32(Bytes& b, size_t at, uint32_t v, bool big) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(big ? v >> (24 - 8 * i) : v >> (8 * i));
}

inline void PutF(Bytes& b, size_t at, float f, bool big) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(b, at, v, big);
}

inline int32_t Get32(const Bytes& b, size_t at, bool big) {
  uint32_t v = 0;
  for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(b.at(at + i)) << (big ? 24 - 8 * i : 8 * i);
  return static_cast<int32_t>(v);
}

// Python's struct reading of the bytes, without the line break.
inline std::string PythonDecode(const Bytes& bytes, const char* format) {
  std::string out = tsPythonStruct(bytes, format);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Dumps the platform twice into data/dump/motiondump.txt (the folder made first) and reads the
// file back.
template <class Platform>
std::string DumpTwice(Platform* platform) {
  std::filesystem::create_directories("data/dump");
  platform->Dump();
  platform->Dump();
  std::ifstream in("data/dump/motiondump.txt");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
