// A headless simulator for the multi-process race tests: a race manager on the main ini of
// its working folder, the network on, its car requested once connected and then driven along
// a circle round its grid place by setting its pose each frame. It runs for harness.run_ms,
// sends a chat line or a server command when the ini says so, and writes what it saw to
// report.txt: its ids, the cars of its scene, every car's position against the server's
// clock each frame, the console lines and how the race ended. Exit code 0, 2 when the race
// was broken off, 1 when it could not start.
//
// harness.mode picks the role in a multi-screen set-up: "mv_master" also serves multiview
// slaves (the state of every frame is reported, harness.pause_at stalls one frame for 200 ms,
// harness.break_at ends the slaves' race); "mv_slave" shows a master's race without a network
// race of its own, reporting every state it applied; "aj_slave" waits as the menus do for its
// auto-join master's start and then joins its race. A race with an auto-join master sends
// BREAK at harness.break_at.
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
#include "sim/net/rautojoin.h"
#include "sim/net/rmessage.h"
#include "sim/net/rmultiview.h"
#include "sim/net/rnetwork.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmultiviewglue.h"
#include "sim/race/rrace.h"
#include "sim/race/rscene.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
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

std::unique_ptr<RMultiview> multiview;
RMultiview* MultiviewHook() {
  return multiview.get();
}

// The console shows only its last lines; its log (closed with the manager) holds them all.
void ReportConsole(FILE* report) {
  if (FILE* log = std::fopen("data/dump/console.log", "r")) {
    char line[1024];
    while (std::fgets(line, sizeof line, log)) {
      line[std::strcspn(line, "\r\n")] = 0;
      if (line[0] && std::strncmp(line, "-- ", 3) != 0) std::fprintf(report, "console %s\n", line);
    }
    std::fclose(log);
  }
}

void Finish(FILE* report, int exitCode) {
  std::fprintf(report, "exit %d\n", exitCode);
  std::fclose(report);
  std::rename("report.txt.part", "report.txt");
}

// A multiview slave: the master's states applied as the race frame of a slave does.
int RunSlave(FILE* report, int runMs) {
  auto m = std::make_unique<RManager>(0);
  if (!m->Create()) return 1;
  char track[64];
  m->GetMainIni()->GetString("race.track", track, "flat");
  if (!m->LoadTrack(track)) return 1;
  tvMultiviewResetSlave();
  tvLinkRetry retry;
  QTimer clock;
  clock.Restart();
  int exitCode = 0, lastTime = 0;
  while (clock.GetMilliSeconds() < runMs) {
    const int link = tvMultiviewSlaveFrame(m.get(), &retry);
    if (link == TV_LINK_BREAK) {
      exitCode = 2;
      break;
    }
    // Without a window the master's camera stays at the origin, so no state asks for a
    // paint: every state taken is reported.
    if (tvMultiviewLastStateTime() != lastTime) {
      lastTime = tvMultiviewLastStateTime();
      std::fprintf(report, "applied %d steps %d clock %d states %d\n", tvMultiviewLastStateTime(),
                   m->GetSimThread()->GetStepCount(), m->GetTime()->GetSimTime(),
                   tvMultiviewStatesApplied());
      RScene* scene = m->GetScene();
      for (int i = 0; i < scene->GetCarCount(); i++) {
        const RBody* b = scene->GetCar(i)->GetBody();
        std::fprintf(report, "pose %d %d %.6g %.6g %.6g\n", tvMultiviewLastStateTime(),
                     scene->GetCar(i)->networkId, b->position.x, b->position.y, b->position.z);
      }
    }
    QSleep(1);
  }
  m.reset();
  ReportConsole(report);
  Finish(report, exitCode);
  return exitCode;
}

// An auto-join slave in the menus: it waits for its master's start, then joins.
bool WaitForStart(FILE* report, int runMs) {
  std::unique_ptr<QInfo> ini(tvOpenMainIni());
  RAutoJoin link(ini.get());
  link.Start();
  tvLinkRetry retry;
  QTimer clock;
  clock.Restart();
  int setRaces = 0;
  while (clock.GetMilliSeconds() < runMs) {
    const int before = clock.GetMilliSeconds();
    if (tvAutoJoinMenuPass(&link, ini.get(), &retry, &setRaces) == TV_LINK_RACE) {
      std::fprintf(report, "setrace %d\nstart %d joined %d\n", setRaces, before,
                   clock.GetMilliSeconds());
      tvAutoJoinPrepareJoin(ini.get());
      return true;
    }
    QSleep(5);
  }
  return false;
}

}  // namespace

int main() {
  std::string mode;
  {
    std::unique_ptr<QInfo> file(tvOpenMainIni());
    char text[32];
    file->GetString("harness.mode", text, "race");
    mode = text;
    if (mode == "mv_master" || mode == "mv_slave") {
      multiview = std::make_unique<RMultiview>();
      if (!multiview->Create(file.get())) return 1;
      tvSetMultiviewHook(MultiviewHook);
    }
  }
  FILE* report = std::fopen("report.txt.part", "w");
  if (!report) return 1;
  if (mode == "mv_slave") {
    std::unique_ptr<QInfo> file(tvOpenMainIni());
    return RunSlave(report, file->GetInt("harness.run_ms", 8000));
  }
  if (mode == "aj_slave") {
    std::unique_ptr<QInfo> file(tvOpenMainIni());
    if (!WaitForStart(report, file->GetInt("harness.run_ms", 8000))) {
      Finish(report, 1);
      return 1;
    }
  }
  auto m = std::make_unique<RManager>(0);
  // Nothing to draw: the manager runs without a window.
  if (!m->Create()) return 1;
  QInfo* ini = m->GetMainIni();
  char track[64];
  ini->GetString("race.track", track, "flat");
  if (!m->LoadTrack(track)) return 1;
  RNetwork* net = m->GetNetwork();
  if (!net || !net->IsEnabled() || !net->ConnectToServer()) return 1;
  const int pauseAt = ini->GetInt("harness.pause_at", -1);
  const int breakAt = ini->GetInt("harness.break_at", -1);
  bool paused = false, broken = false;
  tvLinkRetry autoJoinRetry;
  const int runMs = ini->GetInt("harness.run_ms", 8000);
  const int chatAt = ini->GetInt("harness.chat_at", -1);
  const int commandAt = ini->GetInt("harness.command_at", -1);
  char chat[128], command[128];
  ini->GetString("harness.chat", chat, "");
  ini->GetString("harness.command", command, "");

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
    if (multiview) {
      tvMultiviewSendState(m.get());
      for (int i = 0; i < scene->GetCarCount() && multiview->GetSlaveCount() > 0; i++) {
        const RBody* b = scene->GetCar(i)->GetBody();
        std::fprintf(report, "sent %d %d %.6g %.6g %.6g\n", m->GetTime()->GetSimTime(),
                     scene->GetCar(i)->networkId, b->position.x, b->position.y, b->position.z);
      }
    }
    RAutoJoin* aj = m->GetAutoJoin();
    if (aj && aj->HasServer()) aj->HandleServer(true);
    if (tvAutoJoinRaceFrame(aj, &autoJoinRetry) == TV_LINK_BREAK) {
      exitCode = 2;
      break;
    }
    if (!paused && pauseAt >= 0 && elapsed >= pauseAt) {
      paused = true;
      std::fprintf(report, "pause %d\n", m->GetTime()->GetSimTime());
      QSleep(200);
    }
    if (!broken && breakAt >= 0 && elapsed >= breakAt) {
      broken = true;
      std::fprintf(report, "break %d\n", elapsed);
      if (multiview && multiview->HasServer()) multiview->SendBreak();
      if (aj && aj->HasServer()) aj->SendBreak();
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
  m.reset();
  ReportConsole(report);
  Finish(report, exitCode);
  tvSetMultiviewHook(nullptr);
  multiview.reset();
  return exitCode;
}
