#include "sim/vehicle/rbody.h"

#include <emmintrin.h>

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

namespace {

// The force sum of the step in four lanes (x, y, z and a lane of zeros). Each lane does the
// scalar code's very operations in its order (no fused or reordered arithmetic), so the sums
// are the same to the bit; only the scalar code's loads, spills and shuffles go.
static_assert(sizeof(DVector3) == 3 * sizeof(float), "x, y, z packed, x first");

// x and y through the intrinsics' own 8-byte type (which may alias floats), z beside.
inline __m128 Load3(const DVector3& a) {
  const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&a.x));
  return _mm_movelh_ps(xy, _mm_load_ss(&a.z));
}

inline void Store3(__m128 a, DVector3& out) {
  _mm_storel_pi(reinterpret_cast<__m64*>(&out.x), a);
  _mm_store_ss(&out.z, _mm_movehl_ps(a, a));
}

template <int k>
inline __m128 Spread(__m128 a) {
  return _mm_shuffle_ps(a, a, _MM_SHUFFLE(k, k, k, k));
}

// R's columns, so that R * v is c0 * v.x + c1 * v.y + c2 * v.z lane by lane, the scalar
// (R(i,0) * v.x + R(i,1) * v.y) + R(i,2) * v.z of each row.
struct Columns {
  __m128 c0, c1, c2;
  explicit Columns(const DMatrix3& R)
      : c0(_mm_setr_ps(R.m[0], R.m[3], R.m[6], 0)),
        c1(_mm_setr_ps(R.m[1], R.m[4], R.m[7], 0)),
        c2(_mm_setr_ps(R.m[2], R.m[5], R.m[8], 0)) {}
  __m128 Rotate(__m128 a) const {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, Spread<0>(a)), _mm_mul_ps(c1, Spread<1>(a))),
                      _mm_mul_ps(c2, Spread<2>(a)));
  }
};

// a x b as DVector3::Cross forms it: (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x).
inline __m128 Cross(__m128 a, __m128 b) {
  const __m128 aYZX = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
  const __m128 aZXY = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
  const __m128 bYZX = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
  const __m128 bZXY = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
  return _mm_sub_ps(_mm_mul_ps(aYZX, bZXY), _mm_mul_ps(aZXY, bYZX));
}

}  // namespace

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
  auto key = [&](const char* name) {
    std::snprintf(path, sizeof path, "%s.%s", s, name);
    return path;
  };
  SetPosition(DVector3(0, 0, 0));
  bodyMass = info->GetFloat(key("mass"), 750);
  if (!(bodyMass >= 0.1f)) bodyMass = 0.1f;
  inertia = DVector3(info->GetFloat(key("inertia.x"), 0), info->GetFloat(key("inertia.y"), 0),
                     info->GetFloat(key("inertia.z"), 0));
  SetMass(bodyMass, inertia.x, inertia.y, inertia.z);
  SetInertiaTensor(inertia.x, inertia.y, inertia.z);
  totalMass = bodyMass;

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
  const bool noShape = car && (car->GetFlags() & RCar::GHOST);
  if (!noShape && width > 0 && height > 0 && length > 0) {
    const float m[16] = {1, 0, 0, 0, 0,           1,           0,           0,
                         0, 0, 1, 0, boxOffset.x, boxOffset.y, boxOffset.z, 1};
    CreateBox(DVector3(width, height, length), m);
  }
  if (info->PathExists(key("restitution_coeff")))
    qwarn(
        "car.ini of '%s' has %s defined, which is obsolete. Use tovik.ini's collision.restitution "
        "instead",
        car ? car->GetCarName() : "", path);
  const QInfo* mainIni = car ? car->GetHost()->GetMainIni() : nullptr;
  gravityBodySwitch = mainIni ? mainIni->GetInt("dbg_car.gravity_body", 1) != 0 : true;
  return true;
}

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
  const float s = -(rho * 0.5f * area) * v * std::fabs(v) * (1 - GetDraftFactor());
  aeroForce = DVector3(cy * s, cz * s, cx * s);

  if (!car || !(car->GetFlags() & RCar::HOVER)) return;
  const float M = car->GetMass();
  const RCarControls& c = car->GetControls();
  float L = 1000 * c.throttle;
  if (velocity.SquaredLength() > 0.2f) L -= 1000 * c.brakes;
  const float FL = (M * 0.001f) * (5 * L);
  DVector3 u = WorldDirToBody(velocity);
  if (u.SquaredLength() > 0) u.Normalize();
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
    pid->Update(2 * (0.5f - w->GetPenetration()), 0.001f);
    const bool front = susp->position.z > 0;
    const float share = front ? std::fabs(cg.z - car->GetSuspension(n > 2 ? 2 : 0)->position.z) / wb
                              : std::fabs(car->GetSuspension(0)->position.z - cg.z) / wb;
    const float F = pid->GetOutput() * 3 * M * g * share / static_cast<float>(n);
    hoverForce[i] = DVector3(front ? FS : -FS, F, FL);
  }
  hoverForce[4] = DVector3();
  AddForce(velocity * -500.0f);
}

void RBody::ApplyForces() {
  if (!gravityBodySwitch) return;
  // Per wheel, as AddForceAtBodyPos(groundForce + sideReaction + R * bodyFrame, p); then
  // gravity, the engine's reaction (AddBodyTorque) and the aero force at its centre
  // (AddBodyForceAtBodyPos), in this order.
  const Columns rot(R);
  const __m128 com = Load3(centreOfMass);
  __m128 f = Load3(force);
  __m128 t = Load3(torque);
  if (car) {
    for (int i = 0; i < car->GetWheelCount(); i++) {
      const RWheel* w = car->GetWheel(i);
      const RSuspension* s = car->GetSuspension(i);
      const float py = w->centre.y - w->GetRadius() - w->GetPenetration();
      const __m128 p = _mm_setr_ps(s->position.x, py, s->position.z, 0);
      // The tyre force and the side reaction (world frame), the suspension's push and the
      // loose surface's drag (body frame) all act at the contact point: one force there.
      const float push = s->wheelForce + s->pitchForce + s->rollForce;
      const __m128 bodyFrame = _mm_add_ps(Load3(w->surfaceDrag), _mm_setr_ps(0, push, 0, 0));
      // GetGroundForce(): forwardAxis * tyreForce.z + lateralAxis * tyreForce.x.
      const __m128 ground =
          _mm_add_ps(_mm_mul_ps(Load3(w->forwardAxis), _mm_set1_ps(w->tyreForce.z)),
                     _mm_mul_ps(Load3(w->lateralAxis), _mm_set1_ps(w->tyreForce.x)));
      const __m128 F =
          _mm_add_ps(_mm_add_ps(ground, Load3(w->sideReaction)), rot.Rotate(bodyFrame));
      f = _mm_add_ps(f, F);
      t = _mm_add_ps(t, Cross(rot.Rotate(_mm_sub_ps(p, com)), F));
    }
  }
  f = _mm_add_ps(f, Load3(gravityForce));
  if (car) {
    const REngine* e = car->GetEngine();
    if (e->GetTorqueReaction() > 0)
      t = _mm_add_ps(t, rot.Rotate(_mm_setr_ps(0, 0, e->GetTorque() * e->GetTorqueReaction(), 0)));
  }
  const __m128 aero = rot.Rotate(Load3(aeroForce));
  f = _mm_add_ps(f, aero);
  t = _mm_add_ps(t, Cross(rot.Rotate(_mm_sub_ps(Load3(aeroCenter), com)), aero));
  Store3(f, force);
  Store3(t, torque);
  if (car && (car->GetFlags() & RCar::HOVER)) {
    AddBodyForceAtBodyPos(hoverForce[4], centreOfMass);
    for (int i = 0; i < car->GetWheelCount() && i < kHoverForces - 1; i++) {
      const RSuspension* s = car->GetSuspension(i);
      AddBodyForceAtBodyPos(hoverForce[i], s->position);
    }
  }
}
