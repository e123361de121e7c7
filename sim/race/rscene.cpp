/*
 * Keeps the list of cars in a race and drives them through each simulation step, each frame and
 * each timeline crossing. Work that belongs to a single car or to the surrounding race goes
 * through a host object, so the scene itself holds the order of the calls, the focus car, the
 * ghost and the lap tables. Those tables are indexed by a car's index and filled by
 * CrossTimelineOf; the timing getters only read them. Cars handed over through AddCar and
 * SetGhostCar are deleted here. Times are simulation milliseconds.
 */
#include "sim/race/rscene.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"
#include "physics/pnewtonworld.h"
#include "sim/present/rdirectorcamera.h"
#include "sim/present/rdirectorhost.h"
#include "sim/race/dcameraheli.h"
#include "sim/race/rghost.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmultiviewglue.h"
#include "sim/race/rprofile.h"
#include "sim/race/rsceneaudio.h"
#include "sim/race/rscenehost.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "sim/track/renvironment.h"
#include "sim/track/rtrack.h"
#include "sim/track/rtrackcam.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "world/rgizmo.h"
#include "world/worldscene.h"
#include "zq/camera/ddirectorgoodshot.h"
#include "zq/camera/drail.h"

namespace {
// Best-lap values at or above this are not real laps.
constexpr int kNoLap = 9999999;

float CarSpeed(const RCar* car) {
  const RBody* body = car ? car->GetBody() : nullptr;
  return body ? body->velocity.Length() : 0.0f;
}

float CarFuelLitres(const RCar* car) {
  if (!car) return 0;
  const RFuelModel& f = car->GetFuel();
  return f.rof > 0 ? f.fuel * 1000.0f / f.rof : 0.0f;
}
}  // namespace

// The host must be settled first, because ReadSettings, the environment and Reset all call it.
// Without one from the caller the scene makes its own and keeps it in ownHost, the only host it
// deletes. The physics world and the clock stay with the caller.
RScene::RScene(PNewtonWorld* physicsWorld, RTime* clock, RSceneHost* services)
    : world(physicsWorld), time(clock), host(services), ownHost(nullptr) {
  if (!host) host = ownHost = new RSceneHost();
  ReadSettings();
  environment = std::make_unique<REnvironment>(host->GetMainIni(), nullptr);
  CreateCameras();
  Reset();
}

// The cars go before ownHost because RemoveAllCars still calls host->ForgetCar for each of them.
RScene::~RScene() {
  editorUtilities.reset();
  RemoveAllCars();
  delete ownHost;
}

// The utilities need a world scene, so asking for them without one drops them just as switching
// them off does. Asking twice keeps the existing object.
void RScene::SetEditorUtilities(bool on) {
  if (!on || !worldScene)
    editorUtilities.reset();
  else if (!editorUtilities)
    editorUtilities = std::make_unique<REditorUtilities>(worldScene);
}

// Null switches back to the scene's own host, made on first need and then kept until the
// destructor. Settings and environment come from the host's ini, so both are rebuilt after the
// change.
void RScene::SetHost(RSceneHost* services) {
  if (!services) {
    if (!ownHost) ownHost = new RSceneHost();
    services = ownHost;
  }
  host = services;
  ReadSettings();
  environment = std::make_unique<REnvironment>(host->GetMainIni(),
                                               worldScene ? &worldScene->GetAtmosphere() : nullptr);
}

// Works without an ini: the two intervals then fall back to 100 ms and the other settings to off
// or zero.
void RScene::ReadSettings() {
  const QInfo* ini = host->GetMainIni();
  fxInterval = ini ? ini->GetInt("fx.interval", 100) : 100;
  replayInterval = ini ? ini->GetInt("replay.interval", 100) : 100;
  // Cleared before the test so that a reread can also turn the option off.
  flags &= ~FOCUS_FRONT_CAR;
  if (ini && ini->GetInt("camera.focus_front_car", 0)) flags |= FOCUS_FRONT_CAR;
  reportCarTrackCollision = ini && ini->GetInt("collision.report_car_track_collision", 0) != 0;
  rolloff = ini ? ini->GetFloat("audio.rolloff_factor", 0.0f) : 0.0f;
  heliHeight = ini ? ini->GetFloat("helicopter.height", 0) : 0.0f;
  heliFov = ini ? ini->GetFloat("helicopter.fov", 0) : 0.0f;
}

void RScene::Reset() {
  RemoveAllCars();
  ResetTiming();
  cameraIndex = 0;
  focusCar = nullptr;
  SetCamMode(4);
  // Cleared a second time so that the reset ends without a focus car, whatever SetCamMode did.
  focusCar = nullptr;
  if (host->HasNetwork()) host->ResetNetwork();
}

// Logs the order of the steps into the attached list. With no list attached it does nothing, so
// the calls can stay in the step code.
void RScene::Trace(const char* what) const {
  if (trace) trace->emplace_back(what);
}

void RScene::Trace(const char* what, int i) const {
  if (!trace) return;
  char text[64];
  std::snprintf(text, sizeof(text), "%s %d", what, i);
  trace->emplace_back(text);
}

// Formats into a fixed buffer, so anything beyond 511 characters is cut off before the host sees
// it.
void RScene::Print(const char* fmt, ...) const {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof(text), fmt, args);
  va_end(args);
  host->Print(text);
}

int RScene::GetSimTime() const {
  return time ? time->GetSimTime() : 0;
}

// Cars.

void RScene::RemoveAllCars() {
  for (int i = 0; i < carCount; i++) {
    ForgetCameraCar(cars[i]);
    // The host lets go of what it keeps for the car (its scene graphics).
    host->ForgetCar(cars[i]);
    delete cars[i];
    cars[i] = nullptr;
  }
  carCount = 0;
  paceCar = nullptr;
  if (ghostCar) {
    host->ForgetCar(ghostCar);
    delete ghostCar;
    ghostCar = nullptr;
  }
  ghostPlayback.reset();
  ghostRecord.reset();
  focusCar = nullptr;
}

void RScene::Focus(RCar* car) {
  SetCamera(0);
  SetFocusCar(car);
}

// On true the scene owns the car and will delete it; on false (null, scene full or car already
// present) the caller still does.
bool RScene::AddCar(RCar* car) {
  if (!car) return false;
  if (carCount >= kMaxCars) {
    tvWarning("Too many cars in scene");
    return false;
  }
  for (int i = 0; i < carCount; i++)
    if (cars[i] == car) return false;
  host->CarAdded(car);
  if (!host->HasBodyModel(car)) qwarn("RScene:AddCar(); new car doesn't have body model");
  // Counts the cars that are not network cars before the new one joins, so 0 means that this is
  // the first local one.
  int local = 0;
  for (int i = 0; i < carCount; i++)
    if (!(cars[i]->GetFlags() & RCar::NETWORK_CAR)) local++;
  cars[carCount] = car;
  car->SetIndex(carCount);
  ApplySceneState(car);

  const QInfo* ini = host->GetMainIni();
  const unsigned f = car->GetFlags();
  // Decides whether the view moves to the new car. The first car gets it whatever its kind, and
  // later a car that is neither AI nor network driven takes it over. An AI car gets it only as the
  // first local car or when ai.focus is set, a network car only when camera.focus_network_car is
  // set.
  if (carCount == 0) {
    SetCamera(ini ? ini->GetInt("camera.initial_car_camera", 0) : 0);
    SetFocusCar(car);
    if (ini && ini->GetInt("multiplayer.audience", 0))
      SetCamMode(ini->GetInt("multiplayer.audience_camera_mode", 1));
  } else if (!(f & (RCar::AI_DRIVEN | RCar::NETWORK_CAR))) {
    Focus(car);
  } else if (f & RCar::AI_DRIVEN) {
    if (local == 0 || (ini && ini->GetInt("ai.focus", 0))) Focus(car);
  } else if (ini && ini->GetInt("camera.focus_network_car", 0)) {
    Focus(car);
  }
  carCount++;
  return true;
}

// Deletes the car, so the caller's pointer is dead after a true result. An unknown car is left
// alone and gives false.
bool RScene::RemoveCar(RCar* car) {
  Print("Remove car\n");
  (void)host->GetGridSlot(car);
  const int slot = GetCarIndex(car);
  if (slot < 0) {
    qwarn("RScene:RemoveCar(%p); car not found\n", static_cast<void*>(car));
    return false;
  }
  // The screens of a multiview set-up drop the car too.
  if (RManager* m = RManager::GetInstance(); m && m->GetScene() == this) tvMultiviewSendRemoveCar(m, car);
  // Closes the gap so that the list stays dense and each car's index keeps matching its slot.
  // Removing slot 1 of 4 moves cars 2 and 3 to slots 1 and 2.
  for (int i = slot; i < carCount - 1; i++) {
    cars[i] = cars[i + 1];
    cars[i]->SetIndex(cars[i]->GetIndex() - 1);
  }
  cars[carCount - 1] = nullptr;
  carCount--;
  // Focus, pace car, host and camera are all cleared of the car while it still exists; the delete
  // has to come after them.
  if (focusCar == car) SetFocusCar(carCount > 0 ? cars[0] : nullptr);
  if (paceCar == car) paceCar = nullptr;
  host->FreeGridSlot(car);
  host->ForgetCar(car);
  ForgetCameraCar(car);
  delete car;
  UpdateFastestCar();
  host->ClearExpectedCars();

  // With the server enabled, a game that has no network car left is broken off. The check follows
  // every successful removal, also that of a local car.
  const QInfo* server = host->GetServerIni();
  if (server && server->GetBool("global.enable", false)) {
    bool network = false;
    for (int i = 0; i < carCount; i++)
      if (cars[i]->GetFlags() & RCar::NETWORK_CAR) network = true;
    if (!network) {
      Print("All network cars gone. Breaking game.\n");
      qlog("All network cars removed; breaking game.");
      host->BreakGame();
    }
  }
  return true;
}

int RScene::GetCarIndex(const RCar* car) const {
  for (int i = 0; i < carCount; i++)
    if (cars[i] == car) return i;
  return -1;
}

RCar* RScene::FindCarByClientID(int id) const {
  for (int i = 0; i < carCount; i++)
    if (cars[i]->clientId == id) return cars[i];
  return nullptr;
}

RCar* RScene::FindCarByID(int id) const {
  for (int i = 0; i < carCount; i++)
    if (cars[i]->networkId == id) return cars[i];
  return nullptr;
}

RCar* RScene::GetFirstLocalCar() const {
  for (int i = 0; i < carCount; i++)
    if (!(cars[i]->GetFlags() & RCar::NETWORK_CAR)) return cars[i];
  return nullptr;
}

// Puts the cars back on the grid, refuelled and with their race flags cleared, and starts the
// timing afresh. A car without a grid slot uses its index instead, and racing class 1 sends every
// car to slot 0.
void RScene::ResetCars() {
  const bool oneSlot = host->GetRacingClass() == 1;
  for (int i = 0; i < carCount; i++) {
    RCar* car = cars[i];
    int slot = host->GetGridSlot(car);
    Print("Car %d: pos %d\n", i, slot);
    if (slot < 0) slot = car->GetIndex();
    if (oneSlot) slot = 0;
    host->PlaceOnGrid(car, slot);
    car->Refuel();
    host->ClearRaceFlags(car);
    if (car->GetFlags() & RCar::PACE_CAR) car->SetFlag(RCar::PACE_CAR_ACTIVE, true);
  }
  host->ResetMovableBodies();
  ResetTiming();
}

void RScene::SafetyBad() {
  Print("RScene:Safety bad.\n");
  for (int i = 0; i < carCount; i++)
    host->AddRaceFlag(cars[i], 2);
}

void RScene::SaveResults() {
  host->SaveResults();
}

void RScene::SetView() {
  Print("RScene:SetView() is obsolete");
}

namespace {
// The scene's part of the state file: "RSCN", version, car count, then per car its position,
// orientation (row-major), velocity and angular velocity as little-endian floats.
constexpr char kStateMagic[4] = {'R', 'S', 'C', 'N'};
constexpr int kStateVersion = 1;
constexpr int kStateFloats = 3 + 9 + 3 + 3;
}  // namespace

// Each car takes 18 floats, 72 bytes, after a 12-byte header, so two cars make 156 bytes. A failed
// write returns false at once and leaves what was already written in the file.
bool RScene::SaveState(QFile* file) const {
  if (!file || !file->IsOpen()) return false;
  if (file->Write(kStateMagic, 4) != 4 || file->WriteInt(kStateVersion) != 4 ||
      file->WriteInt(carCount) != 4)
    return false;
  for (int i = 0; i < carCount; i++) {
    const RBody* b = cars[i]->GetBody();
    const float v[kStateFloats] = {
        b->position.x,        b->position.y,        b->position.z,        b->R.m[0],
        b->R.m[1],            b->R.m[2],            b->R.m[3],            b->R.m[4],
        b->R.m[5],            b->R.m[6],            b->R.m[7],            b->R.m[8],
        b->velocity.x,        b->velocity.y,        b->velocity.z,        b->angularVelocity.x,
        b->angularVelocity.y, b->angularVelocity.z};
    for (float f : v)
      if (file->WriteFloat(f) != 4) return false;
  }
  return true;
}

// Cars are matched by slot alone, so the scene must hold the same cars in the same order as when
// the state was saved. Only the count is checked.
bool RScene::LoadState(QFile* file) const {
  if (!file || !file->IsOpen()) return false;
  char magic[4];
  int32_t version = 0, count = 0;
  if (file->Read(magic, 4) != 4 || std::memcmp(magic, kStateMagic, 4) != 0 ||
      file->ReadInt(&version) != 4 || version != kStateVersion || file->ReadInt(&count) != 4) {
    qwarn("RScene:LoadState(); no scene state in the file");
    return false;
  }
  if (count != carCount) {
    qwarn("RScene:LoadState(); the file holds %d cars, the scene %d", count, carCount);
    return false;
  }
  // Everything is read before any car changes, so a short file leaves the scene as it was.
  static thread_local float values[kMaxCars][kStateFloats];
  for (int i = 0; i < count; i++)
    for (float& f : values[i])
      if (file->ReadFloat(&f) != 4) {
        qwarn("RScene:LoadState(); state file too short");
        return false;
      }
  for (int i = 0; i < count; i++) {
    const float* v = values[i];
    RCar* car = cars[i];
    car->SetPosition(DVector3(v[0], v[1], v[2]));
    DMatrix3 m;
    for (int j = 0; j < 9; j++)
      m.m[j] = v[3 + j];
    car->SetOrientation(m);
    car->SetVelocity(DVector3(v[12], v[13], v[14]));
    car->SetAngularVelocity(DVector3(v[15], v[16], v[17]));
  }
  return true;
}

// Focus.

void RScene::SetFocusCar(RCar* car) {
  focusCar = car;
  if (track)
    for (int i = 0; i < track->GetTrackCamCount(); i++)
      track->GetTrackCam(i)->SetCar(car);
}

// Steps through the list with wrap-around; no focus counts as car 0. Adding carCount keeps the
// remainder from going negative: with 3 cars, one back from car 0 is (0 - 1 + 3) % 3 = 2. Gives
// null when there are no cars or the focus car is not in the list.
RCar* RScene::CarFromFocus(int by) const {
  const int i = carCount > 0 ? (focusCar ? GetCarIndex(focusCar) : 0) : -1;
  if (i < 0) {
    qdbg("FocusNextCar; no next car found\n");
    return nullptr;
  }
  return cars[(i + by + carCount) % carCount];
}

void RScene::FocusNextCar() {
  if (RCar* car = CarFromFocus(1)) SetFocusCar(car);
}

// Unlike FocusNextCar, this also selects camera 0.
void RScene::FocusPrevCar() {
  RCar* car = CarFromFocus(-1);
  if (!car) return;
  SetCamera(0);
  SetFocusCar(car);
}

// The lowest running position wins and a tie keeps the car earlier in the list. If all cars are
// hidden the focus stays where it is.
void RScene::FocusLeader() {
  RCar* best = nullptr;
  int bestPos = 0;
  for (int i = 0; i < carCount; i++) {
    if (cars[i]->GetFlags() & RCar::HIDDEN) continue;
    const int pos = host->GetRunningPosition(cars[i]);
    if (!best || pos < bestPos) {
      best = cars[i];
      bestPos = pos;
    }
  }
  if (best) SetFocusCar(best);
}

bool RScene::IsCameraOnCar(const RCar* car) const {
  return cameraMode == 0 && car && car == focusCar;
}

// Per step.

void RScene::FindCarsAround(RCar* car) {
  RCar* ahead = nullptr;
  RCar* behind = nullptr;
  float dAhead = 0, dBehind = 0;
  for (int i = 0; i < carCount; i++) {
    RCar* other = cars[i];
    if (other == car || (other->GetFlags() & RCar::HIDDEN)) continue;
    const float d = host->GetDistance(car, other);
    if (d > 0 && d < 100 && (!ahead || d < dAhead)) {
      ahead = other;
      dAhead = d;
    }
    if (d < 0 && d > -100 && (!behind || d > dBehind)) {
      behind = other;
      dBehind = d;
    }
  }
  if (car && car->GetBody())
    car->GetBody()->SetDraftNeighbours(ahead ? ahead->GetBody() : nullptr,
                                       behind ? behind->GetBody() : nullptr);
}

// Advances the scene by one 1 ms step. Each phase runs for all cars before the next begins, so no
// car's phase depends on another car having finished a later one.
void RScene::StepCars(int stepFlags) {
  steps++;
  // The short form moves the cars alone, without network, neighbours, ghost, contacts or pace
  // notes.
  if (stepFlags & STEP_CARS_ONLY) {
    for (int i = 0; i < carCount; i++) {
      host->StepCar(cars[i]);
      Trace("step", i);
    }
    for (int i = 0; i < carCount; i++) {
      host->PostStepCar(cars[i]);
      Trace("post", i);
    }
    return;
  }
  host->SendSharedVariables();
  Trace("network");
  // All neighbours are found before any car moves, so the gaps are measured between positions of
  // the same moment.
  for (int i = 0; i < carCount; i++) {
    FindCarsAround(cars[i]);
    Trace("around", i);
  }
  for (int i = 0; i < carCount; i++) {
    host->StepCar(cars[i]);
    Trace("step", i);
  }
  if (ghostCar) {
    StepGhost();
    Trace("ghost");
  }
  if (world) {
    // The kit resolves car-track, car-car and car-object contacts in one world step; its
    // time goes to the car-track slot.
    RProfileScope collisions(host->GetProfile(), RProfile::SLOT_CAR_TRACK);
    world->Update(0.001f);
    Trace("world");
    if (reportCarTrackCollision && world->GetContactCount() > 0) {
      collisionReports++;
      Print("[%d] Car-trk collision (%d contacts)", collisionReports, world->GetContactCount());
    }
  }
  // Comes after the world step so that the post step works on bodies whose contacts have been
  // resolved.
  for (int i = 0; i < carCount; i++) {
    host->PostStepCar(cars[i]);
    Trace("post", i);
  }
  if (focusCar) {
    host->UpdatePaceNotes(focusCar->GetLapDistance());
    Trace("paceNotes");
  }
}

void RScene::UpdateEffectsAndAI() {
  const int now = GetSimTime();
  if (now >= nextFxTime) {
    // Adds the interval to the due time, not to the present, so a late call does not shift the
    // rhythm: due at 100 but run at 130, the next is still due at 200. After a long gap each call
    // makes up one interval.
    nextFxTime += fxInterval;
    for (int i = 0; i < carCount; i++)
      host->RunWheelEffects(cars[i]);
    Trace("fx");
  }
  if (time && time->AITickDue()) {
    RProfileScope ai(host->GetProfile(), RProfile::SLOT_AI);
    aiTicks++;
    // Every car: a robot can learn the line of a car that a person drives.
    for (int i = 0; i < carCount; i++)
      host->UpdateRobot(cars[i]);
    Trace("ai");
  }
  // Runs on every call, not just on AI ticks, and only for cars that an AI drives.
  for (int i = 0; i < carCount; i++)
    if (cars[i]->GetFlags() & RCar::AI_DRIVEN) host->StepRobotLateral(cars[i]);
}

// A due call fills the open frame with all cars, closes it and opens the next one with the time at
// which that is due. Like the effects, a late frame does not move the later ones.
void RScene::RecordReplayFrame() {
  const int now = GetSimTime();
  if (now < nextReplayTime) return;
  nextReplayTime += replayInterval;
  for (int i = 0; i < carCount; i++)
    host->AddReplayCar(cars[i]);
  host->CloseReplayFrame();
  host->OpenReplayFrame(nextReplayTime);
  Trace("replay");
}

// Takes ownership of the car and deletes the ghost before it; null just removes the ghost with its
// recordings. The ghost stays outside the car list, so loops over cars do not reach it.
void RScene::SetGhostCar(RCar* car) {
  if (ghostCar) {
    host->ForgetCar(ghostCar);
    delete ghostCar;
  }
  ghostCar = car;
  if (!car) {
    ghostPlayback.reset();
    ghostRecord.reset();
    return;
  }
  host->CarAdded(car);
  ghostPlayback = std::make_unique<RGhost>();
  ghostRecord = std::make_unique<RGhost>();
  // Hidden until StepGhost has something to show.
  car->Hide();
}

// Plays back and records by the lap clock of the car whose index the ghost shares. A network ghost
// is only shown or hidden here; any other is also moved to the interpolated key.
void RScene::StepGhost() {
  if (!ghostCar) return;
  const int t = GetCurLapTimeOf(ghostCar->GetIndex());
  if (ghostCar->GetFlags() & RCar::NETWORK_CAR) {
    if (ghostPlayback && ghostPlayback->GetLapTime() > 0)
      ghostCar->Show();
    else
      ghostCar->Hide();
  } else if (ghostPlayback && t > 0 && ghostPlayback->GetCount() > 0) {
    ghostCar->Show();
    RGhost::ApplyKey(ghostPlayback->Interpolate(t), ghostCar);
  } else {
    ghostCar->Hide();
  }
  // The recording follows the first local car, not the ghost, and stores a key only at the times
  // IsKeyTime accepts.
  if (ghostRecord && t >= 0 && ghostRecord->IsKeyTime(t)) {
    if (RCar* local = GetFirstLocalCar()) {
      RGhostKey key;
      RGhost::MakeKey(local, &key);
      ghostRecord->Record(t, key);
    }
  }
}

// Per frame.

void RScene::UpdateCars() {
  for (int i = 0; i < carCount; i++)
    host->UpdateCar(cars[i]);
  if (ghostCar && !(ghostCar->GetFlags() & RCar::HIDDEN)) host->UpdateCar(ghostCar);
}

void RScene::Update() {
  host->UpdateFrameServices();
  host->UpdateRace();
  host->PollConsole();
  // Applied every frame, so with this option on a focus chosen by hand lasts only until the next
  // update.
  if (flags & FOCUS_FRONT_CAR) FocusLeader();
  RSceneAudio* audio = host->GetAudio();
  if (!audio) return;
  float origin[3];
  host->GetCameraOrigin(origin);
  audio->Set3DSettings(cameraMode == 0 ? 0.0f : 1.0f, 1.0f, rolloff);
  audio->SetListener(DVector3(origin[0], origin[1], origin[2]), DVector3(0, 0, 0),
                     DVector3(0, 0, 1), DVector3(0, 1, 0));
  audio->Update();
}

// Lap timing.

void RScene::ResetTiming() {
  std::memset(lapTime, 0, sizeof(lapTime));
  std::memset(lapStart, 0, sizeof(lapStart));
  std::memset(split, 0, sizeof(split));
  std::memset(splitSpeed, 0, sizeof(splitSpeed));
  for (int b = 0; b < kMaxCars; b++) {
    bestLap[b] = 0;
    bestLapIndex[b] = 0;
    lapStartFuel[b] = 0;
    nextTimeline[b] = 0;
    lapIndex[b] = -1;
  }
  // Effects and replay become due now, so they do not try to catch up on time before the reset.
  nextFxTime = nextReplayTime = GetSimTime();
}

int RScene::CrossTimeline(RCar* car, int t) {
  if (!car) return 0;
  return CrossTimelineOf(car->GetIndex(), t, CarSpeed(car), CarFuelLitres(car), car);
}

// Records that car b has crossed its next expected line at time t, where -1 means now. Lines are
// taken in order, and the result is 1 when the last of the n lines was crossed, otherwise 0. The
// car may be null, in which case no lap record is offered.
int RScene::CrossTimelineOf(int b, int t, float speed, float fuelLitres, RCar* car) {
  int n = host->GetTimeLineCount();
  if (n <= 0 || !ValidCar(b)) return 0;
  if (n > kMaxTimeLines) n = kMaxTimeLines;
  if (t == -1) t = GetSimTime();
  const int finish = host->IsPointToPoint() ? n - 1 : 0;
  if (nextTimeline[b] < 0 || nextTimeline[b] >= n) nextTimeline[b] = 0;

  int completed = -1;
  if (nextTimeline[b] == finish) {
    if (lapIndex[b] == -1) {
      lapIndex[b] = 0;
      lapTime[b][0] = t;
    } else {
      const int lap = lapIndex[b];
      completed = lap;
      const int lapMs = t - lapTime[b][lap];
      // While a lap runs, lapTime holds its start time; here it becomes the duration. A lap begun
      // at 1000 and finished at 61000 changes from 1000 to 60000.
      lapTime[b][lap] = lapMs;
      if (car) host->OfferLapRecords(car, lapMs);
      if (bestLap[b] == 0 || lapMs < bestLap[b]) {
        bestLap[b] = lapMs;
        bestLapIndex[b] = lap;
      }
      UpdateFastestCar();
      // The last row of the tables is reused once 1000 laps are done.
      if (lapIndex[b] < kMaxLaps - 1) lapIndex[b]++;
      // The ghost follows the car it shadows; another car's lap is not its best lap.
      if (!ghostCar || ghostCar->GetIndex() == b) host->GhostCheck(lapMs);
    }
    host->OnLap(car, lapIndex[b]);
    lapStartFuel[b] = fuelLitres;
  }
  // Must follow the finish handling: on a circuit lapIndex already names the new lap, so its start
  // is stored without overwriting the time just completed.
  if (nextTimeline[b] == 0) {
    if (lapIndex[b] == -1) lapIndex[b] = 0;
    const int lap = lapIndex[b];
    lapStart[b][lap] = t;
    lapTime[b][lap] = t;
    for (int k = 0; k < kMaxTimeLines; k++) {
      split[b][lap][k] = 0;
      splitSpeed[b][lap][k] = 0;
    }
  }
  if (completed >= 0 && finish != 0) {
    // A point-to-point finish belongs to the lap it completed; the next lap has no start yet.
    split[b][completed][finish] = t - lapStart[b][completed];
    splitSpeed[b][completed][finish] = speed;
  } else {
    const int lap = lapIndex[b];
    split[b][lap][nextTimeline[b]] = t - lapTime[b][lap];
    splitSpeed[b][lap][nextTimeline[b]] = speed;
  }
  host->OnTimeline(car, nextTimeline[b], t);
  const int old = nextTimeline[b];
  nextTimeline[b] = (old + 1) % n;
  return (old + 1) / n;
}

int RScene::GetCurLapTime(const RCar* car) const {
  return car ? GetCurLapTimeOf(car->GetIndex()) : 0;
}
int RScene::GetCurLap(const RCar* car) const {
  return car ? GetCurLapOf(car->GetIndex()) : -1;
}
int RScene::GetLapStartTime(const RCar* car, int lap) const {
  return car ? GetLapStartTimeOf(car->GetIndex(), lap) : 0;
}
int RScene::GetLastSplitTime(const RCar* car) const {
  return car ? GetLastSplitTimeOf(car->GetIndex()) : 0;
}
int RScene::GetBestLapTime(const RCar* car) const {
  return car ? GetBestLapTimeOf(car->GetIndex()) : 0;
}
float RScene::GetLapStartFuel(const RCar* car) const {
  return GetLapStartFuelOf(car ? car->GetIndex() : -1);
}
int RScene::GetSplitGap(const RCar* car, const RCar* other) const {
  return car && other ? GetSplitGapOf(car->GetIndex(), other->GetIndex()) : 0;
}
int RScene::GetSplitGapReverse(const RCar* car, const RCar* other) const {
  return car && other ? GetSplitGapReverseOf(car->GetIndex(), other->GetIndex()) : 0;
}
int RScene::GetLapStartGap(const RCar* car, const RCar* other) const {
  return car && other ? GetLapStartGapOf(car->GetIndex(), other->GetIndex()) : -99999;
}

int RScene::GetCurLapTimeOf(int b) const {
  if (!ValidCar(b) || lapIndex[b] < 0) return 0;
  const int lap = lapIndex[b];
  // Between a point-to-point finish and the next start the clock stands still at the time of the
  // lap just done.
  if (host->IsPointToPoint() && nextTimeline[b] == 0) return lap > 0 ? lapTime[b][lap - 1] : 0;
  return GetSimTime() - lapStart[b][lap];
}

int RScene::GetCurLapOf(int b) const {
  return ValidCar(b) ? lapIndex[b] : -1;
}

int RScene::GetLapStartTimeOf(int b, int lap) const {
  return ValidCar(b) && lap >= 0 && lap < kMaxLaps ? lapStart[b][lap] : 0;
}

int RScene::GetLapTimeOf(int b, int lap) const {
  return ValidCar(b) && lap >= 0 && lap < kMaxLaps ? lapTime[b][lap] : 0;
}

int RScene::GetSplitOf(int b, int lap, int k) const {
  if (!ValidCar(b) || lap < 0 || lap >= kMaxLaps || k < 0 || k >= kMaxTimeLines) return 0;
  return split[b][lap][k];
}

float RScene::GetSplitSpeedOf(int b, int lap, int k) const {
  if (!ValidCar(b) || lap < 0 || lap >= kMaxLaps || k < 0 || k >= kMaxTimeLines) return 0;
  return splitSpeed[b][lap][k];
}

int RScene::GetNextTimeLineOf(int b) const {
  return ValidCar(b) ? nextTimeline[b] : 0;
}

int RScene::GetLastSplitTimeOf(int b) const {
  int n = host->GetTimeLineCount();
  if (n <= 0 || !ValidCar(b) || lapIndex[b] < 0) return 0;
  if (n > kMaxTimeLines) n = kMaxTimeLines;
  const int lap = lapIndex[b];
  if (nextTimeline[b] == 1) return lap > 0 ? lapTime[b][lap - 1] : 0;
  if (nextTimeline[b] == 0) {
    // After a point-to-point finish the last split is the finished lap's.
    if (host->IsPointToPoint()) return lap > 0 ? split[b][lap - 1][n - 1] : 0;
    return split[b][lap][n - 1];
  }
  return split[b][lap][nextTimeline[b] - 1];
}

int RScene::GetBestLapTimeOf(int b) const {
  return ValidCar(b) ? bestLap[b] : 0;
}

int RScene::GetBestLapIndexOf(int b) const {
  return ValidCar(b) ? bestLapIndex[b] : 0;
}

float RScene::GetLapStartFuelOf(int b) const {
  if (b < 0 || b >= carCount) {
    qwarn("RScene:GetLapStartFuel() car %d out of car range 0..%d", b, carCount - 1);
    return 0;
  }
  return lapStartFuel[b];
}

// The line crossed last, one before the next expected: with 3 lines, 0 leads to 2 and 2 to 1. The
// caller must have checked b.
int RScene::SplitTimeLineOf(int b) const {
  int n = host->GetTimeLineCount();
  if (n > kMaxTimeLines) n = kMaxTimeLines;
  if (n <= 0) return 0;
  return nextTimeline[b] == 0 ? n - 1 : nextTimeline[b] - 1;
}

// Compares the clock times at which both cars passed the line b crossed last, in b's lap. If b
// passed at 81000 and the other at 80200 the gap is 800, so positive means b came later. The other
// car must have passed that line too, as an open split is still 0.
int RScene::GetSplitGapOf(int b, int other) const {
  if (!ValidCar(b) || !ValidCar(other) || lapIndex[b] < 0) return 0;
  const int k = SplitTimeLineOf(b);
  const int lap = lapIndex[b];
  return (lapStart[b][lap] + split[b][lap][k]) - (lapStart[other][lap] + split[other][lap][k]);
}

// Measures at the line the other car crossed last, with positive meaning that the other came
// later. This suits a pair in which the other car trails.
int RScene::GetSplitGapReverseOf(int b, int other) const {
  if (!ValidCar(b) || !ValidCar(other) || lapIndex[other] < 0) return 0;
  const int k = SplitTimeLineOf(other);
  const int lap = lapIndex[other];
  return (lapStart[other][lap] + split[other][lap][k]) - (lapStart[b][lap] + split[b][lap][k]);
}

// For cars in the same lap lapTime still holds the start times, so starts at 61000 and 61500 give
// 500 when the other began later. Different laps give 0, and -99999 means that one of them has no
// lap yet.
int RScene::GetLapStartGapOf(int b, int other) const {
  if (!ValidCar(b) || !ValidCar(other) || lapIndex[b] < 0 || lapIndex[other] < 0) return -99999;
  if (lapIndex[b] != lapIndex[other]) return 0;
  const int lap = lapIndex[b];
  return lapTime[other][lap] - lapTime[b][lap];
}

int RScene::GetRunningRaceTime() const {
  return host->GetRaceState() == 3 ? GetSimTime() - host->GetRaceStartTime() : 0;
}

// Strictly smaller wins, so equal best laps keep the car with the lower index. Cars without a lap
// are skipped; if none has one, car 0 is reported.
void RScene::UpdateFastestCar() {
  int fastest = 0;
  int best = kNoLap;
  for (int b = 0; b < carCount && b < kMaxCars; b++) {
    if (bestLap[b] > 0 && bestLap[b] < best) {
      best = bestLap[b];
      fastest = b;
    }
  }
  host->SetFastestCar(fastest, bestLapIndex[fastest]);
}
