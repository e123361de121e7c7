// Shared pieces of the race-network tests: a free UDP port, a race folder with the demo car
// and a flat track of a chosen number of grid places, a race manager built on it, and a
// plain ENet peer that speaks the race protocol as raw bytes, without our message class.
#pragma once

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "naxo/net/tests/qntransport.h"
#include "platform/os/osprocess.h"
#include "testsupport/quadmodel.h"
#include "testsupport/tempdir.h"

namespace nettest {

using qntest::FreeUdpPort;

inline void CopyData(std::initializer_list<const char*> folders) {
  namespace fs = std::filesystem;
  for (const char* f : folders) {
    fs::create_directories(fs::path("data") / f);
    fs::copy(fs::path(TOVIK_SOURCE_DIR) / "data" / f, fs::path("data") / f,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}

// The race images, the demo car and a flat track "flat" with `grid` places 10 m apart.
inline void WriteRaceFolder(int grid) {
  CopyData({"images", "cars/default", "cars/tovik_r1"});
  std::filesystem::create_directories("data/tracks/flat");
  TempDir::WriteFile("data/tracks/flat/track.ini",
                     "track\n{\n  name=Flat\n  id=flat\n  version=050\n  type=vrml\n}\n");
  TempDir::WriteFile("data/tracks/flat/geometry.ini",
                     "objects\n{\n  ground\n  {\n    file=ground.dof\n    flags=6\n  }\n}\n");
  WriteQuadModel("data/tracks/flat/ground.dof", "asphalt", -500, -500, 500, 500, 0);
  std::string special = "grid\n{\n  count=" + std::to_string(grid) + "\n";
  for (int i = 0; i < grid; i++) {
    const std::string x = std::to_string(i * 10);
    special += "  pos" + std::to_string(i) + "\n  {\n    from\n    {\n      x=" + x +
               "\n      y=0\n      z=0\n    }\n    to\n    {\n      x=" + x +
               "\n      y=0\n      z=-1\n    }\n  }\n";
  }
  special +=
      "}\ntimeline\n{\n  count=2\n"
      "  line0\n  {\n    from\n    {\n      x=-5\n      y=0\n      z=5\n    }\n"
      "    to\n    {\n      x=5\n      y=0\n      z=5\n    }\n  }\n"
      "  line1\n  {\n    from\n    {\n      x=-5\n      y=0\n      z=300\n    }\n"
      "    to\n    {\n      x=5\n      y=0\n      z=300\n    }\n  }\n}\n";
  TempDir::WriteFile("data/tracks/flat/special.ini", special);
}

// Starts the program in a folder of its own (its working folder); its process id.
inline int StartIn(const std::string& folder, const char* program) {
  const std::filesystem::path root = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  const char* argv[] = {program, nullptr};
  int pid = 0;
  EXPECT_EQ(osSpawn(program, argv, &pid), 0);
  std::filesystem::current_path(root);
  return pid;
}
// Its exit code, once it ended (within a minute).
inline int WaitExit(int pid) {
  int code = -1;
  EXPECT_TRUE(osWaitProcess(pid, 60000, &code));
  return code;
}
// Whether the console log of the simulator in that folder shows the text while it runs (for a
// minute at most).
inline bool Logged(const std::string& folder, int pid, const std::string& text) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    if (TempDir::ReadFile(folder + "/data/dump/console.log").find(text) != std::string::npos)
      return true;
    if (!osProcessAlive(pid) || std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A harness report: its whole text and console lines; Parse sees every line by its first word.
class HarnessReport {
 public:
  int Count(const std::string& what) const {
    int n = 0;
    for (const std::string& l : console)
      if (l.find(what) != std::string::npos) n++;
    return n;
  }
  bool Has(const std::string& line) const { return text.find(line + "\n") != std::string::npos; }

  std::string text;
  std::vector<std::string> console;

 protected:
  template <typename Parse>
  void Read(const std::string& path, Parse parse) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      text += line + "\n";
      std::istringstream s(line);
      std::string word;
      s >> word;
      if (word == "console")
        console.push_back(line.substr(8));
      else
        parse(word, s, line);
    }
  }
};

// A message as the wire has it: the 4-byte time, then the fields, little-endian; a string is a
// 2-byte length and its bytes.
struct Bytes {
  std::vector<std::uint8_t> b{0, 0, 0, 0};
  Bytes& u8(int v) {
    b.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Bytes& i32(std::int32_t v) {
    for (int i = 0; i < 4; i++)
      b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return *this;
  }
  Bytes& f32(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    return i32(static_cast<std::int32_t>(u));
  }
  Bytes& str(const std::string& s) {
    b.push_back(static_cast<std::uint8_t>(s.size() & 0xff));
    b.push_back(static_cast<std::uint8_t>(s.size() >> 8));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& time(std::int32_t t) {
    for (int i = 0; i < 4; i++)
      b[static_cast<size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(t) >> (8 * i));
    return *this;
  }
  // Without the time.
  std::vector<std::uint8_t> Body() const { return {b.begin() + 4, b.end()}; }
};

// A race client built directly on ENet: it sends byte arrays and keeps what arrives.
class RawPeer {
 public:
  RawPeer() {
    host = enet_host_create(nullptr, 1, 2, 0, 0);
  }
  ~RawPeer() {
    if (peer) enet_peer_reset(peer);
    if (host) enet_host_destroy(host);
  }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  // Connects while `pump` runs the other side (for ms at most); true once connected.
  bool Connect(int port, const std::function<void()>& pump, int ms = 10000) {
    ENetAddress a{};
    enet_address_set_host(&a, "127.0.0.1");
    a.port = static_cast<enet_uint16>(port);
    peer = enet_host_connect(host, &a, 2, 0);
    return Run(ms, pump, [&] { return connected; });
  }
  void Send(const Bytes& m, bool reliable = true) {
    ENetPacket* p = enet_packet_create(m.b.data(), m.b.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    enet_peer_send(peer, 0, p);
    enet_host_flush(host);
  }
  void Service() {
    ENetEvent e;
    while (host && enet_host_service(host, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) connected = false;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        received.emplace_back(e.packet->data, e.packet->data + e.packet->dataLength);
        enet_packet_destroy(e.packet);
      }
    }
  }
  // Services both sides until done() or ms have passed.
  bool Run(int ms, const std::function<void()>& pump, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      Service();
      pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Service();
    return done();
  }
  // The received messages of that type, without their time.
  std::vector<std::vector<std::uint8_t>> OfType(int type) const {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& m : received)
      if (m.size() > 4 && m[4] == type) out.emplace_back(m.begin() + 4, m.end());
    return out;
  }

  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  bool connected = false;
  std::vector<std::vector<std::uint8_t>> received;
};

}  // namespace nettest
