// The scripted list server of the lobby tests (listserver.py on python3-enet) as a process:
// a script of steps and packets is written, the server started on a free port, and its log
// read back (every packet it received as "recv <kind> <hex>", connects, steps, the end).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

#include "naxo/net/tests/qntransport.h"
#include "platform/os/osprocess.h"
#include "netrace.h"
#include "testsupport/tempdir.h"

namespace listpeer {

// One packet of the script: fields as the wire has them after the time.
class Packet {
 public:
  Packet& c(int v) { return Add("c", std::to_string(v)); }
  Packet& b(bool v) { return Add("b", v ? "1" : "0"); }
  Packet& i(int v) { return Add("i", std::to_string(v)); }
  Packet& s(const std::string& v) {
    std::string q = "\"";
    for (char ch : v) {
      if (ch == '"' || ch == '\\') {
        q += '\\';
        q += ch;
      } else if (static_cast<unsigned char>(ch) < 0x20) {
        char u[8];
        std::snprintf(u, sizeof u, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(ch)));
        q += u;
      } else {
        q += ch;
      }
    }
    return Add("s", q + "\"");
  }
  // A game record with the marker, as the server sends it.
  Packet& Game(int marker, int id, bool active, const std::string& name, const std::string& cars,
               const std::string& digests, const std::string& track, const std::string& address,
               int players = 1, int laps = 3, int flags = 0) {
    i(marker).i(id).b(active).s(name).s(cars).s(digests).s(track).s("default");
    i(20).i(0).i(0).i(0).i(laps).s(address).i(flags).s("0.8.12").s("").i(players).i(0);
    return *this;
  }
  std::string Json() const { return "[" + fields + "]"; }

 private:
  Packet& Add(const char* type, const std::string& value) {
    if (!fields.empty()) fields += ",";
    fields += std::string("[\"") + type + "\"," + (type[0] == 's' ? value : value) + "]";
    return *this;
  }
  std::string fields;
};

class Step {
 public:
  static Step OnConnect() { return Step("{\"on\":\"connect\""); }
  static Step OnKind(int kind) { return Step("{\"on\":\"kind\",\"kind\":" + std::to_string(kind)); }
  static Step After(int ms) { return Step("{\"on\":\"after\",\"ms\":" + std::to_string(ms)); }
  Step& Send(const Packet& p) {
    packets.push_back(p.Json());
    return *this;
  }
  Step& Close() {
    close = true;
    return *this;
  }
  std::string Json() const {
    std::string s = head + ",\"send\":[";
    for (size_t k = 0; k < packets.size(); k++) s += (k ? "," : "") + packets[k];
    return s + "]" + (close ? ",\"close\":true" : "") + "}";
  }

 private:
  explicit Step(std::string h) : head(std::move(h)) {}
  std::string head;
  std::vector<std::string> packets;
  bool close = false;
};

// The server process; it ends by itself after runMs, or when the object goes.
class Server {
 public:
  Server(const std::vector<Step>& steps, int runMs = 20000) : port(qntest::FreeUdpPort()) {
    log = std::string(std::filesystem::current_path()) + "/listserver.log";
    std::string json = "{\"port\":" + std::to_string(port) + ",\"log\":\"" + log +
                       "\",\"run_ms\":" + std::to_string(runMs) + ",\"steps\":[";
    for (size_t k = 0; k < steps.size(); k++) json += (k ? "," : "") + steps[k].Json();
    json += "]}";
    TempDir::WriteFile("listserver.json", json);
    const std::string script = std::string(TOVIK_SOURCE_DIR) + "/sim/net/tests/support/listserver.py";
    const char* argv[] = {"/usr/bin/python3", script.c_str(), "listserver.json", nullptr};
    EXPECT_EQ(osSpawn("/usr/bin/python3", argv, &pid), 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end && !Logged("ready"))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(Logged("ready")) << "the list server did not start";
  }
  ~Server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int code = 0;
      osWaitProcess(pid, 5000, &code);
    }
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  std::vector<std::string> Lines() const {
    std::istringstream in(TempDir::ReadFile(log));
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
  }
  bool Logged(const std::string& line) const {
    for (const std::string& l : Lines())
      if (l == line) return true;
    return false;
  }
  // The hex payloads (after the time) of every received packet of that kind.
  std::vector<std::string> Received(int kind) const {
    std::vector<std::string> out;
    const std::string head = "recv " + std::to_string(kind) + " ";
    for (const std::string& l : Lines())
      if (l.rfind(head, 0) == 0) out.push_back(l.substr(head.size()));
    return out;
  }

  int port;
  int pid = 0;
  std::string log;
};

inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string s;
  char h[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(h, sizeof h, "%02x", b);
    s += h;
  }
  return s;
}

}  // namespace listpeer
