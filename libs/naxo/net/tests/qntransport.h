// Shared by the transport tests: a free loopback port, and a pump that polls
// a server and its clients until a condition holds, keeping copies of what
// each end received.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "naxo/net/qnclient.h"
#include "naxo/net/qnmessage.h"
#include "naxo/net/qnserver.h"
#include "platform/os/osprocess.h"
#include "testsupport/tempdir.h"

namespace qntest {

// A Python program (run with /usr/bin/python3 in the working folder) that serves on a free
// port and writes it to port.txt; stopped when this goes.
class PythonServer {
 public:
  explicit PythonServer(const std::string& script) {
    TempDir::WriteFile("server.py", script);
    const char* argv[] = {"/usr/bin/python3", "server.py", nullptr};
    if (osSpawn("/usr/bin/python3", argv, &pid) != 0) return;
    for (int i = 0; i < 1000 && !std::filesystem::exists("port.txt"); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    port = std::atoi(TempDir::ReadFile("port.txt").c_str());
  }
  ~PythonServer() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int code = 0;
    osWaitProcess(pid, 5000, &code);
  }
  PythonServer(const PythonServer&) = delete;
  PythonServer& operator=(const PythonServer&) = delete;
  int pid = 0;
  int port = 0;
};

// A UDP port the system just handed out and took back.
inline int FreeUdpPort() {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

struct Pump {
  Pump(QNServer* s, std::vector<QNClient*> c) : server(s), clients(std::move(c)) {}
  QNServer* server = nullptr;
  std::vector<QNClient*> clients;
  std::vector<QNMessage> atServer;
  std::map<QNClient*, std::vector<QNMessage>> atClient;

  void Once() {
    if (server)
      while (QNMessage* m = server->Receive())
        atServer.push_back(*m);
    for (QNClient* c : clients)
      while (QNMessage* m = c->Receive())
        atClient[c].push_back(*m);
  }
  // Polls until `done` holds or `timeoutMs` passes; the final `done`. The default is long
  // enough for a loaded machine: only a failing wait uses it up.
  bool Until(const std::function<bool()>& done, int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Once();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  void For(int ms) {
    Until([] { return false; }, ms);
  }
  bool AllConnected() const {
    for (const QNClient* c : clients)
      if (!c->IsConnected()) return false;
    return true;
  }
};

}  // namespace qntest
