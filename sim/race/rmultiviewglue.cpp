/*
 * Mirrors a master's race on slave screens, and starts or stops slaves over the multiview and
 * auto-join links. On the master, tvMultiviewSendState answers requests and packs the clock,
 * camera, cars, ghost and effects into one state. On a slave, tvMultiviewSlaveFrame keeps the link
 * up and drains the queue through tvHandleMultiviewMessage, which steps the simulation to the
 * master's time and then overwrites camera and cars. The progress of a slave lives in one
 * SlaveState for the whole program, so tvMultiviewResetSlave has to clear it before a race whose
 * clock starts again. The menu passes wait for the start message, and the StartSlaves functions
 * send settings before that start.
 */
#include "sim/race/rmultiviewglue.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>
#include <memory>

#include "naxo/app/qapp.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "naxo/net/qnmessage.h"
#include "physics/plightning.h"
#include "sim/console/rconsole.h"
#include "sim/console/rscript.h"
#include "sim/console/rscriptmanager.h"
#include "sim/net/rautojoin.h"
#include "sim/net/rmultiview.h"
#include "sim/race/rghost.h"
#include "sim/race/rmanager.h"
#include "sim/race/rrace.h"
#include "sim/race/rreplay.h"
#include "sim/race/rscene.h"
#include "sim/race/rsimthread.h"
#include "sim/race/tv.h"
#include "sim/race/rtime.h"
#include "sim/track/renvironment.h"
#include "sim/track/rsun.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rwheel.h"
#include "world/worldforegroundnode.h"
#include "world/worldscene.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/dcameramanager.h"
#include "zq/camera/ddirector.h"
#include "zq/camera/dframeport.h"
#include "zq/math/zqmath.h"

namespace {

constexpr int kMaxStepsPerState = 50;
constexpr int kMaxScriptLine = 1024;

// What a slave remembers between states: the last master time seen, the last time of day given to
// the sun, and a count of applied states. The -1 differs from any ordinary time of day, so the
// first one received gets through.
struct SlaveState {
  int lastTime = 0;
  int lastTimeOfDay = -1;
  int applied = 0;
  // Takes the master's view while the scene has no cars; made on first use and kept.
  std::unique_ptr<DCamera> spare;
};
SlaveState& Slave() {
  static SlaveState s;
  return s;
}

void Print(RManager* m, const char* text) {
  // The text goes through "%s", so a percent sign in it is printed as it stands.
  if (m && m->GetConsole()) m->GetConsole()->Printf("%s", text);
}

// The camera on the screen: the first frameport's director's, else the scene's main camera.
DCamera* ScreenCamera(RManager* m) {
  WorldScene* world = m->GetWorldScene();
  if (!world) return nullptr;
  if (DCameraManager* cams = world->GetCameraManager(); cams && cams->GetFrameportCount() > 0)
    if (DDirector* d = cams->GetFrameport(0)->GetDirector(); d && d->GetCurrentCamera())
      return d->GetCurrentCamera();
  return world->GetCamera();
}

void Copy3(const DVector3& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

// The packing half of ApplyCar; both must agree on the order of the quaternion and on the flag
// bits. Bit 1 means braking, 2 hidden and 4 lights: a visible car braking with its lights on gives
// 1 + 4 = 5. How hard it brakes is not sent. Without a body the position, rotation and velocity
// keep their initial values.
void FillCar(const RCar* car, RMultiviewCar* out) {
  out->id = car->networkId;
  const RBody* body = car->GetBody();
  if (body) {
    Copy3(body->position, out->pos);
    const DQuat q = RReplay::BodyQuat(body);
    out->rot[0] = q.w;
    out->rot[1] = q.x;
    out->rot[2] = q.y;
    out->rot[3] = q.z;
    Copy3(body->velocity, out->vel);
  }
  // The per-wheel arrays have a fixed size, so further wheels are not sent.
  out->wheels = std::min(car->GetWheelCount(), RMultiviewCar::kMaxWheels);
  for (int i = 0; i < out->wheels; i++) {
    const RWheel* w = car->GetWheel(i);
    out->spin[i] = w->rotAngle;
    out->heading[i] = w->heading;
    out->rotVel[i] = w->GetRotationalVelocity();
    out->suspension[i] = w->centre.y;
  }
  out->flags = 0;
  if (car->GetBrakes() > 0) out->flags |= 1;
  if (car->GetFlags() & RCar::HIDDEN) out->flags |= 2;
  if (car->GetLights()) out->flags |= 4;
}

// Called back by HandleServer when a slave asks for cars; ctx is the RManager. Equal counts are
// taken to mean that nothing is missing. Otherwise the whole list goes out to that client, and its
// NewCar skips the cars it already has.
void AnswerCarsRequest(void* ctx, int clientId, int slaveCars) {
  auto* m = static_cast<RManager*>(ctx);
  RScene* scene = m->GetScene();
  if (!scene) return;
  if (slaveCars == scene->GetCarCount()) {
    Print(m, "  already enough cars; ignore car req\n");
    return;
  }
  for (int i = 0; i < scene->GetCarCount(); i++)
    tvMultiviewSendNewCar(m, scene->GetCar(i), clientId);
  if (scene->GetGhostCar()) tvMultiviewSendNewCar(m, scene->GetGhostCar(), clientId);
}

// Callback for the state decoder; here ctx is the RScene, not the RManager. The -1 marks an id
// that this scene doesn't have.
int WheelsOf(void* ctx, int id) {
  auto* scene = static_cast<RScene*>(ctx);
  const RCar* car = scene->FindCarByID(id);
  return car ? car->GetWheelCount() : -1;
}

void ApplyCar(RCar* car, const RMultiviewCar& c) {
  car->SetPosition(DVector3(c.pos[0], c.pos[1], c.pos[2]));
  car->SetRotation(DQuat(c.rot[0], c.rot[1], c.rot[2], c.rot[3]));
  car->SetVelocity(DVector3(c.vel[0], c.vel[1], c.vel[2]));
  // Both counts limit the loop, since the car loaded here may have fewer wheels than the message
  // carries.
  for (int i = 0; i < c.wheels && i < car->GetWheelCount(); i++) {
    RWheel* w = car->GetWheel(i);
    w->rotAngle = c.spin[i];
    w->SetSteering(c.heading[i]);
    w->SetRotationalVelocity(c.rotVel[i]);
    w->SetCentreHeight(c.suspension[i]);
  }
  // The message says only whether the master's car brakes, so half pressure stands for any amount.
  car->SetBrakeInput((c.flags & 1) ? 0.5f : 0.0f);
  if (c.flags & 2)
    car->Hide();
  else
    car->Show();
  car->SetLights((c.flags & 4) != 0);
}

// The view of this slave's screen: the stereo eye, the turn by its place beside the master's
// screen and its projection window.
void ApplyCamera(RManager* m, const RMultiview* mv, const RMultiviewState& s, DCamera* cam) {
  float eye[3] = {s.from[0], s.from[1], s.from[2]};
  float target[3] = {s.to[0], s.to[1], s.to[2]};
  float up[3] = {s.up[0], s.up[1], s.up[2]};
  // With flag 0x10 the stereo offset blinks by simulated time, applied for the first 511 ms of
  // each 1024. At time 1500 the remainder is 476 and the eye is shifted; at 1600 it is 576 and the
  // eye stays at the master's position.
  const bool stereoOff = (mv->GetFlags() & 0x10) && (s.time % 1024) >= 511;
  if (!stereoOff) tvStereoOffset(eye, target, up, mv->eyeOffset, mv->focusDistance);
  cam->from = DVector3(eye[0], eye[1], eye[2]);
  cam->target = DVector3(target[0], target[1], target[2]);
  cam->up = DVector3(up[0], up[1], up[2]);
  cam->fov = s.fov;
  cam->method = s.method;
  cam->yaw = s.angles[0];
  cam->pitch = s.angles[1];
  cam->roll = s.angles[2];
  // The view is the master's; the renderer does not move it.
  cam->flags |= DCamera::FLAG_NO_UPDATE;
  const float aspect = m->GetRenderAspect();
  if (s.method == DCamera::METHOD_LOOKAT) {
    // The turn grows with the screen's place in the row. With fov 40, offsetX 1, aspect 1.5 and
    // angleFactor 1 it is -60 degrees; offsetX 0 gives no turn. Only the target swings, around the
    // up axis through the eye, so neighbouring screens keep a common viewpoint.
    const double degrees = -(s.fov * mv->offsetX * aspect * mv->angleFactor);
    if (degrees != 0) {
      DVector3 turned;
      zqRotateAroundAxis(cam->target, degrees * 3.14159265358979 / 180.0, cam->from,
                         cam->from + cam->up, turned);
      cam->target = turned;
    }
    cam->windowLeft = mv->projectLeft;
    cam->windowRight = mv->projectRight;
    cam->aspect = aspect * mv->aspectFactor;
  } else if (s.method == DCamera::METHOD_PIVOT_SHEAR) {
    // This method takes the turn as an extra yaw instead of a moved target: fov 45 and offsetX 1
    // give 45 * 800 / 600 = 60.
    cam->extraYaw = s.fov * static_cast<float>(mv->offsetX) * 800.0f / 600.0f;
  }
}

// A state message; false when it was not applied (old, damaged or naming a car we lack).
bool ApplyState(RManager* m, RMultiview* mv, QNMessage* message) {
  RScene* scene = m->GetScene();
  RTime* time = m->GetTime();
  if (!scene || !time || !m->GetTrack()) return false;
  SlaveState& slave = Slave();
  // The time decides before anything else is read.
  const int t = message->GetInt();
  if (message->IsBad()) return false;
  // A time that is not newer is dropped but still remembered, which lets a slave follow a master
  // whose clock went back. After 90000, a state at 10 is dropped and the next one at 20 is
  // applied.
  if (t <= slave.lastTime) {
    slave.lastTime = t;
    return false;
  }
  // Back to the start and past the type byte, so that the decoder reads the time itself.
  message->Rewind(true);
  message->GetChar();
  RMultiviewState s;
  const RMultiviewDecode result = RMultiviewDecodeState(message, WheelsOf, scene, &s);
  if (result == RMultiviewDecode::kBad) {
    qwarn("Multiview: a damaged state message was dropped");
    return false;
  }
  // The simulation follows the master's clock in 1 ms steps, at most 50 per message.
  const int steps = std::min(t - slave.lastTime, kMaxStepsPerState);
  if (RSimThread* sim = m->GetSimThread())
    for (int i = 0; i < steps; i++) sim->Step();
  // Whatever the capped steps did not cover is added in one jump. From 1000 to 1200, 50 steps of 1
  // ms leave the clock at 1050, and 150 is added here.
  if (time->GetSimTime() != t) time->AddSimTime(t - time->GetSimTime());
  slave.lastTime = t;
  slave.applied++;

  DCamera* cam = nullptr;
  if (scene->GetCamMode() == 4) {
    if (scene->GetCarCount() > 0) {
      scene->SetInitialCamMode();
      cam = ScreenCamera(m);
    } else {
      if (!slave.spare) slave.spare = std::make_unique<DCamera>();
      cam = slave.spare.get();
    }
  } else {
    cam = ScreenCamera(m);
  }
  if (cam) ApplyCamera(m, mv, s, cam);
  // The sun is touched only when the value changes, not on every state.
  if ((mv->GetFlags() & 2) && s.timeOfDay != slave.lastTimeOfDay) {
    if (RTrackVRML* track = m->GetTrack(); track && track->GetSun())
      track->GetSun()->SetTimeOfDay(s.timeOfDay, true);
    slave.lastTimeOfDay = s.timeOfDay;
  }
  // Cars known here are moved even when the message also names an unknown one.
  for (const RMultiviewCar& c : s.cars)
    if (RCar* car = scene->FindCarByID(c.id)) ApplyCar(car, c);
  // Clock, camera and known cars are already up to date at this point; false only keeps this state
  // from being painted while the missing cars are requested.
  if (result == RMultiviewDecode::kUnknownCar) {
    Print(m, "MV update for non-existing car; requesting all cars\n");
    qdbg("MV update for non-existing car; requesting all cars\n");
    mv->SendCarsRequest(scene->GetCarCount());
    return false;
  }
  if (s.cars.size() > 0 && s.focus < static_cast<int>(s.cars.size()))
    if (RCar* focus = scene->GetCar(s.focus)) scene->SetFocusCar(focus);
  if (s.hasGhost && scene->GetGhostCar()) {
    RGhostKey key;
    key.flags = s.ghost.flags;
    key.pos = DVector3(s.ghost.pos[0], s.ghost.pos[1], s.ghost.pos[2]);
    key.rot = DQuat(s.ghost.rot[0], s.ghost.rot[1], s.ghost.rot[2], s.ghost.rot[3]);
    for (int i = 0; i < 4; i++) key.susp[i] = s.ghost.wheel[i];
    RGhost::ApplyKey(key, scene->GetGhostCar());
  }
  if (REnvironment* env = scene->GetEnvironment(); env && env->GetLightning())
    env->GetLightning()->SetFlashOverride(s.flash);
  if (WorldForegroundNode* fade = m->GetForegroundNode()) fade->SetFade(s.fade);
  if ((mv->GetFlags() & 1) && scene->GetCamMode() != 1) scene->SetCamMode(1);
  // A view from exactly the origin counts as no camera, so the state is applied but not offered
  // for painting.
  return !(s.from[0] == 0 && s.from[1] == 0 && s.from[2] == 0);
}

// The fields must be read in this order, after the type byte that the caller took. The error check
// follows the last read, so a message cut short anywhere changes nothing.
void NewCar(RManager* m, RMultiview* mv, QNMessage* message) {
  char name[256], driver[256];
  // Through unsigned char a grid position above 127 stays positive where char is signed: 200 does
  // not turn into -56.
  const int grid = static_cast<unsigned char>(message->GetChar());
  const bool ghost = message->GetBool();
  message->GetString(name, sizeof name);
  const int id = message->GetInt();
  message->GetString(driver, sizeof driver);
  if (message->IsBad()) return;
  if (m->GetConsole()) {
    m->GetConsole()->Printf("New car '%s' at gridpos %d\n", name, grid);
    m->GetConsole()->Printf("  driver %s\n", driver);
  }
  RScene* scene = m->GetScene();
  RRace* race = m->GetRace();
  if (!scene || !race || !m->GetTrack()) return;
  // The name comes over the network and selects a folder to load from, so anything but a plain
  // folder name is refused.
  if (!RCar::IsSafeFolderName(name)) {
    qwarn("Multiview: car name '%.40s' is not a plain folder name; not loaded", name);
    return;
  }
  if (ghost) {
    if (scene->GetGhostCar()) {
      Print(m, "Ghostcar was already present.\n");
      return;
    }
    // The unique_ptr frees the car if loading fails; release hands it over once it has loaded.
    auto car = std::make_unique<RCar>(name, static_cast<unsigned>(RCar::GHOST), m->GetCarHost());
    if (!car->Load()) {
      // A car this screen lacks is left out; the race on the other screens goes on.
      qwarn("Multiview: Can't load car %s", name);
      return;
    }
    car->SetNetworkCar(true);
    scene->SetGhostCar(car.release());
    return;
  }
  if (grid >= m->GetTrack()->GetGridPosCount()) {
    qwarn("Multiview: grid position %d of car '%s' is not on this track", grid, name);
    return;
  }
  // Repeats are normal, because the answer to a cars request lists cars that may already be here.
  // A taken grid place or a known id is enough to skip one.
  if (race->GetCarAtGridPosition(grid) || scene->FindCarByID(id)) {
    Print(m, "Car was already present.\n");
    return;
  }
  race->SetGridPosition(grid, RRace::GRID_RESERVED, id);
  RCar* car = m->EnterCar(name, -1, id, grid, driver, "", "", true);
  if (!car) {
    qwarn("Multiview: Can't load car %s", name);
    return;
  }
  const int expected = m->GetMainIni() ? m->GetMainIni()->GetInt("race.expected_cars", 0) : 0;
  // Tested after each car that was entered, so the ready message can go out as soon as the count
  // satisfies the check.
  if (mv->AllClientsReady(scene->GetCarCount(), expected)) mv->SendReady();
}

// The master's commands that need no race: QUIT, a script line and the race settings. Only
// the master can be heard: the slave's one connection is to it.
bool TakeCommand(int type, QNMessage* message, QInfo* ini) {
  if (type == kMvQuit) {
    qlog("Multiview: the master ends this program");
    if (QApp* app = QCurrentApp()) app->Exit(0);
    return true;
  }
  if (type == kMvScript) {
    char line[kMaxScriptLine + 1];
    message->GetString(line, sizeof line);
    // The master's lines run as lines from the network: nothing that writes files.
    if (!message->IsBad()) RScript(line, RSCRIPT_REMOTE);
    return true;
  }
  if (type == kMvRaceSettings) {
    RMultiviewSetRaceSettings(message, ini, "data/cars", "data/tracks");
    return true;
  }
  return false;
}

// The car is found by its id; the name serves the console line only.
void RemoveCar(RManager* m, QNMessage* message) {
  const int id = message->GetInt();
  char name[256];
  message->GetString(name, sizeof name);
  if (message->IsBad()) return;
  if (m->GetConsole()) m->GetConsole()->Printf("Remove car '%s' (objectID %d)\n", name, id);
  RScene* scene = m->GetScene();
  RCar* car = scene ? scene->FindCarByID(id) : nullptr;
  if (!car) {
    Print(m, "Car was already removed or not present.\n");
    return;
  }
  // The grid place is looked up through the car, so it has to be cleared before the scene removes
  // that car.
  if (RRace* race = m->GetRace()) {
    const int grid = race->GetGridPosition(car);
    if (grid >= 0) race->ClearGridPosition(grid);
  }
  scene->RemoveCar(car);
}

}  // namespace

void tvMultiviewSendNewCar(RManager* m, RCar* car, int clientId) {
  RMultiview* mv = m ? m->GetMultiview() : nullptr;
  if (!mv || !mv->HasServer() || !car || mv->GetSlaveCount() == 0) return;
  RScene* scene = m->GetScene();
  const bool ghost = scene && scene->GetGhostCar() == car;
  const int grid = m->GetRace() ? m->GetRace()->GetGridPosition(car) : 0;
  // A car without a grid place, such as a ghost, is sent with 0; the receiver handles ghosts
  // before it looks at the grid.
  mv->SendNewCar(grid < 0 ? 0 : grid, ghost, car->GetFolderName(), car->networkId,
                 car->GetDriverName(), clientId);
}

void tvMultiviewSendRemoveCar(RManager* m, RCar* car) {
  RMultiview* mv = m ? m->GetMultiview() : nullptr;
  if (!mv || !mv->HasServer() || !car || mv->GetSlaveCount() == 0) return;
  mv->SendRemoveCar(car->networkId, car->GetFolderName());
}

void tvMultiviewSendState(RManager* m) {
  RMultiview* mv = m ? m->GetMultiview() : nullptr;
  if (!mv || !mv->HasServer()) return;
  // Slave messages are handled before the test for zero slaves, so this part runs even when there
  // is nobody to send to.
  if (QNMessage* other = mv->HandleServer(m->GetMainIni(), m->GetRace() != nullptr,
                                          AnswerCarsRequest, m))
    qdbg("Multiview: message type %d from a slave ignored\n",
         other->GetLength() > 4 ? other->GetPayload()[4] : -1);
  if (mv->GetSlaveCount() == 0) return;
  RRace* race = m->GetRace();
  if (race && race->GetState() >= 1 && race->GetState() <= 6) mv->SendSharedVariables(m->GetScripts());
  RScene* scene = m->GetScene();
  if (!scene || !m->GetTime()) return;
  RMultiviewState s;
  s.time = m->GetTime()->GetSimTime();
  // Supplies default view values when the scene offers no camera, so the state still goes out.
  static DCamera fallback;
  DCamera* cam = ScreenCamera(m);
  if (cam)
    cam->Update();
  else
    cam = &fallback;
  Copy3(cam->from, s.from);
  Copy3(cam->target, s.to);
  Copy3(cam->up, s.up);
  s.fov = cam->fov;
  s.method = cam->method;
  s.angles[0] = cam->yaw;
  s.angles[1] = cam->pitch;
  s.angles[2] = cam->roll;
  if (RTrackVRML* track = m->GetTrack(); track && track->GetSun())
    s.timeOfDay = track->GetSun()->GetTimeOfDay();
  s.cars.resize(static_cast<size_t>(scene->GetCarCount()));
  for (int i = 0; i < scene->GetCarCount(); i++) {
    FillCar(scene->GetCar(i), &s.cars[static_cast<size_t>(i)]);
    // The focus travels as an index into the car list and not as a network id.
    if (scene->GetCar(i) == scene->GetFocusCar()) s.focus = i;
  }
  if (const RCar* ghost = scene->GetGhostCar()) {
    s.hasGhost = true;
    RGhostKey key;
    RGhost::MakeKey(ghost, &key);
    s.ghost.lapTime = scene->GetGhostPlayback() ? scene->GetGhostPlayback()->GetLapTime() : 0;
    s.ghost.flags = key.flags;
    Copy3(key.pos, s.ghost.pos);
    s.ghost.rot[0] = key.rot.w;
    s.ghost.rot[1] = key.rot.x;
    s.ghost.rot[2] = key.rot.y;
    s.ghost.rot[3] = key.rot.z;
    for (int i = 0; i < 4; i++) s.ghost.wheel[i] = key.susp[i];
  }
  if (REnvironment* env = scene->GetEnvironment(); env && env->GetLightning())
    s.flash = env->GetLightning()->GetFlashIntensity();
  if (const WorldForegroundNode* fade = m->GetForegroundNode()) s.fade = fade->GetLevel();
  mv->SendState(s);
}

// Needed between races: with lastTime left at 90000, the first state of a new race would be
// dropped. The count of applied states runs on.
void tvMultiviewResetSlave() {
  Slave().lastTime = 0;
  Slave().lastTimeOfDay = -1;
}

int tvMultiviewLastStateTime() {
  return Slave().lastTime;
}

int tvMultiviewStatesApplied() {
  return Slave().applied;
}

// Leaves the read position just behind the type byte, so the fields can be read next; an empty
// message matches no type.
bool tvMultiviewMessageIs(QNMessage* message, int type) {
  if (!message) return false;
  message->Rewind(true);
  return message->GetRemaining() >= 1 && static_cast<unsigned char>(message->GetChar()) == type;
}

// Empties the queue and returns the last state fit for painting, or null. A type without a case
// here, such as a break, is returned at once; it takes precedence over a state applied earlier in
// the call, and messages behind it wait for the next call.
QNMessage* tvHandleMultiviewMessage(RManager* m) {
  RMultiview* mv = m ? m->GetMultiview() : nullptr;
  if (!mv || !mv->HasClient()) return nullptr;
  QNMessage* shown = nullptr;
  while (QNMessage* message = mv->Receive()) {
    message->Rewind(true);
    if (message->GetRemaining() < 1) continue;
    const int type = static_cast<unsigned char>(message->GetChar());
    switch (type) {
      case kMvQuit:
        // The race is told to end as well as the program, so its loop can leave too.
        m->SetExitRace(1);
        TakeCommand(type, message, m->GetMainIni());
        return nullptr;
      case kMvScript:
      case kMvRaceSettings:
        TakeCommand(type, message, m->GetMainIni());
        break;
      case kMvState:
        if (ApplyState(m, mv, message)) shown = message;
        break;
      case kMvNewCar:
        NewCar(m, mv, message);
        break;
      case kMvRemoveCar:
        RemoveCar(m, message);
        break;
      case kMvSharedVariables:
        if (RScriptManager* scripts = m->GetScripts()) scripts->UnpackSharedVariables(message, false);
        break;
      default:
        return message;
    }
  }
  return shown;
}

// True when at least ms have passed since the last true answer, or while last is still negative.
// With last 5000 and ms 1000, 5999 gives false; 6000 gives true and becomes the new start. The
// steady clock is unaffected by changes to the system time.
bool tvLinkRetry::Due(int ms) {
  const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
  if (last >= 0 && now - last < ms) return false;
  last = now;
  return true;
}

int tvMultiviewMenuPass(RMultiview* mv, QInfo* ini, tvLinkRetry* retry) {
  if (!mv || !mv->HasClient() || !ini) return TV_LINK_NONE;
  if (!mv->IsClientConnected()) {
    if (retry->Due(ini->GetInt("multiview.connect_retry", 1000))) {
      qlog("Retry to connect to master.");
      // Connect gets a freshly opened main ini, which is freed at the end of this block; the
      // caller's ini is left alone.
      std::unique_ptr<QInfo> file(tvOpenMainIni());
      mv->Connect(file.get());
    }
  }
  while (QNMessage* message = mv->Receive()) {
    message->Rewind(true);
    if (message->GetRemaining() < 1) continue;
    const int type = static_cast<unsigned char>(message->GetChar());
    // Returns straight away, so messages queued behind the start are left for the race loop.
    if (type == kMvStart) return TV_LINK_RACE;
    if (TakeCommand(type, message, ini) && type == kMvQuit) return TV_LINK_NONE;
  }
  return TV_LINK_NONE;
}

int tvMultiviewSlaveFrame(RManager* m, tvLinkRetry* retry) {
  RMultiview* mv = m ? m->GetMultiview() : nullptr;
  if (!mv || !mv->HasClient()) return TV_LINK_NONE;
  if (!mv->IsClientConnected()) {
    const int wait = m->GetMainIni() ? m->GetMainIni()->GetInt("multiview.connect_retry", 1000) : 1000;
    // A fresh link now and then; rebuilding it every frame would never let it connect.
    if (retry->Due(wait)) {
      Print(m, "Multiview: try to find master\n");
      std::unique_ptr<QInfo> file(tvOpenMainIni());
      mv->Destroy();
      mv->Create(file.get());
      mv->Connect(file.get());
    }
  }
  QNMessage* message = tvHandleMultiviewMessage(m);
  if (!message) return TV_LINK_NONE;
  // The handler has already read from this message, so the type must be read again from the
  // beginning.
  message->Rewind(true);
  const int type = message->GetRemaining() > 0 ? static_cast<unsigned char>(message->GetChar()) : -1;
  if (type == kMvBreak) {
    // The ready marks belong to the race that was just broken off; the next one has to collect its
    // own.
    mv->ClearReadyClients();
    return TV_LINK_BREAK;
  }
  return type == kMvState ? TV_LINK_PAINT : TV_LINK_NONE;
}

void tvMultiviewStartSlaves(RMultiview* mv, const QInfo* ini) {
  if (!mv) return;
  mv->ClearReadyClients();
  if (!mv->HasServer() || mv->GetSlaveCount() == 0) return;
  // Settings go first and a pause follows, because a slave leaves its menu pass on the start
  // message and should have taken the settings by then.
  mv->SendRaceSettings(ini);
  QSleep(500);
  mv->SendStart();
}

int tvAutoJoinMenuPass(RAutoJoin* aj, const QInfo* ini, tvLinkRetry* retry, int* setRaces) {
  if (!aj || !aj->IsSlave()) return TV_LINK_NONE;
  if (!aj->IsClientConnected()) {
    if (retry->Due(1000)) aj->Connect();
  }
  char text[32];
  while (aj->HandleInput(text, sizeof text)) {
    // Counted only if the caller passed a counter. The loop goes on, so several can be taken in
    // one pass before a START ends it.
    if (std::strcmp(text, "SET_RACE") == 0 && setRaces) (*setRaces)++;
    if (std::strcmp(text, "START") == 0) {
      const int delay = ini ? ini->GetInt("autojoin.delay", 0) : 0;
      if (delay > 0) QSleep(delay);
      return TV_LINK_RACE;
    }
  }
  return TV_LINK_NONE;
}

int tvAutoJoinRaceFrame(RAutoJoin* aj, tvLinkRetry* retry) {
  if (!aj || !aj->IsSlave()) return TV_LINK_NONE;
  if (!aj->IsClientConnected() && retry->Due(1000)) aj->Connect();
  char text[32];
  // Other texts are read and dropped during a race; BREAK returns at once and leaves the rest
  // queued.
  while (aj->HandleInput(text, sizeof text))
    if (std::strcmp(text, "BREAK") == 0) return TV_LINK_BREAK;
  return TV_LINK_NONE;
}

void tvAutoJoinStartSlaves(RAutoJoin* aj) {
  // For the master side only: a slave, a missing server or an empty client list ends it before any
  // message or pause.
  if (!aj || aj->IsSlave() || !aj->HasServer() || aj->GetClientCount() == 0) return;
  aj->SendRaceSettings();
  QSleep(500);
  aj->SendStart();
}

void tvAutoJoinPrepareJoin(QInfo* ini) {
  if (!ini) return;
  char server[256];
  // The address is read and then written back, so a missing key ends up in the file as
  // "localhost". If writing fails, the values in memory stay changed and a warning is given.
  ini->GetHost("multiplayer.server", server, "localhost");
  ini->SetInt("multiplayer.allow_remote", 0);
  ini->SetString("multiplayer.server", server);
  if (!ini->Write()) qwarn("Auto-join: can't write the main ini");
}
