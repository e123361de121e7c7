/*
 * Answers the controller engine's questions by asking the manager afresh on each call, so the only
 * thing held between calls is the manager pointer. Small queries forward to the manager or to tv
 * helpers, and most fall back to zero, false or no action when the object behind them is absent.
 * The car snapshots look up the first local car and copy its state into a struct the caller
 * supplies, returning false when there is no car to read. Force feedback runs the other way: wheel
 * torques and surface noise are summed, filtered, shaped by steering position and pushed into the
 * engine.
 */
#include "sim/race/rmanagercontrolhost.h"

#include <cmath>

#include "sim/console/rconsole.h"
#include "sim/controls/rcontrolcar.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/race/rmanager.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/controls/rchairstate.h"
#include "sim/controls/rforcefeedback.h"
#include "sim/controls/rmotioncar.h"
#include "sim/race/rrace.h"
#include "sim/race/rprofile.h"
#include "sim/race/rscene.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgroundsurface.h"
#include "sim/vehicle/rwheel.h"

int RManagerControlHost::GetSimTimeMs() const {
  return manager->GetTime() ? manager->GetTime()->GetSimTime() : 0;
}

// The text goes through "%s", so a percent sign in it prints as it stands instead of being read as
// a format.
void RManagerControlHost::Print(const char* text) {
  if (manager->GetConsole()) manager->GetConsole()->Printf("%s", text);
}

QInfo* RManagerControlHost::GetMainIni() const {
  return manager->GetMainIni();
}

const char* RManagerControlHost::FindFile(const char* name, const char* folder) const {
  return tvFindFile(name, folder);
}

bool RManagerControlHost::IsMultiviewSlave() const {
  return manager->IsMultiviewSlave();
}

bool RManagerControlHost::IgnoreSafety() const {
  return (manager->GetDebugFlags2() & RManager::DBG2_IGNORE_SAFETY) != 0;
}

bool RManagerControlHost::IsKeyDown(int code) const {
  return tvHookIsKeyDown(code);
}

bool RManagerControlHost::IsConsoleTakingKeys() const {
  return manager->GetConsole() && (manager->GetConsole()->GetFlags() & RConsole::INPUT) != 0;
}

int RManagerControlHost::GetScreenWidth() const {
  return manager->GetWidth();
}

int RManagerControlHost::GetScreenHeight() const {
  return manager->GetHeight();
}

// Each entry needs a matching LeaveProfile, in nested order, because leaving pops the latest slot
// whatever slot it is given.
void RManagerControlHost::EnterProfile(int slot) {
  if (manager->GetProfile()) manager->GetProfile()->Push(slot);
}

void RManagerControlHost::LeaveProfile(int slot) {
  (void)slot;  // the profile returns to the slot it came from
  if (manager->GetProfile()) manager->GetProfile()->Pop();
}

QComm* RManagerControlHost::GetComm() const {
  return manager->GetMessageChannel();
}

// On false the struct is untouched, so callers must test the result before reading it.
bool RManagerControlHost::GetLocalCar(RControlCar* out) const {
  const RCar* car = manager->GetScene() ? manager->GetScene()->GetFirstLocalCar() : nullptr;
  if (!car) return false;
  out->computerDriven = (car->GetFlags() & RCar::AI_DRIVEN) != 0;
  out->rpmWarning = car->GetEngine() ? car->GetEngine()->GetNormalizedRPMWarning() : 0.0f;
  out->speed = car->GetSpeed();
  return true;
}

// Vectors here stay in world axes, unlike GetMotionCar, which turns them into the car's frame. A
// false return leaves the struct unwritten.
bool RManagerControlHost::GetChairCar(RChairState* out) const {
  RScene* scene = manager->GetScene();
  const RCar* car = scene ? scene->GetFirstLocalCar() : nullptr;
  const RBody* body = car ? car->GetBody() : nullptr;
  if (!body) return false;
  out->timeMs = scene->GetSimTime();
  const DVector3& a = car->GetAcceleration();
  const DVector3& pa = car->GetPrevAcceleration();
  const float acc[3] = {a.x, a.y, a.z}, prev[3] = {pa.x, pa.y, pa.z};
  const float pos[3] = {body->position.x, body->position.y, body->position.z};
  const float vel[3] = {body->velocity.x, body->velocity.y, body->velocity.z};
  for (int i = 0; i < 3; i++) {
    out->acceleration[i] = acc[i];
    out->prevAcceleration[i] = prev[i];
    out->position[i] = pos[i];
    out->velocity[i] = vel[i];
  }
  for (int i = 0; i < 9; i++) out->orientation[i] = body->orientation.m[i];
  // This is the length of the velocity, so it is never negative, even in reverse.
  out->speed = body->velocity.Length();
  out->aligningTorqueSum = 0;
  // The per-wheel array is filled for four wheels at most, but the torque sum takes in every wheel
  // touching the ground. With six wheels, wheelCount is 4, four speeds are stored and up to six
  // torques are added.
  out->wheelCount = car->GetWheelCount() < 4 ? car->GetWheelCount() : 4;
  for (int i = 0; i < car->GetWheelCount(); i++) {
    const RWheel* w = car->GetWheel(i);
    if (w->IsInContact()) out->aligningTorqueSum += w->aligningTorque;
    if (i < 4) out->wheelSpeed[i] = w->GetRotationalVelocity();
  }
  out->suspensionCount = 0;
  // Stops at the first missing suspension, so the count covers an unbroken run from index 0: with
  // 0 and 1 present and 2 missing it ends at 2, whatever index 3 holds.
  for (int i = 0; i < 4 && car->GetSuspension(i); i++) {
    const RSuspension* s = car->GetSuspension(i);
    // Positive when the spring is shorter than at rest: rest 0.30 and length 0.25 give 0.05.
    out->springTravel[i] = s->restLength - s->length;
    out->suspensionCount = i + 1;
  }
  // Without an engine these two fields keep whatever the caller put in them.
  if (const REngine* e = car->GetEngine()) {
    out->engineRadS = e->GetRotationalVelocity();
    out->engineTorque = e->GetTorque();
  }
  out->gear = car->GetGearBox() ? car->GetGearBox()->GetGear() : 0;
  out->steerAngle = car->GetWheelCount() > 0 ? car->GetWheel(0)->steerAngle : 0;
  out->odometer = car->GetOdometer();
  const RCarControls& c = car->GetControls();
  out->throttle = c.throttle;
  out->brakes = c.brakes;
  out->handbrake = c.handbrake;
  out->indicatorLeft = c.indicatorLeft != 0;
  out->indicatorRight = c.indicatorRight != 0;
  out->lights = car->GetLights();
  out->pitch = car->GetPitch();
  out->roll = car->GetRoll();
  out->gravity = car->GetGravity();
  out->bestLapMs = scene->GetBestLapTime(car);
  if (const RTrack* track = manager->GetTrack()) out->trackPreview = track->GetPreview();
  return true;
}

bool RManagerControlHost::GetMotionCar(RMotionCar* out) const {
  RScene* scene = manager->GetScene();
  const RCar* car = scene ? scene->GetFirstLocalCar() : nullptr;
  const RBody* body = car ? car->GetBody() : nullptr;
  if (!body) return false;
  // The body's frame: the world vectors turned back by its orientation.
  auto toCar = [body](const DVector3& w, float* out3) {
    // Multiplying by the transpose undoes the rotation, which holds only while R is a pure
    // rotation. Each output is the dot product of the world vector with one column of R, that is,
    // with one car axis.
    const float* m = body->R.m;
    out3[0] = m[0] * w.x + m[3] * w.y + m[6] * w.z;
    out3[1] = m[1] * w.x + m[4] * w.y + m[7] * w.z;
    out3[2] = m[2] * w.x + m[5] * w.y + m[8] * w.z;
  };
  // A copy, so that adding gravity leaves the car's own acceleration alone. The addition must come
  // before the turn, since it is along world y.
  DVector3 a = car->GetAcceleration();
  a.y += car->GetGravity();  // what the driver feels includes the body's gravity term
  toCar(a, out->acceleration);
  toCar(body->angularAcceleration, out->measuredRotAcc);
  toCar(car->GetRotAcceleration(), out->storedRotAcc);
  toCar(body->angularVelocity, out->angularVelocity);
  out->pitch = car->GetPitch();
  out->roll = car->GetRoll();
  out->gear = car->GetGearBox() ? car->GetGearBox()->GetGear() : 0;
  out->rpm = car->GetEngine() ? car->GetEngine()->GetRPM() : 0;
  out->clutch = car->GetControls().clutch;
  out->raceFlags = car->GetRaceFlags();
  out->raceRunning = manager->GetRace() && manager->GetRace()->IsRunning();
  return true;
}

void RManagerControlHost::SetSafetyPicture(bool on) {
  // Null removes the override.
  tvSetLoadingImageOverride(on ? "data/images/loading_safety.jpg" : nullptr);
}

float RManagerControlHost::GetForceFeedbackTotal() const {
  RControllerEngine* engine = manager->GetControllerEngine();
  return engine && engine->GetForceFeedback() ? engine->GetForceFeedback()->GetTotal() : 0.0f;
}

// The ignore flag wins over the engine's state, and its 0 is the same answer as having no engine.
int32_t RManagerControlHost::GetEngineSafety() const {
  if (IgnoreSafety()) return 0;
  RControllerEngine* engine = manager->GetControllerEngine();
  return engine ? engine->GetSafety() : 0;
}

// The wheel's forces for the first local car: the aligning moments of the wheels on the ground,
// smoothed at low speed and squeezed round the centre, with the kerb rumble and road noise of
// the surfaces under them.
void RManagerControlHost::UpdateForceFeedback() {
  RScene* scene = manager->GetScene();
  RControllerEngine* engine = manager->GetControllerEngine();
  RCar* car = scene ? scene->GetFirstLocalCar() : nullptr;
  if (!car || !engine) return;
  const float speed = car->GetBody()->velocity.Length();
  float total = 0, kerb = 0, road = 0;
  for (int i = 0; i < car->GetWheelCount(); i++) {
    const RWheel* w = car->GetWheel(i);
    if (w->IsInContact()) total += w->aligningTorque;
    // A wheel off every surface adds nothing: tracks name no default surface.
    const RGroundSurface* surface = w->GetSurface().surface;
    if (!surface) continue;
    // Type 5 surfaces feed the kerb sum, scaled by wheel load; others add their noise to the road
    // sum regardless of load.
    if (surface->type == 5)
      kerb += surface->steerNoise * w->load;
    else
      road += surface->steerNoise;
  }
  // Fades road noise to nothing at standstill: at speed 0.25 a quarter remains. The kerb sum is
  // not faded.
  if (speed < 1) road *= speed;
  RFilter& filter = car->GetFFFilter();
  // The threshold is already squared, so it is compared with speed squared. At higher speed the
  // raw total is written into the filter, which keeps its state current, so smoothing resumes from
  // the latest torque when the car slows.
  if (manager->GetFFDampingThreshold2() > speed * speed)
    filter.Update(total);
  else
    filter.value = total;
  float torque = filter.value * car->GetFFFactor();
  if (speed > manager->GetCenterVelocityThreshold()) {
    // u is the steering offset from centre times the squeeze factor; from 1 upwards the torque
    // passes unchanged.
    const float u =
        manager->GetCenterSqueeze() *
        std::fabs(engine->GetControlValue(RControllerEngine::CONTROL_STEER_RIGHT) -
                  engine->GetControlValue(RControllerEngine::CONTROL_STEER_LEFT));
    if (u < 1) {
      // Squaring u weakens torque near the centre, and the minimum factor sets a floor. With
      // torque 8 and u 0.5 the result is 2; a minimum factor of 0.4 raises it to 3.2, while 0.1
      // leaves it at 2.
      const float a = torque;
      torque = a * u * u;
      if (std::fabs(a) * manager->GetCenterMinFactor() > std::fabs(torque))
        torque = a * manager->GetCenterMinFactor();
    }
  }
  engine->SetForceFeedback(torque, kerb, speed, road);
}
