// The car in the race: placing it on the grid and in the pits, its race state and flags, the pit
// stop, the race level and the measures the race reads. The step's race parts (road state,
// timing lines, distances) are here too, called from the step.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rdriveline.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rphysicsplugin.h"
#include "sim/vehicle/rstatsresult.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"

namespace {

constexpr float kHalfPi = 1.57079632679f;

void Printf(RCarHost* host, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Text beyond 255 characters is cut; vsnprintf still ends it with a zero.
void Printf(RCarHost* host, const char* fmt, ...) {
  char text[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  host->Print(text);
}

// The default serves both a host without main settings and a missing key. The host itself must not
// be null.
int MainInt(const RCarHost* host, const char* key, int def) {
  const QInfo* ini = host->GetMainIni();
  return ini ? ini->GetInt(key, def) : def;
}

float MainFloat(const RCarHost* host, const char* key, float def) {
  const QInfo* ini = host->GetMainIni();
  return ini ? ini->GetFloat(key, def) : def;
}

void MainString(const RCarHost* host, const char* key, qstring* out, const char* def) {
  const QInfo* ini = host->GetMainIni();
  if (ini)
    ini->GetString(key, out, def);
  else
    *out = def;
}

}  // namespace

// Puts the car at rest at `from`, with its z axis along from - to, and starts its race state
// afresh. The pose is set first, because the timing point and the network state at the end are
// read from the body.
void RCar::Warp(const DVector3& from, const DVector3& to) {
  if (physicsPlugin) {
    physicsPlugin->Restart();
    char text[RPhysicsPlugin::kErrorSize];
    if (physicsPlugin->GetError(text))
      qfatal("Embex/DLL plugin '%s' error: %s\n", carName.cstr(), text);
  }
  DVector3 f = from - to;
  // Coinciding points give no direction: the car then faces along the world's z axis.
  if (f.SquaredLength() < 1e-12f) f = DVector3(0, 0, 1);
  DVector3 s, u;
  // Builds a right-handed frame. For f = (0, 0, 1) the side is (1, 0, 0) and u is (0, 1, 0), which
  // gives the identity matrix. The cross products are not unit length until all three are
  // normalised below.
  s.Cross(DVector3(0, 1, 0), f);
  // Straight up or down: any side will do.
  if (s.SquaredLength() < 1e-12f) s = DVector3(1, 0, 0);
  u.Cross(f, s);
  f.Normalize();
  s.Normalize();
  u.Normalize();
  DMatrix3 m;
  for (int r = 0; r < 3; r++) {
    // The three vectors become the columns, so a body axis maps to its world direction. Indexing
    // from &s.x relies on x, y and z lying next to each other.
    const float* col[3] = {&s.x, &u.x, &f.x};
    for (int c = 0; c < 3; c++)
      m.Set(r, c, col[c][r]);
  }
  // The matrix is exact; the quaternion made from it is brought back to unit length.
  DQuat q;
  q.FromMatrix3(m);
  const float qn = q.Length();
  if (qn > 0) q = DQuat(q.w / qn, q.x / qn, q.y / qn, q.z / qn);
  SetOrientation(m);

  // The body's position goes half a car length back from `from`, which leaves that point level
  // with the front end.
  DVector3 p = from - f * (body->length * 0.5f);
  float h = -10000.0f;
  for (int i = 0; i < wheelCount; i++) {
    suspension[i]->Reset();
    // The height the body needs for this wheel to just touch the ground: a length of 0.4, a mount
    // at y = -0.1 and a radius of 0.3 give 0.8. The largest one wins, so no wheel starts below the
    // ground. The suspension is reset first, since its length is read here.
    const float up = suspension[i]->length - suspension[i]->position.y + wheel[i]->GetRadius();
    if (up > h) h = up;
  }
  if (wheelCount == 0) h = 0;
  p.y += h + MainFloat(host, "car.warp_offset_y", 0.0f);
  body->SetPosition(p);

  lastX = p.x;
  lastY = p.y;
  lastZ = p.z;
  safePosition = SafePosition();
  safePosition.position = from;
  safePosition.offset = to;
  safePosition.nodeStart = 0;
  safePosition.nodeLength = 1.0f;
  warpPosition = p;
  warpOrientation = q;
  warpMatrix3 = m;

  ResetState();
  SetVelocity(DVector3());
  SetAngularVelocity(DVector3());
  body->ApplyDebugVelocity();
  for (int i = 0; i < wheelCount; i++)
    wheel[i]->Reset();
  engine->Reset();
  driveLine->ClearLockAndAutoClutch();
  gearbox->Reset();
  gearbox->SetGear((carFlags & AUTO_CLUTCH) ? 2 : 0);
  // Both points take the new place; otherwise a timing check straight after the warp would see a
  // movement from the old place and could count the lines in between.
  prevTimingPoint = timingPoint = GetTimingPoint();
  netState.Reset(this);
}

// A kind other than grid or pit is ignored silently. A slot that does not exist is reported, and
// the car stays where it is.
void RCar::WarpToSlot(int kind, int slot) {
  if (kind != PLACE_GRID && kind != PLACE_PIT) return;
  DVector3 from, to;
  if (slot < 0 || slot >= host->GetPlaceCount(kind) || !host->GetPlace(kind, slot, &from, &to)) {
    qwarn(kind == PLACE_GRID ? "Missing grid pos #%d" : "Missing pit pos #%d", slot);
    return;
  }
  Warp(from, to);
}

void RCar::ResetState() {
  acceleration = rotAcceleration = prevAcceleration = DVector3();
  loadFront = loadRear = loadLeft = loadRight = slipFront = slipRear = rideHeight = 0;
  aligningMoment = 0;
  lapDistance = raceDistance = prevRaceDistance = 0;
  // The first distance computed after a reset is taken as it comes, without being compared with
  // the zero set above.
  raceDistanceKnown = false;
  speed = prevSpeed = ffValue = prevFFValue = 0;
  trackNode = 0;
  netState.nextSendTime = 0;
  noWheelTimer.ClearRunning();
  offRoadTimer.ClearRunning();
  noVelocityTimer.ClearRunning();
  // HIDDEN, AI_DRIVEN and the race flags are not touched here, so they outlast a warp.
  carFlags &= ~(PIT_REQUESTED | IN_PIT | FINISHED);
  carAhead = carBehind = nullptr;
}

void RCar::AddRaceFlags(int bits) {
  const int before = raceFlags;
  raceFlags |= bits;
  for (int flag : {RACE_DISQUALIFIED, RACE_CAR_PROBLEM}) {
    // The measures below run when a bit goes from clear to set; adding a flag that is already
    // there does nothing more. RACE_WRONG_DIRECTION is not in the list and just sets its bit.
    if ((before & flag) || !(raceFlags & flag)) continue;
    const bool dq = flag == RACE_DISQUALIFIED;
    host->Print(dq ? "Car disqualified\n" : "Raceflag: car problem\n");
    if (host->IsFocusCar(this)) {
      host->ShowInfo(dq ? "racing.disqualified" : "racing.safety_error");
      host->ProblemFade();
    }
    // The AI takes the car to the pits.
    EnableAI();
    RequestPitStop();
    // This has to follow EnableAI, which overwrites aiPerformance with the host's value.
    aiPerformance = 0.5f;
  }
}

void RCar::GetRaceFlagsText(qstring* out) const {
  static const struct {
    int flag;
    const char* word;
  } kWords[] = {{RACE_DISQUALIFIED, "disqualified"},
                {RACE_CAR_PROBLEM, "carproblem"},
                {RACE_WRONG_DIRECTION, "wrongdir"}};
  char text[64] = "";
  // Words follow the table's order, with a comma once there is text before them: disqualified plus
  // wrong direction gives "disqualified, wrongdir".
  for (const auto& w : kWords) {
    if (!(raceFlags & w.flag)) continue;
    const size_t n = std::strlen(text);
    std::snprintf(text + n, sizeof text - n, "%s%s", n ? ", " : "", w.word);
  }
  *out = text;
}

void RCar::RequestPitStop() {
  if (carFlags & (PIT_REQUESTED | IN_PIT)) return;
  carFlags |= PIT_REQUESTED;
  host->Print("Car requests pitstop.\n");
}

// Takes the stop one stage further: a request becomes IN_PIT on a road node whose lowest flag bit
// is set, and a car in the pit is hidden once the nearest other car is further off than the
// configured distance. It reads trackNode, so the road state must be brought up to date first.
void RCar::UpdatePitStop() {
  if ((carFlags & IN_PIT) && !(carFlags & HIDDEN)) {
    const float d = host->GetNearestCarDistance(this, 1);
    Printf(host, "Distance to other cars: %.2f\n", static_cast<double>(d));
    if (d > static_cast<float>(MainInt(host, "rules.pitstop_autohide_distance", 100))) {
      host->Print("No cars close; hide.\n");
      Hide();
    }
    return;
  }
  if (!(carFlags & PIT_REQUESTED)) return;
  float start, length;
  int nodeFlags = 0;
  if (host->GetRoadNode(trackNode, &start, &length, &nodeFlags) && (nodeFlags & 1)) {
    host->Print("Pitstop entry.\n");
    carFlags = (carFlags & ~PIT_REQUESTED) | IN_PIT;
  }
}

// The early return here and in Show means that the host is told of changes alone.
void RCar::Hide() {
  if (carFlags & HIDDEN) return;
  host->SetCarVisible(this, false);
  carFlags |= HIDDEN;
}

void RCar::Show() {
  if (!(carFlags & HIDDEN)) return;
  host->SetCarVisible(this, true);
  carFlags &= ~HIDDEN;
}

// Penalties add up. Their unit depends on the ranking: MakeRaceResult takes them off the distance
// when it is 1 and adds them to the time otherwise.
void RCar::AddPenalty(int n) {
  penalty += n;
  host->ShowInfo("racing.penalty_given");
}

// False means there is nothing to send, and the record is then left untouched.
bool RCar::MakeRaceResult(RStatsResult* r) {
  if (!host->ReportsRaceResult(this)) return false;
  if (host->GetEventType() == 2 && host->IsQualifying()) {
    host->Print("Not a racing session (in a real race); skipping database results\n");
    return false;
  }
  const int ranking =
      MainInt(host, host->IsQualifying() ? "race.qualify_ranking" : "race.ranking", 0);
  r->Clear();
  MainString(host, "race.cid", &r->cid, "");
  r->car = folderName;
  r->car.CutUnderscoredNumber();
  r->track = host->GetTrackName();
  MainString(host, "race.competition_id", &r->competitionId, "");
  r->distance = static_cast<int>(raceDistance);
  r->bestLap = host->GetBestLapTime(this);
  r->laps = host->GetCarLaps(this);
  r->heat = MainInt(host, "race.heat", 0);
  r->level = raceLevel;
  // With ranking 1 the time is that of the race; otherwise it is the start of the car's current
  // lap, which is why laps is filled in before this.
  r->time = ranking == 1 ? host->GetRaceTime() : host->GetLapStartTime(this, r->laps);
  r->penalty = penalty;
  if (penalty) {
    if (ranking == 1) {
      r->distance -= penalty;
      qlog("RCar:OutRaceResult: apply penalty (%d) to distance (%d).\n", penalty, r->distance);
    } else {
      r->time += penalty;
      qlog("RCar:OutRaceResult: apply penalty (%d) to time (%d).\n", penalty, r->time);
    }
  }
  // Comes after the penalty so that the zeros stand. The result still counts as made, so a
  // disqualified car is reported too.
  if (raceFlags & RACE_DISQUALIFIED) {
    host->Print("Car is disqualified; zero results.\n");
    qlog("Car is disqualified; zero results.\n");
    r->distance = r->bestLap = r->time = r->laps = r->penalty = 0;
  }
  // A penalty can exceed the distance: 100 driven with a penalty of 200 gives -100, reported as 0.
  if (r->distance < 0) r->distance = 0;
  return true;
}

void RCar::OutRaceResult() {
  RStatsResult result;
  if (MakeRaceResult(&result)) host->SendRaceResult(result);
}

void RCar::EnableAI() {
  carFlags |= AI_DRIVEN;
  aiPerformance = host->GetAIPerformance(this);
  ApplyRaceLevel();
}

void RCar::DisableAI() {
  carFlags &= ~AI_DRIVEN;
  ApplyRaceLevel();
}

// Works out grip and engine torque again from the driver and the level; called whenever one of its
// inputs changes here. An AI car gets level 0, its own grip factor and plain torque, without the
// level or debug settings.
void RCar::ApplyRaceLevel() {
  const bool ai = (carFlags & AI_DRIVEN) != 0;
  raceLevel = ai ? 0 : MainInt(host, "race.level", 0);
  if (ai) {
    effectiveGrip = aiGripFactor;
    if (engine) engine->SetTorqueFactor(1.0f);
    return;
  }
  float levelGrip = 1.0f, levelTorque = 1.0f;
  host->GetLevel(raceLevel, &levelGrip, &levelTorque);
  const float grip = MainFloat(host, "dbg_car.grip", 0.0f);
  const float torque = MainFloat(host, "dbg_car.torque", 0.0f);
  // A debug value above zero replaces the level's factor, not the car's own: a grip factor of 1.1
  // with a level grip of 0.9 gives 0.99, and with a debug grip of 1.5 it gives 1.65.
  effectiveGrip = gripFactor * (grip > 0 ? grip : levelGrip);
  if (engine) engine->SetTorqueFactor(torque > 0 ? torque : levelTorque);
}

void RCar::SetGripFactor(float g) {
  // For an AI car the value is stored but takes effect once DisableAI runs, as the AI branch uses
  // aiGripFactor.
  gripFactor = g;
  ApplyRaceLevel();
}

void RCar::MakePaceCar() {
  carFlags |= PACE_CAR | PACE_CAR_ACTIVE;
  host->SetPaceCar(this);
}

void RCar::UpdateRaceState(bool every16ms) {
  if (carFlags & NETWORK_CAR) return;
  if (every16ms) {
    // A shrinking race distance means driving backwards along the track; the speed limit keeps a
    // car that barely moves from being flagged.
    if (raceDistance < prevRaceDistance && speed > 1.0f)
      AddRaceFlags(RACE_WRONG_DIRECTION);
    else
      ClearRaceFlags(RACE_WRONG_DIRECTION);
    prevRaceDistance = raceDistance;
  }
  if (wheelCount == 0) return;
  const RGroundSurface* s = wheel[0]->GetSurface().surface;
  // The stored place is renewed while the first wheel is on a road node and away from the outer
  // tenths of the road's width, so it keeps the last spot well inside the road after the car
  // leaves it.
  if (!s || s->roadNode < 0 || s->roadLateral <= 0.1f || s->roadLateral >= 0.9f) return;
  safePosition.position = body->position;
  safePosition.offset = body->position - wheel[0]->GetSurface().point;
  float start, length;
  int nodeFlags;
  if (host->HasTrack() && host->GetRoadNode(s->roadNode, &start, &length, &nodeFlags)) {
    safePosition.nodeStart = start;
    safePosition.nodeLength = length;
  }
}

float RCar::GetRoll() const {
  const float* m = body->R.m;
  // Row 1 holds the world heights of the body's axes. A turn of 0.1 about z gives m[3] = 0.0998
  // and m[4] = 0.995, hence 0.1. Both are zero when the z axis is vertical; row 0 then supplies
  // the angle.
  if (m[3] != 0 || m[4] != 0) return -std::atan2(-m[3], m[4]);
  return -std::atan2(m[1], m[0]);
}

float RCar::GetPitch() const {
  // The height of the body's unit z axis is the sine of the pitch. Rounding can push it just past
  // 1, where asin would return NaN, hence the clamp.
  const float s = body->R.m[5];
  return std::asin(s > 1 ? 1.0f : s < -1 ? -1.0f : s);
}

namespace {
// The normalised sum of the ground normals under the wheels in contact on a known surface that
// is not a kerb; zero when there is none.
DVector3 GroundNormal(const RCar* car) {
  DVector3 n;
  for (int i = 0; i < car->GetWheelCount(); i++) {
    const RWheel* w = car->GetWheel(i);
    const RGroundSurface* s = w->GetSurface().surface;
    if (!w->IsInContact() || !s || s->type == 5) continue;
    n += w->GetSurface().normal;
  }
  // Normals that cancel out, or no contact at all, leave a zero vector, which AngleToAxis turns
  // into an angle of 0.
  if (n.SquaredLength() > 0) n.Normalize();
  return n;
}

float AngleToAxis(const DVector3& n, float x, float y, float z) {
  if (n.SquaredLength() == 0) return 0;
  float d = n.x * x + n.y * y + n.z * z;
  d = d > 1 ? 1.0f : d < -1 ? -1.0f : d;
  // Equals asin(d): 0 when the normal is at right angles to the axis, positive when it leans
  // towards it. A d of 0.1 gives about 0.1 radians.
  return kHalfPi - std::acos(d);
}
}  // namespace

float RCar::GetTrackBanking() const {
  const float* m = body->R.m;
  return AngleToAxis(GroundNormal(this), m[0], m[3], m[6]);
}

float RCar::GetTrackSlope() const {
  const float* m = body->R.m;
  return AngleToAxis(GroundNormal(this), m[2], m[5], m[8]);
}

float RCar::GetRacingLineDelta() const {
  if (wheelCount < 2) return 0;
  float x = 0;
  for (int i = 0; i < 2; i++) {
    const RGroundSurface* s = wheel[i]->GetSurface().surface;
    x += s && s->roadNode >= 0 ? s->roadLateral : 0.5f;
  }
  x *= 0.5f;
  const RGroundSurface* s = wheel[0]->GetSurface().surface;
  float line;
  if (s && s->roadNode >= 0 && host->GetAILineLateral(s->roadNode, &line)) return x - line;
  return x - 0.5f;
}

// The step's race parts.

DVector3 RCar::GetTimingPoint() const {
  if (wheelCount == 0) return body->position;
  return body->BodyToWorld(suspension[0]->position);
}

void RCar::UpdateRoadState() {
  const int now = host->GetSimTime();
  // Compares squares, so the limit is a speed of 1. Clear forgets the time stood still, whereas
  // the off-road stopwatch below is stopped and keeps its elapsed time.
  if (body->velocity.SquaredLength() < 1.0f) {
    noVelocityTimer.Start(now);
  } else {
    noVelocityTimer.Clear();
  }
  if (wheelCount > 0) {
    const RWheel* w = wheel[0].get();
    const RGroundSurface* s = w->GetSurface().surface;
    if (s && s->roadNode >= 0) {
      // Off the road trackNode keeps its last value.
      trackNode = s->roadNode;
      offRoadTimer.Stop(now);
    } else if (s && w->GetPenetration() < 0.99f && s->type == 0) {
      offRoadTimer.Stop(now);
    } else {
      offRoadTimer.Start(now);
    }
    UpdatePitStop();
    // A penetration of 0.99 or more is treated as no ground under the wheel, here and in the test
    // above.
    if (w->GetPenetration() >= 0.99f)
      noWheelTimer.Start(now);
    else
      noWheelTimer.ClearRunning();
  } else {
    UpdatePitStop();
  }
  // Remembers the point before the car moves. UpdateTiming must run after the move, so that the
  // two points span this step's path.
  prevTimingPoint = GetTimingPoint();
}

void RCar::UpdateTiming() {
  timingPoint = GetTimingPoint();
  host->CheckTimeline(this, prevTimingPoint, timingPoint);
  host->CheckTriggerLines(this, prevTimingPoint, timingPoint);
}

void RCar::CalcRaceDistance() {
  lapDistance = 0;
  const RGroundSurface* s = wheelCount > 0 ? wheel[0]->GetSurface().surface : nullptr;
  float start, length;
  int nodeFlags;
  // The place within the node is a fraction: 0.5 along a node of length 10 that starts at 1200
  // gives 1205.
  if (s && s->roadNode >= 0 && host->GetRoadNode(s->roadNode, &start, &length, &nodeFlags))
    lapDistance = s->roadAlong * length + start;
  trackLength = host->GetTrackLength();
  int lap = host->GetLapIndex(this);
  // Before the first crossing the lap index can be negative; at distance zero that would put the
  // car a whole track length behind.
  if (lap < 0 && lapDistance < 0.01f) lap = 0;
  float d = lapDistance + trackLength * static_cast<float>(lap);
  // The road's start and the finish line are crossed in different steps (the wheel's road
  // node before the timing point's line, or after): between the two the sum is a lap off, and
  // the race would see the leader a lap behind at its own crossing. Within a step the car
  // moves centimetres, so a jump of over half a lap is that gap, and is taken out.
  if (raceDistanceKnown && trackLength > 0) {
    // On a track of 5000 with a last distance of 9999, crossing the road's start first gives 1 +
    // 5000 = 5001, which becomes 10001. If the lap counts first, 4999.5 + 10000 = 14999.5 becomes
    // 9999.5.
    if (d - raceDistance > trackLength * 0.5f) d -= trackLength;
    if (raceDistance - d > trackLength * 0.5f) d += trackLength;
  }
  raceDistance = d;
  raceDistanceKnown = true;
}
