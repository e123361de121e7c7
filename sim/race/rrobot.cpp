#include "sim/race/rrobot.h"

#include <algorithm>
#include <cmath>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "sim/console/rconsole.h"
#include "sim/race/rmanager.h"
#include "sim/race/rrace.h"
#include "sim/race/rscene.h"
#include "sim/race/rtime.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rdriveline.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rwheel.h"

namespace {

// The target line lies at least this far ahead of the car's own line (m), and at least this
// many seconds of its speed (s).
constexpr float kMinTargetDistance = 15.0f;
constexpr float kTargetTime = 1.0f;
// Slower than this (m/s) a car is no danger to one put back on the road beside it.
constexpr float kStandingSpeed = 2.0f;
// The wheels turn this share of the angle to the target point; the whole angle asks more grip
// than the tyres have at speed, and the car swings from side to side until it spins.
constexpr float kSteerShare = 0.7f;
// A car whose body is this much higher (m) than another's, within this reach of it seen from
// above (m), lies on it: its wheels may touch that car and seem to stand on the ground.
constexpr float kOnTopHeight = 0.6f;
constexpr float kOnTopReach = 2.0f;
// A car that overlaps the one it is reaching, side by side and too close across to pass,
// drops back at this share of that car's speed (the plain share is 0.95).
constexpr float kDropBackShare = 0.85f;
// A racing car that has not got this far on (m) for this long (ms) is stuck (in a knot of
// cars at a bend, say) and is recovered like a stranded one.
constexpr float kProgressDistance = 1.0f;
constexpr int kStuckMs = 5000;
// A car is put back on the road only where no other car stands within this distance (m); the
// place moves on along the track by as much until it is clear.
constexpr float kClearRadius = 8.0f;
// A car that has finished drives on along its line at this share of the line's speed, then
// pulls over to the pit side of the road and stops there, each car home a few metres further
// on than the one before: stopped at the line, or all at one place, the first cars home would
// wall the road off for those still racing.
constexpr float kCoolDownShare = 0.5f;
constexpr float kCoolDownDistance = 150.0f;  // m past the line where the first car home stops
constexpr float kStopSpacing = 6.0f;         // m between the stopping places
constexpr float kPullOverDistance = 80.0f;   // m from leaving the line to standing
constexpr float kBrakeDistance = 30.0f;      // m of slowing to a stop, the last of those

float Clamp(float v, float lo, float hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// Gains for a main ini that names none: the steering follows its target within a tenth of a
// second, the pedals push against the speed error (too fast gives brakes).
void LoadPID(RPID* pid, QInfo* ini, const char* prefix, float p, float d) {
  char key[128];
  snprintf(key, sizeof key, "%s.proportional", prefix);
  if (ini && ini->FindNode(key))
    pid->Load(ini, prefix);
  else
    pid->Set(p, 0, d);
}

}  // namespace

RRobot::RRobot(RCar* c, RManager* m) : car(c), manager(m) {
  QInfo* ini = manager ? manager->GetMainIni() : nullptr;
  if (ini) targetUCorrect = ini->GetFloat("ai.target_u_correct", 1.0f);
  LoadPID(&pidSteering, ini, "ai.pid_steering", 10.0f, 0.0f);
  LoadPID(&pidAccelerate, ini, "ai.pid_accelerate", -0.5f, 0.0f);
  ReloadLines();
}

void RRobot::ReloadLines() {
  RTrackVRML* track = manager ? manager->GetTrack() : nullptr;
  if (!track || !car) return;
  driveLines.FromSplines(track->GetSplines());
  driveLines.Load(track->GetFolder().cstr(), car, manager->GetMainIni());
  learnLines.CopyFrom(driveLines);
  targetLine = nextLine = currentLine = nullptr;
  targetIndex = -1;
}

void RRobot::SetLearning(bool on) {
  if (on) {
    state = STATE_LEARN;
    currentLine = nullptr;
    lineIndex = 0;
    lastPosKnown = false;
  } else {
    state = STATE_START;
  }
}

bool RRobot::SaveLines() {
  RTrackVRML* track = manager ? manager->GetTrack() : nullptr;
  // Only a learned lap is written: loading or driving never rewrites the file.
  if (!track || !car || !driveLines.IsLearned()) return false;
  if (!driveLines.Save(track->GetFolder().cstr(), car->GetCarId())) return false;
  driveLines.SetLearned(false);
  return true;
}

const char* RRobot::GetStateName(int s) {
  static const char* const kNames[] = {"start", "driving", "airborne", "recover", "learn"};
  if (s >= 0 && s <= STATE_LEARN) return kNames[s];
  static thread_local char buf[32];
  snprintf(buf, sizeof buf, "state%d", s);
  return buf;
}

const char* RRobot::GetSubstateName(int s) {
  if (s == SUBSTATE_CLEAR) return "clear";
  if (s == SUBSTATE_OBSTACLE) return "obstacle";
  static thread_local char buf[32];
  snprintf(buf, sizeof buf, "substate%d", s);
  return buf;
}

float RRobot::AIInterval() const {
  QInfo* ini = manager ? manager->GetMainIni() : nullptr;
  const int ms = ini ? ini->GetInt("ai.time_per_update", 10) : 10;
  return static_cast<float>(ms > 0 ? ms : 10) / 1000.0f;
}

bool RRobot::AnyWheelOnGround() const {
  for (int i = 0; i < car->GetWheelCount(); i++)
    if (car->GetWheel(i)->GetPenetration() < 0.99f) return true;
  return false;
}

float RRobot::MeanWheelU() const {
  if (car->GetWheelCount() < 2) return carU;
  float sum = 0;
  for (int i = 0; i < 2; i++) {
    const RGroundSurface* s = car->GetWheel(i)->GetSurface().surface;
    sum += (s && s->roadNode >= 0) ? s->roadLateral : carU;
  }
  return sum / 2;
}

float RRobot::BoundingRadius(const RCar* c) {
  const float l = c->GetWheelBase() + 1.0f, w = c->GetTrackWidth() + 0.4f;
  return 0.5f * std::sqrt(l * l + w * w);
}

bool RRobot::HasFinished() const {
  const RRace* race = manager->GetRace();
  const int s = race ? race->GetState() : 0;
  return (s == RRace::FINISH_FLAG || s == RRace::ALL_FINISHED || s == RRace::FADING_OUT) &&
         race->GetCarLaps(car) >= race->GetLaps();
}

float RRobot::DistanceToStop() const {
  const float past = car->GetRaceDistance() -
                     static_cast<float>(manager->GetRace()->GetLaps()) * car->GetTrackLength();
  const int place = finishPlace > 0 ? finishPlace : 0;
  return kCoolDownDistance + kStopSpacing * static_cast<float>(place) - past;
}

bool RRobot::IsPullingOver() const {
  return HasFinished() && DistanceToStop() < kPullOverDistance;
}

float RRobot::SideU() const {
  RTrackVRML* track = manager->GetTrack();
  return track && track->GetPitSide() ? 0.87f : 0.13f;
}

bool RRobot::KeepsToTheSide() const {
  return (car->GetRaceFlags() & (RCar::RACE_DISQUALIFIED | RCar::RACE_CAR_PROBLEM)) ||
         IsPullingOver();
}

void RRobot::Update() {
  if (!car || !manager || driveLines.GetCount() == 0) return;
  const RRace* race = manager->GetRace();
  if (!HasFinished())
    finishPlace = -1;
  else if (finishPlace < 0)
    finishPlace = std::max(0, race->GetFinishedCount() - 1);
  switch (state) {
    case STATE_START:
      if (race && race->GetState() == 3) {
        state = STATE_DRIVING;
        car->GetGearBox()->SetGear(2);
        return;
      }
      car->GetGearBox()->SetGear(0);
      steerTarget = 0;
      UpdateOutputs();
      break;
    case STATE_DRIVING:
      CheckAirborne();
      UpdateTarget();
      Steer();
      UpdateOutputs();
      break;
    case STATE_RECOVER:
      CheckRecovery();
      UpdateTarget();
      Steer();
      UpdateOutputs();
      break;
    default:
      break;
  }
}

bool RRobot::IsOnAnotherCar() const {
  RScene* scene = manager->GetScene();
  if (!scene) return false;
  const DVector3& p = car->GetBody()->position;
  for (int i = 0; i < scene->GetCarCount(); i++) {
    const RCar* o = scene->GetCar(i);
    if (!o || o == car || (o->GetFlags() & RCar::HIDDEN)) continue;
    const DVector3& q = o->GetBody()->position;
    const float dx = p.x - q.x, dz = p.z - q.z;
    if (p.y - q.y > kOnTopHeight && dx * dx + dz * dz < kOnTopReach * kOnTopReach) return true;
  }
  return false;
}

bool RRobot::IsStranded() const {
  return !AnyWheelOnGround() || car->GetOffRoadTimer().IsRunning() || IsOnAnotherCar() || stuck;
}

void RRobot::UpdateProgress() {
  const int now = manager->GetTime() ? manager->GetTime()->GetSimTime() : 0;
  const RRace* race = manager->GetRace();
  const bool racing = race && race->IsRunning() && !HasFinished();
  const float d = car->GetRaceDistance();
  if (!racing || progressTime < 0 || d > progressMark + kProgressDistance ||
      d < progressMark - kProgressDistance) {
    progressMark = d;
    progressTime = now;
  }
  stuck = racing && now - progressTime > kStuckMs;
}

void RRobot::PutBack(bool where) {
  RTrackVRML* track = manager->GetTrack();
  RScene* scene = manager->GetScene();
  if (!track || !scene) return;
  const float length = track->GetTrackLength();
  const RCar::SafePosition& safe = car->GetSafePosition();
  float d = RManager::RestartDistance(safe.nodeStart, safe.nodeLength, length, where);
  for (int tries = 0; tries < 50; tries++) {
    DVector3 p[2];
    if (!track->GetSplinePosition(d, p, 0.5f)) break;
    bool clear = true;
    for (int i = 0; i < scene->GetCarCount() && clear; i++) {
      const RCar* o = scene->GetCar(i);
      clear = !o || o == car || (o->GetFlags() & RCar::HIDDEN) ||
              o->GetBody()->position.Distance(p[0]) >= kClearRadius;
    }
    if (clear) break;
    d += kClearRadius;
    if (length > 0 && d > length) d -= length;
  }
  manager->PlaceCarOnTrack(car, d, where);
  progressTime = -1;
  stuck = false;
}

void RRobot::CheckAirborne() {
  UpdateProgress();
  // A car off the road is recovered like one off the ground: on the grass it can spin its
  // wheels at a walking pace for the rest of the race, and the race would never end.
  if (IsStranded()) {
    state = STATE_RECOVER;
    const int now = manager->GetTime() ? manager->GetTime()->GetSimTime() : 0;
    recoverStart = AnyWheelOnGround() && car->GetOffRoadTimer().IsRunning() && !stuck
                       ? now - car->GetOffRoadTimer().GetElapsed(now)
                       : now;
  }
  ScanOpponents();
}

void RRobot::CheckRecovery() {
  if (state != STATE_RECOVER) {
    qwarn("RRobot:CheckRecovery(); not in state RECOVER");
    return;
  }
  UpdateProgress();
  if (!IsStranded()) {
    state = STATE_DRIVING;
    recoverStart = 0;
    return;
  }
  const int now = manager->GetTime() ? manager->GetTime()->GetSimTime() : 0;
  if (now - recoverStart <= kRecoverMs) return;
  // Only traffic can run into the car put back: cars standing still or stranded themselves
  // do not count, or two cars stuck side by side would wait for each other for ever.
  float nearest = 999.999f;
  if (RScene* scene = manager->GetScene())
    for (int i = 0; i < scene->GetCarCount(); i++) {
      const RCar* o = scene->GetCar(i);
      if (!o || o == car || o->GetSpeed() < kStandingSpeed || o->GetOffRoadTimer().IsRunning())
        continue;
      nearest = std::fmin(nearest, o->GetBody()->position.Distance(car->GetBody()->position));
    }
  if (nearest > 50.0f) {
    // Off the road the lap distance reads 0: the car goes back where it left the road. A car
    // off the ground is often lying on another, and a stuck one is wedged among others; put
    // back at its own distance it would land among them again, so it goes a little further
    // on from its last place on the road.
    PutBack(AnyWheelOnGround() && !IsOnAnotherCar() && !stuck);
    state = STATE_DRIVING;
  }
}

void RRobot::ScanOpponents() {
  lowSideCar = highSideCar = threat = nullptr;
  QInfo* ini = manager->GetMainIni();
  const RRace* race = manager->GetRace();
  RScene* scene = manager->GetScene();
  if (!scene || (ini && ini->GetInt("ai.ignore_cars", 0)) ||
      (race && race->GetSessionType() == RRace::SESSION_QUALIFY))
    return;
  const float trackLength = car->GetTrackLength();
  const float myU = MeanWheelU();
  const float mySpeed = car->GetSpeed();
  const float ownRadius = BoundingRadius(car);
  for (int i = 0; i < scene->GetCarCount() && i < kMaxOpponents; i++) {
    RCar* o = scene->GetCar(i);
    RRobotOpponent& r = opponent[i];
    r = RRobotOpponent();
    r.car = o;
    if (!o || o == car) {
      r.car = nullptr;
      continue;
    }
    if (o->GetFlags() & RCar::HIDDEN) {
      r.trackGap = 99999;
      r.distance = 999999;
      continue;
    }
    const int node = o->GetTrackNode();
    const float width =
        (node >= 0 && node < driveLines.GetCount()) ? driveLines.GetLine(node)->width : lineWidth;
    float otherU = 0.5f;
    if (o->GetWheelCount() >= 2) {
      float sum = 0;
      for (int w = 0; w < 2; w++) {
        const RGroundSurface* s = o->GetWheel(w)->GetSurface().surface;
        sum += (s && s->roadNode >= 0) ? s->roadLateral : 0.5f;
      }
      otherU = sum / 2;
    }
    r.otherU = otherU;
    r.lateralGap = (myU - otherU) * width;
    float gap = o->GetLapDistance() - car->GetLapDistance();
    if (trackLength > 0) {
      if (gap > trackLength / 2) gap -= trackLength;
      if (gap < -trackLength / 2) gap += trackLength;
    }
    r.trackGap = gap;
    r.distance = o->GetBody()->position.Distance(car->GetBody()->position);
    r.closingSpeed = mySpeed - o->GetSpeed();
    const float radii = ownRadius + BoundingRadius(o);
    const float big = 1.5f * radii;
    if (r.closingSpeed < 0.00001f || r.trackGap < big) {
      r.timeToReach = 100;
    } else {
      float t = (r.trackGap - big) / r.closingSpeed;
      if (t < 0) t = 0;
      if (t > 5) t = 100;
      r.timeToReach = t;
    }
    if (r.trackGap > 0 && r.trackGap < radii) r.timeToReach = 0;
    r.near = r.trackGap > -8 && r.trackGap < 8;
    r.alongside = r.near && std::fabs(r.lateralGap) < 3 * o->GetTrackWidth();
    if (r.alongside) {
      if (r.lateralGap > 0 && (!lowSideCar || r.lateralGap < lowSideCar->lateralGap))
        lowSideCar = &r;
      if (r.lateralGap < 0 && (!highSideCar || r.lateralGap > highSideCar->lateralGap))
        highSideCar = &r;
    }
    if (r.timeToReach < 100 && (!threat || r.timeToReach < threat->timeToReach)) threat = &r;
  }
  if (lowSideCar == threat) lowSideCar = nullptr;
  if (highSideCar == threat) highSideCar = nullptr;
}

float RRobot::LateralTarget(const RAILine& l) const {
  if (KeepsToTheSide()) return SideU();
  return l.u_racingline + uOffset;
}

void RRobot::UpdateTarget() {
  RTrackVRML* track = manager->GetTrack();
  const int splineCount = track ? track->GetSplines().GetLineCount() : 0;
  if (splineCount == 0) return;
  const int a = car->GetTrackNode();
  lineIndex = a;
  for (int i = 0; i < car->GetWheelCount(); i++) {
    const RGroundSurface* s = car->GetWheel(i)->GetSurface().surface;
    if (car->GetWheel(i)->GetPenetration() >= 0.99f || !s || s->roadNode < 0) continue;
    if (a < driveLines.GetCount()) currentLine = driveLines.GetLine(a);
    lineFraction = Clamp(s->roadAlong, 0, 1);
    carU = s->roadLateral;
    if (lineWidth > 0.00001f) {
      // The wheel's offset across the car, taken to the car's centre line.
      const DVector3 off = car->GetBody()->position - car->GetWheel(i)->GetSurface().point;
      carU += off.Dot(lineDir) / (lineWidth * lineWidth);
    }
    break;
  }
  const int count = driveLines.GetCount();
  if (count == 0) return;
  const int lines = std::min(splineCount, count);
  // Two lines ahead, and far enough ahead for the steering to stay calm where the lines lie
  // close together: a target a few metres ahead makes a fast car weave off the road.
  int t = (a + 2) % lines;
  if (a >= 0 && a < lines) {
    const RAILine& own = *driveLines.GetLine(a);
    const float ahead = std::fmax(kMinTargetDistance, kTargetTime * car->GetSpeed());
    for (int k = 2; k < lines / 2; k++) {
      t = (a + k) % lines;
      if (driveLines.GetLine(t)->PointAt(0.5f).Distance(own.PointAt(0.5f)) >= ahead) break;
    }
  }
  QInfo* ini = manager->GetMainIni();
  float adjust = ini ? ini->GetFloat("ai.line_adjust_distance", 20.0f) : 20.0f;
  if (adjust == 0) adjust = -5000;
  const float raceDistance = car->GetRaceDistance();
  const bool holdLine = raceDistance < adjust;
  if (t != targetIndex) {
    if (targetIndex < 0) {
      uFrom = carU;
      speedFrom = car->GetSpeed();
    } else {
      uFrom = uTo;
      speedFrom = speedTo;
    }
    targetIndex = t;
    targetLine = driveLines.GetLine(t);
    uTo = targetLine->u_racingline;
    speedTo = targetLine->velocity;
    if (raceDistance < -1000) {
      if (!distanceWarned)
        qwarn(
            "Car telemetry distance less than -1km; is there a grid position that starts "
            "AFTER start/finish (=first spline)?");
      distanceWarned = true;
    } else if (holdLine) {
      uTo = uFrom;
    }
    if (car->GetFlags() & RCar::IN_PIT) speedTo = 0;
    if (KeepsToTheSide()) uTo = LateralTarget(*targetLine);
    const unsigned f = car->GetFlags();
    if ((f & RCar::PACE_CAR) && (f & RCar::PACE_CAR_ACTIVE) &&
        raceDistance > manager->GetPaceCarTurnOffDistance()) {
      car->SetFlag(RCar::PACE_CAR_ACTIVE, false);
      if (!ini || ini->GetInt("race.pace_car.disappear", 1)) car->Hide();
    }
    if ((f & RCar::PACE_CAR) && !(car->GetFlags() & RCar::PACE_CAR_ACTIVE)) {
      uTo = 0.85f;
      const float off = std::fabs(carU - 0.85f);
      speedTo *= off < 0.1f ? 0.0f : off;
      speedFrom = car->GetSpeed();
    }
    lineDir = targetLine->right - targetLine->left;
    lineWidth = lineDir.Length();
    targetPoint = targetLine->left + lineDir * uTo;
    nextLine = driveLines.GetLine((t + 1) % count);
    const float nextU = holdLine ? uTo : LateralTarget(*nextLine);
    nextPoint = nextLine->PointAt(
        (f & RCar::PACE_CAR) && !(car->GetFlags() & RCar::PACE_CAR_ACTIVE) ? 0.85f : nextU);
    prevPoint = targetPoint;
  }
  uBase = uFrom + (uTo - uFrom) * lineFraction;
  const RRace* race = manager->GetRace();
  const int raceState = race ? race->GetState() : 0;
  const float blend =
      (speedFrom + lineFraction * (speedTo - speedFrom)) * performance * car->GetAIPerformance();
  if (raceState == 3) {
    targetSpeed = blend;
  } else if (raceState == RRace::FINISH_FLAG || HasFinished()) {
    targetSpeed = blend;
    if (HasFinished()) {
      // Slowing to a stop at its own place by the side.
      const float left = Clamp(DistanceToStop() / kBrakeDistance, 0, 1);
      targetSpeed = blend * kCoolDownShare * left;
    }
  }
  if (AvoidCars()) {
    substate = SUBSTATE_OBSTACLE;
  } else if (substate == SUBSTATE_OBSTACLE) {
    speedTo = targetLine->velocity;
    substate = SUBSTATE_CLEAR;
  }
  UpdateTargetPoint();
}

bool RRobot::AvoidCars() {
  uDesired = uBase;
  const float myU = MeanWheelU();
  // The line's own lateral place: the racing line, or the side for a car keeping to it.
  const float lineU = targetLine ? LateralTarget(*targetLine) : uBase;
  if (!threat) {
    if (!lowSideCar && !highSideCar) return false;
    if (highSideCar && !lowSideCar)
      uDesired = std::fmin(myU, lineU);
    else if (lowSideCar && !highSideCar)
      uDesired = std::fmax(myU, lineU);
    else
      uDesired = myU;
    return true;
  }
  const RRobotOpponent& t = *threat;
  const RCar* c = t.car;
  // A car without an estimate (no grip known) is taken to brake at 1 g; never divide by 0.
  float decel = car->GetGravity() * car->GetEffectiveGrip();
  if (!(decel > 0.1f)) decel = 9.81f;
  const float d = std::fmax(t.closingSpeed / decel * 1.5f, 0.5f);
  if (t.timeToReach >= 2 * d && !t.near) return false;
  if (substate != SUBSTATE_OBSTACLE && 2 * d < 1.5f) {
    targetSpeed = c->GetSpeed();
    return true;
  }
  const float across = 1.5f * c->GetTrackWidth();
  if (d > t.timeToReach && std::fabs(t.lateralGap) < across) {
    // Side by side already: one of the two has to give way, and it is the one behind.
    const bool overlapping = t.trackGap < BoundingRadius(car) + BoundingRadius(c);
    targetSpeed = c->GetSpeed() * (overlapping ? kDropBackShare : 0.95f);
  }
  bool high = t.near ? t.otherU < myU : t.otherU <= 0.5f;
  const int node = c->GetTrackNode();
  const RAILine* l =
      (node >= 0 && node < driveLines.GetCount()) ? driveLines.GetLine(node) : targetLine;
  const float h = l ? l->width : lineWidth;
  if (h <= 3.0f) return true;  // no room to pass; the speed above keeps the gap
  const float r = h * LateralTarget(*l);
  const float other = h * t.otherU;
  auto passAt = [&](bool side) {
    return Clamp(other + (side ? 2.25f : -2.25f) * c->GetTrackWidth(), 1.5f, h - 1.5f);
  };
  float p = passAt(high);
  // Against the edge of the road the passing place can come to lie on the other car: pass on
  // its other side when there is room there.
  if (std::fabs(p - other) < across && std::fabs(passAt(!high) - other) >= across) {
    high = !high;
    p = passAt(high);
  }
  uDesired = ((high && r > p) || (!high && r < p)) ? r / h : p / h;
  return true;
}

void RRobot::UpdateTargetPoint() {
  if (std::fabs(uCorrection) < 0.01f) {
    targetPoint = prevPoint + (nextPoint - prevPoint) * lineFraction;
  } else if (targetLine && nextLine) {
    const DVector3 p = targetLine->PointAt(uActual);
    const DVector3 q = nextLine->PointAt(uActual);
    targetPoint = p + (q - p) * lineFraction;
    lineWidth = targetLine->width;
  }
}

void RRobot::Steer() {
  clutch = 0;
  QInfo* ini = manager->GetMainIni();
  if (ini && ini->GetInt("ai.drive_alongside", 0) && manager->GetScene()) {
    const RCar* first = manager->GetScene()->GetCar(0);
    if (first && first != car)
      speedTo = first->GetSpeed() * (first->GetLapDistance() > car->GetLapDistance() ? 1.2f : 0.8f);
  }
  DVector3 dir = targetPoint - car->GetBody()->position;
  dir.y = 0;
  const float len = dir.Length();
  if (len > 1e-4f) {
    dir = dir * (1.0f / len);
    DVector3 fwd = car->BodyDirToWorld(DVector3(0, 0, 1));
    fwd.y = 0;
    const float fl = fwd.Length();
    if (fl > 1e-4f) fwd = fwd * (1.0f / fl);
    // Positive steering turns left: towards +x of the body seen from above when heading +z.
    const float s = fwd.z * dir.x - fwd.x * dir.z;
    const float behind = fwd.Dot(dir) < 0 ? (s < 0 ? -1.0f : 1.0f) : s;
    const float lock = car->GetWheelCount() > 0 ? car->GetWheel(0)->GetLock() : 0.7f;
    steerTarget = Clamp(kSteerShare * behind / (lock > 0.01f ? lock : 0.7f), -1, 1);
  }
  const float u = Clamp(car->CalcUndersteer(), -1, 1);
  targetSpeed -= targetSpeed * std::fmin(0.5f * std::fabs(u), 0.9f);
}

void RRobot::UpdateOutputs() {
  const float dt = AIInterval();
  pidSteering.Update(steerTarget - steering, dt);
  steering = Clamp(steering + pidSteering.GetOutput() * dt, -1, 1);
  pidAccelerate.Update(car->GetSpeed() - targetSpeed, dt);
  throttle = Clamp(pidAccelerate.GetOutput(), -1, 1);
}

void RRobot::ApplyControls() {
  if (!car || driveLines.GetCount() == 0 || state == STATE_LEARN) return;
  RCarControls c;
  c.steer = steering;
  c.throttle = throttle > 0 ? throttle : 0;
  c.brakes = throttle < 0 ? -throttle : 0;
  c.clutch = clutch;
  car->SetControls(c);
  car->GetDriveLine()->SetClutchApplication(car->GetControls().clutch);
}

void RRobot::StepLateral() {
  if (uBase != uDesired)
    uCorrection += ((uDesired - uBase) - uCorrection) * 0.001f * targetUCorrect;
  else
    uCorrection -= targetUCorrect * uCorrection * 0.001f;
  uActual = uBase + uCorrection;
}

void RRobot::Learn() {
  if (state != STATE_LEARN) {
    qwarn("RRobot:Learn() called without STATE_LEARN");
    return;
  }
  const DVector3 pos = car->GetBody()->position;
  const int count = learnLines.GetCount();
  if (lineIndex >= 0 && lineIndex < count && lastPosKnown) {
    RAILine& l = *learnLines.GetLine(lineIndex);
    const DVector3 a = l.left, b = l.right;
    const float w = (b - a).Length();
    // The vertical plane through the line: its normal is across the line, level.
    DVector3 n(b.z - a.z, 0, -(b.x - a.x));
    const float s0 = (pos - a).Dot(n), s1 = (lastPos - a).Dot(n);
    const bool close = pos.Distance(a) < w && pos.Distance(b) < w && lastPos.Distance(a) < w &&
                       lastPos.Distance(b) < w;
    if (w > 0 && close && ((s0 < 0) != (s1 < 0))) {
      l.u_racingline = Clamp(pos.Distance(a) / w, 0, 1);
      l.velocity = car->GetSpeed();
      lineIndex++;
      RConsole* console = manager ? manager->GetConsole() : nullptr;
      if (lineIndex < count) {
        if (console)
          console->Printf("AI line %d recorded, %d%%\n", lineIndex - 1, lineIndex * 100 / count);
      } else {
        if (console) console->Printf("AI: lap completed; Ctrl-F7 to save.\n");
        driveLines.CopyFrom(learnLines);
        driveLines.SetLearned(true);
        currentLine = nullptr;
        targetLine = nextLine = nullptr;
        targetIndex = -1;
      }
    }
  }
  lastPos = pos;
  lastPosKnown = true;
}
