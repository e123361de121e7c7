// Remote slave control: one UDP datagram per command to the spawner service of each slave
// machine listed in the main ini. Nothing is acknowledged.
#include <cstdio>
#include <string>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "naxo/net/qnaddress.h"
#include "naxo/net/qnsocket.h"
#include "sim/race/rmanager.h"

namespace {

constexpr int kMaxSlaves = 100;
constexpr int kCommandGapMs = 50;
constexpr const char* kDefaultFolder = "c:\\sims\\tovik";

std::string SlaveKey(const char* kind, int n) {
  char key[48];
  std::snprintf(key, sizeof key, "slaves.%s%d", kind, n);
  return key;
}

void Send(QNSocket& socket, const QNAddress& to, const std::string& command) {
  socket.Write(command.data(), static_cast<int>(command.size()), &to);
  QSleep(kCommandGapMs);
}

}  // namespace

void RManager::StartSlaves() {
  const QInfo* ini = GetMainIni();
  if (!ini) return;
  const int port = ini->GetInt("slaves.port", 27000);
  qlog("RMgr:StartSlaves() port=%d\n", port);
  QNSocket socket;
  if (!socket.Open(0, QNSocket::kTypeUDP, QNSocket::kFlagNoBind))
    qerr("RManager:StartSlaves(); can't open socket; spawner running on port %d?", port);
  for (int n = 1; n <= kMaxSlaves; n++) {
    qstring host, folder, command;
    ini->GetString(SlaveKey("slave", n).c_str(), &host, "");
    if (host.IsEmpty()) break;
    ini->GetString(SlaveKey("dir", n).c_str(), &folder, "");
    if (folder.IsEmpty()) folder = kDefaultFolder;
    ini->GetString(SlaveKey("cmd", n).c_str(), &command, "");
    QNAddress to;
    to.GetByName(host.cstr());
    to.SetPort(port);
    Send(socket, to, std::string("chdir ") + folder.cstr());
    const std::string run = std::string("run ") + command.cstr();
    qlog("Slave %s (%s): run '%s' in %s", host.cstr(), to.ToString(), run.c_str(), folder.cstr());
    Send(socket, to, run);
  }
}

void RManager::KillSlaves() {
  const QInfo* ini = GetMainIni();
  if (!ini || ini->GetInt("slaves.auto_start", 0) == 0) return;
  const int port = ini->GetInt("slaves.port", 27000);
  QNSocket socket;
  if (!socket.Open(0, QNSocket::kTypeUDP, QNSocket::kFlagNoBind)) {
    qwarn("RManager:StartSlaves(); can't open socket");
    return;
  }
  for (int n = 1; n <= kMaxSlaves; n++) {
    qstring host;
    ini->GetString(SlaveKey("slave", n).c_str(), &host, "");
    if (host.IsEmpty()) break;
    QNAddress to;
    to.GetByName(host.cstr());
    to.SetPort(port);
    Send(socket, to, "kill tovik.exe");
    Send(socket, to, "kill dashboard.exe");
  }
}
