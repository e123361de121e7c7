// The manager's recordings: the replays' host, the replay frames of the scene's step, and
// the ghost lap (its car, its files and the best-lap choice).
#include <cstdio>
#include <memory>
#include <string_view>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "sim/console/rconsole.h"
#include "sim/race/rghost.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmanagerreplayhost.h"
#include "sim/race/rmanagerscenehost.h"
#include "sim/race/rreplay.h"
#include "sim/race/rscene.h"
#include "sim/race/rtime.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rcar.h"
#include "world/worldskidmarknode.h"

const QInfo* RManagerReplayHost::GetMainIni() const {
  return manager->GetMainIni();
}
RScene* RManagerReplayHost::GetScene() const {
  return manager->GetScene();
}
int RManagerReplayHost::GetSimTime() const {
  return manager->GetTime() ? manager->GetTime()->GetSimTime() : 0;
}
const char* RManagerReplayHost::GetTrackName() const {
  return manager->GetTrack() ? manager->GetTrack()->GetFolderName().cstr() : nullptr;
}
RCar* RManagerReplayHost::CreateCar(const char* folder) {
  if (!RCar::IsSafeFolderName(folder) || !manager->GetCarHost()) return nullptr;
  auto car = std::make_unique<RCar>(folder, 0u, manager->GetCarHost());
  if (!car->Load()) return nullptr;
  return car.release();
}
void RManagerReplayHost::SetRaceTrack(const char* name) {
  manager->SetReplayTrack(name);
}

void RManagerReplayHost::StartSkidStrip(int strip) {
  if (WorldSkidmarkNode* skids = manager->GetSkidNode()) skids->TakeStrip(strip);
}
void RManagerReplayHost::AddSkidPoint(int strip, const DVector3& pos, float intensity,
                                      float width) {
  // A number outside the node's strips is refused there (no new strip is taken for it).
  WorldSkidmarkNode* skids = manager->GetSkidNode();
  if (skids && strip >= 0) skids->AddPoint(strip, pos, intensity, width);
}
void RManagerReplayHost::EndSkidStrip(int strip) {
  if (WorldSkidmarkNode* skids = manager->GetSkidNode()) skids->EndStrip(strip);
}

// The scene's replay frames go into the live recording.

void RManagerSceneHost::AddReplayCar(RCar* car) {
  RReplay* r = manager->GetReplay();
  if (!r || !car) return;
  r->SelectCar(car->GetIndex());
  r->RecordCarState(car);
}
void RManagerSceneHost::CloseReplayFrame() {
  if (RReplay* r = manager->GetReplay()) r->EndFrame();
}
void RManagerSceneHost::OpenReplayFrame(int timeMs) {
  if (RReplay* r = manager->GetReplay()) r->BeginFrame(timeMs);
}
void RManagerSceneHost::GhostCheck(int lapTimeMs) {
  manager->CheckGhostLap(lapTimeMs);
}

// Ghost laps.

void RManager::SetReplayTrack(const char* name) {
  replayTrack = name ? name : "";
}

void RManager::CheckGhostLap(int lapTime) {
  RGhost* record = scene ? scene->GetGhostRecord() : nullptr;
  RGhost* playback = scene ? scene->GetGhostPlayback() : nullptr;
  if (!record || !playback) return;
  qdbg("Ghost laptime: %d, current car lapTime %d\n", playback->GetLapTime(), lapTime);
  if (playback->GetLapTime() && lapTime >= playback->GetLapTime()) return;
  qdbg("Ghost: best lap sofar; use as ghost lap\n");
  record->SetLapTime(lapTime);
  playback->CopyFrom(*record);
  record->Clear();
}

bool RManager::GhostFileName(const char* name, char* out, int size) const {
  if (!track || !IsValidID(name)) return false;
  std::snprintf(out, static_cast<size_t>(size), "data/tracks/%s/ghosts/%s.ghost",
                track->GetFolderName().cstr(), name);
  return true;
}

void RManager::MakeGhostCar(const RCar* shadowed) {
  if (!(flags & GHOST) || !scene || !shadowed || scene->GetGhostCar() || !carHost) return;
  if (shadowed->GetFlags() & (RCar::AI_DRIVEN | RCar::NETWORK_CAR)) return;
  char folder[256];
  std::snprintf(folder, sizeof folder, "%s_ghost", shadowed->GetFolderName());
  auto ghost = RCar::IsSafeFolderName(folder)
                   ? std::make_unique<RCar>(folder, static_cast<unsigned>(RCar::GHOST), carHost.get())
                   : nullptr;
  if (!ghost || !ghost->Load()) {
    qlog("Can't load ghost car '%s'", folder);
    return;
  }
  // It carries the index of the car it shadows, which joins the scene next.
  ghost->SetIndex(shadowed->GetIndex());
  scene->SetGhostCar(ghost.release());
  char name[256], path[512];
  if (mainIni) mainIni->GetString("ghost.load", name, "");
  else name[0] = 0;
  if (name[0] && GhostFileName(name, path, sizeof path))
    scene->GetGhostPlayback()->Load(path);
}

bool RManager::RunGhostCommand(const char* verb, const char* name) {
  const bool save = std::string_view(verb) == "save";
  RGhost* playback = scene ? scene->GetGhostPlayback() : nullptr;
  if (!name || !*name) {
    if (console) console->Printf("** Need filename.\n");
    return false;
  }
  if (!playback) {
    if (console) console->Printf("No ghost playback.\n");
    return false;
  }
  char path[512];
  if (!GhostFileName(name, path, sizeof path)) return false;
  if (!save) return playback->Load(path);
  char folder[512];
  std::snprintf(folder, sizeof folder, "data/tracks/%s/ghosts", track->GetFolderName().cstr());
  if (!QIsDir(folder)) QMakeDir(folder);
  if (!playback->Save(path)) return false;
  if (console) console->Printf("Ghost file saved in track's ghosts directory.\n");
  return true;
}
