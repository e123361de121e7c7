/*
 * Gives one exhaust its backfire and smoke particle systems and fires the backfire in bursts. The
 * constructor adds both systems to the particle manager and the destructor removes them, so the
 * manager must outlive the exhaust. UpdateBackfire times the bursts and pauses, then spawns at the
 * pipe's place in the world.
 */
#include "sim/race/rexhaust.h"

#include <cmath>
#include <string>

#include "naxo/core/qinfo.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "world/rparticlemanager.h"
#include "world/worldparticleemitter.h"
#include "zq/math/dquat.h"

RExhaust::RExhaust(int n, const DVector3& p, const DVector3& d, const char* type, RCar* c,
                   RParticleManager* pm)
    : number(n), position(p), direction(d), car(c), particles(pm) {
  if (!particles) return;
  const std::string carName = car ? car->GetCarName() : "";
  std::string t = type ? type : "backfire";
  std::string name = carName + "_backfiresystem for exhaust" + std::to_string(number) + ": '" +
                     t + "'";
  if (!particles->AddSystem(t.c_str(), name.c_str(), &backfire)) {
    // The name t changes too, so the start velocity below is read from the type in use.
    t = "backfire";
    name = carName + "_backfiresystem for exhaust" + std::to_string(number) + ": 'backfire'";
    if (!particles->AddSystem(t.c_str(), name.c_str(), &backfire)) backfire = nullptr;
  }
  const std::string smokeName = carName + "smoke_exhaust nr: " + std::to_string(number);
  if (!particles->AddSystem("smoke_exhaust", smokeName.c_str(), &smoke)) smoke = nullptr;
  // The type's own start velocity: its direction is turned onto the exhaust's.
  if (const QInfo* s = particles->GetSettings()) {
    float v[3] = {0, 0, 0};
    s->GetFloats((t + ".startvelocity").c_str(), 3, v, 0);
    const DVector3 sv(v[0], v[1], v[2]);
    if (sv.SquaredLength() > 0) {
      startDirection = sv;
      startDirection.Normalize();
    }
  }
  if (direction.SquaredLength() > 0) direction.Normalize();
}

RExhaust::~RExhaust() {
  if (!particles) return;
  if (backfire) particles->RemoveSystem(backfire);
  if (smoke) particles->RemoveSystem(smoke);
}

// With time and timeout 400 and a call every 100, a burst begun at 0 spawns up to 400, pauses from
// 500 to 900 and spawns again at 1000.
bool RExhaust::UpdateBackfire(int t, int time, int timeout) {
  if (!backfire) return false;
  if (!started) {
    started = true;
    // The first call counts no elapsed time, whatever the clock reads.
    last = t;
  }
  accumulated += t - last;
  last = t;
  if (pause) {
    if (accumulated <= timeout) return false;
    pause = false;
    accumulated = 0;
  } else if (accumulated > time) {
    accumulated = 0;
    pause = true;
    return false;
  }
  const RBody* body = car ? car->GetBody() : nullptr;
  DVector3 at = position, dir = direction;
  DVector3 velocity;
  if (body) {
    at = body->BodyToWorld(position);
    dir = body->BodyDirToWorld(direction);
    velocity = body->velocity;
  }
  // The orientation that turns the type's start direction onto the exhaust's.
  const DVector3 a = startDirection;
  // The cross product's length and the dot product c are in the ratio of the angle's sine to its
  // cosine, as atan2 needs. From (0, 0, 1) to (1, 0, 0) this gives 90 degrees about y.
  DVector3 axis(a.y * dir.z - a.z * dir.y, a.z * dir.x - a.x * dir.z, a.x * dir.y - a.y * dir.x);
  const float c = a.x * dir.x + a.y * dir.y + a.z * dir.z;
  DMatrix4 m;
  // Parallel or opposite directions leave no axis to normalize.
  if (axis.SquaredLength() > 1e-12f) {
    const float angle = std::atan2(std::sqrt(axis.SquaredLength()), c);
    axis.Normalize();
    DQuat q;
    q.FromAxisAngle(axis, angle);
    m.FromQuat(q);
  } else if (c < 0) {
    m.MakeRotationY(3.14159265f);
  }
  backfire->orientation = m;
  backfire->Spawn(at, nullptr, &velocity);
  return true;
}
