// A headless simulator for the multi-process race tests: a race manager on the main ini of
// its working folder, the network on, its car requested once connected and then driven along
// a circle round its grid place by setting its pose each frame. It runs for harness.run_ms,
// sends a chat line or a server command when the ini says so, and writes what it saw to
// report.txt: its ids, the cars of its scene, every car's position against the server's
// clock each frame, the console lines and how the race ended. Exit code 0, 2 when the race
// was broken off, 1 when it could not start.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qtimer.h"
#include "naxo/net/qnet.h"
#include "sim/console/rconsole.h"
#include "sim/net/rmessage.h"
#include "sim/net/rnetwork.h"
#include "sim/race/rmanager.h"
#include "sim/race/rrace.h"
#include "sim/race/rscene.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rtime.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"

namespace {

constexpr float kRadius = 20.0f;
constexpr float kSpeed = 10.0f;

// Where this machine's car is at server time t: on a circle round its grid place.
DVector3 Circle(const DVector3& centre, int t) {
  const float a = kSpeed / kRadius * static_cast<float>(t) * 0.001f;
  return DVector3(centre.x + kRadius * std::cos(a), centre.y, centre.z + kRadius * std::sin(a));
}
DVector3 CircleVelocity(int t) {
  const float a = kSpeed / kRadius * static_cast<float>(t) * 0.001f;
  return DVector3(-kSpeed * std::sin(a), 0, kSpeed * std::cos(a));
}

}  // namespace

int main() {
  auto m = std::make_unique<RManager>(0);
  // Nothing to draw: the manager runs without a window.
  if (!m->Create()) return 1;
  QInfo* ini = m->GetMainIni();
  char track[64];
  ini->GetString("race.track", track, "flat");
  if (!m->LoadTrack(track)) return 1;
  RNetwork* net = m->GetNetwork();
  if (!net || !net->IsEnabled() || !net->ConnectToServer()) return 1;
  const int runMs = ini->GetInt("harness.run_ms", 8000);
  const int chatAt = ini->GetInt("harness.chat_at", -1);
  const int commandAt = ini->GetInt("harness.command_at", -1);
  char chat[128], command[128];
  ini->GetString("harness.chat", chat, "");
  ini->GetString("harness.command", command, "");

  FILE* report = std::fopen("report.txt.part", "w");
  if (!report) return 1;
  std::fprintf(report, "client %d batch %d\n", net->GetOwnClientId(), net->GetObjectIdBatch());
  m->GetTime()->Reset();
  m->GetTime()->Start();
  if (m->GetSimThread()) m->GetSimThread()->Start();
  m->GetRace()->StartEvent();
  m->EngageControllers();
  m->GetRace()->RequestAllCarsToEnter();

  QTimer clock;
  clock.Restart();
  bool chatted = false, commanded = false, lightsSeen = false;
  DVector3 centre;
  RCar* own = nullptr;
  int exitCode = 0;
  while (clock.GetMilliSeconds() < runMs) {
    m->Update();
    if (m->GetExitRace()) {
      exitCode = 2;
      break;
    }
    const int server = m->GetTime()->GetSimTime() - (net->IsServer() ? 0 : net->GetClockOffset());
    RScene* scene = m->GetScene();
    if (!own) {
      for (int i = 0; i < scene->GetCarCount(); i++)
        if (!(scene->GetCar(i)->GetFlags() & RCar::NETWORK_CAR)) own = scene->GetCar(i);
      if (own) centre = own->GetBody()->position - DVector3(kRadius, 0, 0);
    }
    if (own) {
      // Kinematic driving: the pose each frame, the steps in between keep the velocity.
      DVector3 p = Circle(centre, server);
      p.y = own->GetBody()->position.y;
      own->SetPosition(p);
      own->SetVelocity(CircleVelocity(server));
      std::fprintf(report, "truth %d %d %.3f %.3f\n", server, own->networkId, p.x, p.z);
    }
    for (int i = 0; i < scene->GetCarCount(); i++) {
      RCar* car = scene->GetCar(i);
      if (car->GetFlags() & RCar::NETWORK_CAR)
        std::fprintf(report, "seen %d %d %.3f %.3f\n", server, car->networkId,
                     car->GetBody()->position.x, car->GetBody()->position.z);
    }
    const int elapsed = clock.GetMilliSeconds();
    if (!chatted && chatAt >= 0 && elapsed >= chatAt) {
      chatted = true;
      net->GetMessageHandler()->OutChat(chat);
    }
    if (!commanded && commandAt >= 0 && elapsed >= commandAt) {
      commanded = true;
      net->GetMessageHandler()->OutCommand(command, true);
    }
    if (!lightsSeen && m->GetRace()->GetState() == RRace::START_LIGHTS) {
      lightsSeen = true;
      std::fprintf(report, "lights %d\n", server);
    }
    QSleep(2);
  }
  std::fprintf(report, "offset %d\n", net->GetClockOffset());
  RScene* scene = m->GetScene();
  for (int i = 0; i < scene->GetCarCount(); i++) {
    RCar* car = scene->GetCar(i);
    std::fprintf(report, "car %d owner %d network %d\n", car->networkId, car->clientId,
                 (car->GetFlags() & RCar::NETWORK_CAR) ? 1 : 0);
  }
  for (const std::string& line : m->GetConsole()->GetLines())
    std::fprintf(report, "console %s\n", line.c_str());
  std::fprintf(report, "exit %d\n", exitCode);
  std::fclose(report);
  std::rename("report.txt.part", "report.txt");
  m.reset();
  return exitCode;
}
