/*
 * Gathers the forces on a car's sprung body and hands them to the rigid body as one force and one
 * torque. Each step needs PreStep, then CalcForces, then ApplyForces: the first clears the sums,
 * the second works out gravity, aerodynamic and hover forces from the current motion, and the
 * third adds them to what the wheels, suspensions and engine deliver. The draft cone moved in
 * PreStep is what neighbouring bodies read for their own drag.
 */
#include "sim/vehicle/rbody.h"

#include <cmath>
#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "physics/pnewtonworld.h"
#include "physics/rpid.h"
#include "platform/physkit/pkbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"
#include "zq/math/zqlanes.h"

RBody::RBody(RCar* owner) : PRigidBody(PNewtonWorld::GetInstance()), car(owner) {
  if (PkBody* b = GetKitBody()) {
    b->SetLinearDamping(0);
    // The suspension and the tyres damp the body; the kit adds nothing of its own.
    const float ang[3] = {0, 0, 0};
    b->SetAngularDamping(ang);
  }
  R.SetIdentity();
  rotation = DQuat();
  // Only the velocities: no car is attached while the car is still being built.
  RCar* keep = car;
  car = nullptr;
  ApplyDebugVelocity();
  car = keep;
}

// Without a car the vectors keep their default values and only this body is set. With a car but no
// main ini nothing changes, so existing velocities survive the call.
void RBody::ApplyDebugVelocity() {
  const QInfo* ini = car ? car->GetHost()->GetMainIni() : nullptr;
  if (!ini && car) return;
  DVector3 v, w;
  if (ini) {
    v = DVector3(ini->GetFloat("dbg_car.vx", 0), ini->GetFloat("dbg_car.vy", 0),
                 ini->GetFloat("dbg_car.vz", 0));
    w = DVector3(ini->GetFloat("dbg_car.av_pitch", 0), ini->GetFloat("dbg_car.av_yaw", 0),
                 ini->GetFloat("dbg_car.av_roll", 0));
  }
  velocity = v;
  angularVelocity = w;
  SetVelocity(v);
  SetRotVelocity(w);
  if (car) {
    car->SetVelocity(v);
    car->SetAngularVelocity(w);
  }
}

bool RBody::Load(const QInfo* info, const char* section) {
  const char* s = section ? section : "body";
  char path[256];
  // Every call overwrites the same buffer, so a returned key is valid only until the next one.
  auto key = [&](const char* name) {
    std::snprintf(path, sizeof path, "%s.%s", s, name);
    return path;
  };
  SetPosition(DVector3(0, 0, 0));
  bodyMass = info->GetFloat(key("mass"), 750);
  // Written as a negated comparison so that a NaN mass also ends up at 0.1.
  if (!(bodyMass >= 0.1f)) bodyMass = 0.1f;
  inertia = DVector3(info->GetFloat(key("inertia.x"), 0), info->GetFloat(key("inertia.y"), 0),
                     info->GetFloat(key("inertia.z"), 0));
  SetMass(bodyMass, inertia.x, inertia.y, inertia.z);
  SetInertiaTensor(inertia.x, inertia.y, inertia.z);
  totalMass = bodyMass;

  // The aero keys have fixed names and do not follow `section`.
  float c[3] = {0, 0, 0};
  info->GetFloats("aero.body.center", 3, c, 0);
  aeroCenter = DVector3(c[0], c[1], c[2]);
  cy = info->GetFloat("aero.body.cy", 0);
  cz = info->GetFloat("aero.body.cz", 0);
  cx = info->GetFloat("aero.body.cx", 0);
  area = info->GetFloat("aero.body.area", 0);
  draft.Load(const_cast<QInfo*>(info), "aero.draft");

  restitution = info->GetFloat(key("restitution_coeff"), 0.1f);
  width = info->GetFloat(key("width"), 1);
  height = info->GetFloat(key("height"), 0.4f);
  length = info->GetFloat(key("length"), 3);

  // The body model is not read here, so the collision is the configured box around the offset.
  float o[3] = {0, 0, 0};
  info->GetFloats(key("box_offset"), 3, o, 0);
  boxOffset = DVector3(o[0], o[1], o[2]);
  // A ghost car gets no collision box, and neither does a body with any dimension of zero or less.
  const bool noShape = car && (car->GetFlags() & RCar::GHOST);
  if (!noShape && width > 0 && height > 0 && length > 0) {
    const float m[16] = {1, 0, 0, 0, 0,           1,           0,           0,
                         0, 0, 1, 0, boxOffset.x, boxOffset.y, boxOffset.z, 1};
    CreateBox(DVector3(width, height, length), m);
  }
  // The key built in this condition is still in `path`, which the warning prints.
  if (info->PathExists(key("restitution_coeff")))
    qwarn(
        "car.ini of '%s' has %s defined, which is obsolete. Use tovik.ini's collision.restitution "
        "instead",
        car ? car->GetCarName() : "", path);
  const QInfo* mainIni = car ? car->GetHost()->GetMainIni() : nullptr;
  // Gravity is on unless the main ini sets it to 0. ApplyForces tests this switch before anything
  // else, so 0 also holds back the wheel, engine, aero and hover forces there.
  gravityBodySwitch = mainIni ? mainIni->GetInt("dbg_car.gravity_body", 1) != 0 : true;
  return true;
}

// The matrix and the quaternion describe the same turn and must change together, so set the
// orientation through here rather than by writing R.
void RBody::SetOrientation(const DMatrix3& m) {
  R = m;
  DQuat q;
  q.FromMatrix3(m);
  PRigidBody::SetRotation(q);
}

void RBody::PreStep() {
  ClearForces();
  draft.Update(position, velocity);
}

// Kept within 0..1; a NaN factor fails the first comparison and counts as no draft.
float RBody::GetDraftAheadAt(const DVector3& p) const {
  if (!draftAhead) return 0;
  const float d = draftAhead->draft.GetFactor(p);
  return d > 0 ? (d > 1 ? 1.0f : d) : 0.0f;
}

float RBody::GetDraftFactor() const {
  float d = 0;
  if (draftAhead) d += draftAhead->draft.GetFactor(position);
  if (draftBehind) d += draftBehind->draft.GetFactor(position);
  // Two overlapping cones may sum past 1; beyond that the drag would turn into a push.
  if (!(d > 0)) return 0;
  return d > 1 ? 1.0f : d;
}

void RBody::CalcForces() {
  const float g = car ? car->GetStepGravity() : 9.80665f;
  const float m = car ? car->GetMassWithoutWheels() : bodyMass;
  gravityForce = DVector3(0, -m * g, 0);
  gravityBody = WorldDirToBody(gravityForce);

  const float v = WorldDirToBody(velocity).z;
  const float rho = car ? car->GetHost()->GetAirDensity() : kAirDensity;
  // v * |v| keeps the sign of the speed, so the force opposes motion in reverse too. With density
  // 1.225, area 2, v = 20 and no draft, s is -490; a cx of 0.3 then gives -147 along the body's z.
  const float s = -(rho * 0.5f * area) * v * std::fabs(v) * (1 - GetDraftFactor());
  // The coefficient letters do not match the body axes: cy acts along x (sideways), cz along y
  // (vertical) and cx along z (lengthwise). Driving forward, a positive cz presses the body down.
  aeroForce = DVector3(cy * s, cz * s, cx * s);

  if (!car || !(car->GetFlags() & RCar::HOVER)) return;
  const float M = car->GetMass();
  const RCarControls& c = car->GetControls();
  float L = 1000 * c.throttle;
  // Brakes count only above about 0.45 m/s, the root of 0.2; otherwise they would push a standing
  // car backwards.
  if (velocity.SquaredLength() > 0.2f) L -= 1000 * c.brakes;
  const float FL = (M * 0.001f) * (5 * L);
  DVector3 u = WorldDirToBody(velocity);
  if (u.SquaredLength() > 0) u.Normalize();
  // Steering is opposed by the yaw rate. The sideways force is applied with opposite signs at
  // front and rear below, so it turns the car instead of shifting it.
  const float S = 0.5f * std::trunc(1000 * c.steer) - 100 * angularVelocity.y + 50 * u.x;
  const float FS = (M * 0.001f) * S;
  const int n = car->GetWheelCount();
  const float wb = car->GetWheelBase() > 0.00001f ? car->GetWheelBase() : 0.00001f;
  const DVector3& cg = car->GetCG();
  for (int i = 0; i < kHoverForces - 1; i++)
    hoverForce[i] = DVector3();
  // Hover holds the first four wheels; further wheels get no hover force.
  for (int i = 0; i < n && i < kHoverForces - 1; i++) {
    RPID* pid = car->GetHoverPID(i);
    const RWheel* w = car->GetWheel(i);
    const RSuspension* susp = car->GetSuspension(i);
    // The controller's error is zero at a penetration of 0.5, the height at which hover settles
    // the wheel.
    pid->Update(2 * (0.5f - w->GetPenetration()), 0.001f);
    const bool front = susp->position.z > 0;
    // Splits the weight as a lever does, by the distance to the other axle. With axles at z = 1.25
    // and -1.25 and the centre of gravity at 0.25, the front share is 1.5 / 2.5 = 0.6 and the rear
    // share 0.4. This counts on wheel 0 being at the front and wheel 2 at the rear.
    const float share = front ? std::fabs(cg.z - car->GetSuspension(n > 2 ? 2 : 0)->position.z) / wb
                              : std::fabs(car->GetSuspension(0)->position.z - cg.z) / wb;
    const float F = pid->GetOutput() * 3 * M * g * share / static_cast<float>(n);
    hoverForce[i] = DVector3(front ? FS : -FS, F, FL);
  }
  hoverForce[4] = DVector3();
  // Added to the sum at once instead of being kept in a member, so clearing the forces after
  // CalcForces would lose it.
  AddForce(velocity * -500.0f);
}

void RBody::ApplyForces() {
  if (!gravityBodySwitch) return;
  // Per wheel, as AddForceAtBodyPos(groundForce + sideReaction + R * bodyFrame, p); then
  // gravity, the engine's reaction (AddBodyTorque) and the aero force at its centre
  // (AddBodyForceAtBodyPos), in this order.
  const zqColumns3 rot(R);
  const ZQFloat4 com = zqLanes3(centreOfMass);
  // Starts from what has already been accumulated this step, such as the hover drag, instead of
  // from zero.
  ZQFloat4 f = zqLanes3(force);
  ZQFloat4 t = zqLanes3(torque);
  if (car) {
    for (int i = 0; i < car->GetWheelCount(); i++) {
      const RWheel* w = car->GetWheel(i);
      const RSuspension* s = car->GetSuspension(i);
      // The lowest point of the tyre in body coordinates: centre 0.1, radius 0.3 and penetration
      // 0.02 give -0.22.
      const float py = w->centre.y - w->GetRadius() - w->GetPenetration();
      const ZQFloat4 p{s->position.x, py, s->position.z, 0};
      // The tyre force and the side reaction (world frame), the suspension's push and the
      // loose surface's drag (body frame) all act at the contact point: one force there.
      const float push = s->wheelForce + s->pitchForce + s->rollForce;
      const ZQFloat4 bodyFrame = zqLanes3(w->surfaceDrag) + ZQFloat4{0, push, 0, 0};
      // GetGroundForce(): forwardAxis * tyreForce.z + lateralAxis * tyreForce.x.
      const ZQFloat4 ground = zqLanes3(w->forwardAxis) * zqSplat(w->tyreForce.z) +
                              zqLanes3(w->lateralAxis) * zqSplat(w->tyreForce.x);
      // Only the body-frame part is rotated; the ground force and side reaction are in world axes
      // already.
      const ZQFloat4 F = (ground + zqLanes3(w->sideReaction)) + rot.Rotate(bodyFrame);
      f += F;
      t += zqCross3(rot.Rotate(p - com), F);
    }
  }
  // Gravity acts at the centre of mass, so it adds no torque.
  f += zqLanes3(gravityForce);
  if (car) {
    const REngine* e = car->GetEngine();
    if (e->GetTorqueReaction() > 0)
      t += rot.Rotate(ZQFloat4{0, 0, e->GetTorque() * e->GetTorqueReaction(), 0});
  }
  const ZQFloat4 aero = rot.Rotate(zqLanes3(aeroForce));
  f += aero;
  t += zqCross3(rot.Rotate(zqLanes3(aeroCenter) - com), aero);
  // The sums must be stored before the hover forces are added, since those calls accumulate on the
  // members and a later store would wipe them out.
  zqStore3(f, force);
  zqStore3(t, torque);
  if (car && (car->GetFlags() & RCar::HOVER)) {
    AddBodyForceAtBodyPos(hoverForce[4], centreOfMass);
    for (int i = 0; i < car->GetWheelCount() && i < kHoverForces - 1; i++) {
      const RSuspension* s = car->GetSuspension(i);
      AddBodyForceAtBodyPos(hoverForce[i], s->position);
    }
  }
}
