/*
 * Simulates one wheel in 1 ms steps: PreStep finds the ground, load, slips and tyre forces,
 * CalcForces adds brakes, grip and suspension, CalcAccelerations derives the spin and vertical
 * accelerations, and Integrate applies them. The suspension's forces must be current before
 * CalcForces reads them. Penetration is negative while the tyre is pressed into the road. In tyre
 * coordinates z runs forward and x to the left, and the slips are relaxed states that persist
 * between steps. When the car defers the tyre model, it completes the evaluation through
 * FinishTyreForces.
 */
#include "sim/vehicle/rwheel.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "physics/tustinwheelspringdamper.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcardebugsettings.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rdifferential.h"
#include "sim/vehicle/rdriveline.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rperlin2d.h"
#include "sim/vehicle/rspringtyre.h"
#include "sim/vehicle/rsteeringwheel.h"
#include "sim/vehicle/rsuspension.h"
#include "zq/math/zqatanf.h"

namespace {

// An angle's bits: a cached sine or cosine is that of the very same bits (the sign of a zero
// angle included; a NaN's result is the same NaN again).
uint32_t Bits(float a) {
  return std::bit_cast<uint32_t>(a);
}

constexpr float kTwoPi = 6.28318530718f;
// The race profile's slot for wheel contact queries against the track.
constexpr int kProfileWheelRays = 1;
// The step also appears as the literal 1000.0f in CalcLoad and, halved, as 0.0005f in Integrate;
// these must change together.
constexpr float kDt = 0.001f;
// Contact velocities below this (m/s) are a standing tyre's jitter, not a direction of travel.
constexpr float kStandstillSpeed = 0.1f;

float WrapAngle(float a) {
  if (a >= 0 && a < kTwoPi) return a;  // what fmod would return, without its cost
  // fmod keeps the sign of its argument, so a negative remainder is moved up by one turn: -0.5
  // becomes about 5.783.
  a = std::fmod(a, kTwoPi);
  if (a < 0) a += kTwoPi;
  return a;
}

// A NaN fails both comparisons and passes through unchanged.
float Clamp(float v, float lo, float hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// std::fmin without the library call where neither is a NaN: the C library's fminf then returns
// a < b ? a : b (minss), as this does; NaNs still go to the library, for its rules on them.
float FMin(float a, float b) {
  if (std::isunordered(a, b)) return std::fmin(a, b);
  return a < b ? a : b;
}

}  // namespace

RWheel::RWheel(RCar* owner) : car(owner), tyreFilter(std::make_unique<TustinWheelSpringDamper>()) {
  name = "wheel";
  tanOptimalSlipAngle = std::tan(optimalSlipAngle);
  // The vertical tyre filter of dbg_car.tustin_tire: a 20 kg wheel on 20 kN/m and 4 kN.s/m over
  // a 240 kN/m tyre, at rest.
  tyreFilter->T = kDt;
  tyreFilter->m = 20;
  tyreFilter->ks = 20000;
  tyreFilter->cs = 4000;
  tyreFilter->kt = 240000;
  tyreFilter->ct = 0;
  // Compute follows the parameters it works from, and Init then places the filter at rest.
  tyreFilter->Compute();
  tyreFilter->Init(0, 0);
  // The caches' starting angles, +0 (the members' defaults).
  headingCos = std::cos(0.0f);
  headingSin = std::sin(0.0f);
  UpdateAxis();
}

RWheel::~RWheel() = default;

void RWheel::SetIndex(int i) {
  index = i;
  char buf[32];
  std::snprintf(buf, sizeof buf, "wheel%d", i);
  name = buf;
}

bool RWheel::IsFront() const {
  return suspension && suspension->position.z > 0;
}
bool RWheel::IsLeft() const {
  return suspension && suspension->position.x > 0;
}

// The suspension should be attached and loaded first: its position decides the Ackermann sign, the
// wheel centre and the distances to the centre of gravity.
bool RWheel::Load(const QInfo* info, const char* s) {
  char path[256];
  auto key = [&](const char* k) {
    std::snprintf(path, sizeof path, "%s.%s", s, k);
    return path;
  };
  auto getF = [&](const char* k, float def) { return info->GetFloat(key(k), def); };
  auto getI = [&](const char* k, int def) { return info->GetInt(key(k), def); };

  offset = DVector3(getF("x", 0), getF("y", 0), getF("z", 0));
  mass = getF("mass", 20);
  inertia = getF("inertia", 2.0f);
  // A wheel without size lets the car sink through the road.
  radius = workingRadius = info->GetFloatInRange(key("radius"), 0.25f, 0.01f, 5.0f);
  width = getF("width", 0.3f);
  tireRate = getF("tire_rate", 140000);
  tireDamping = getF("tire_damping", 0);
  loadDamping = getF("load_damping", 0);
  staticCamber = getF("camber", 0) / 57.29578f;
  float dir[3] = {0, 0, 0};
  info->GetFloats(key("travel.direction"), 3, dir, nullptr);
  // A missing or zero direction becomes straight up, so that Normalize has a length to divide by.
  if (dir[0] == 0 && dir[1] == 0 && dir[2] == 0) dir[1] = 1;
  travelDirection = DVector3(dir[0], dir[1], dir[2]);
  travelDirection.Normalize();
  maxBraking = getF("max_braking", 2000);
  brakingFactor = getF("braking_factor", 1);
  maxHandbrakeTorque = getF("max_handbrake_torque", maxBraking);
  // The flags are rebuilt from nothing, so a second Load drops options that the setup no longer
  // sets.
  wheelFlags = 0;
  if (getI("inboard_brakes", 0)) wheelFlags |= INBOARD_BRAKES;
  brakeHeating = getF("brake_heating", 1);
  brakeDissipation = getF("brake_dissipation", 1);
  brakeMaxTemp = getF("brake_max_temp", 1000);
  float lockDeg = getF("lock", 40);
  if (lockDeg < 0) {
    lockDeg = -lockDeg;
    qwarn("Wheel %d has lock<0; not allowed; setting it to %.2f", index,
          static_cast<double>(lockDeg));
  }
  lock = lockDeg / 57.29578f;
  toe = getF("toe", 0) / 57.29578f;
  ackermanFactor = getF("ackerman", 1);
  if (ackermanFactor < 0)
    qwarn("Wheel %d has ackermanFactor<0, is this intended? Normally it's >1", index);
  // The sign records the side: positive for a wheel at x > 0, negative otherwise. SetSteering uses
  // it to tell which wheel is on the inside of the turn.
  if (suspension && suspension->position.x <= 0) ackermanFactor = -ackermanFactor;
  if (getI("steering", 1)) wheelFlags |= STEERING;
  if (getI("reverse_steering", 0)) wheelFlags |= REVERSE_STEERING;
  if (getI("powered", 0)) {
    wheelFlags |= POWERED;
    powerGearing = getF("power_gearing", 1);
  }
  frictionRoad = getF("friction_road", 1);
  rollingCoeff = getF("rolling_coeff", 0);
  relaxationLengthLat = getF("tire_model.relaxation_length_lat", 0.91f);
  relaxationLengthLong = getF("tire_model.relaxation_length_long", 0.091f);
  dampingSpeed = getF("tire_model.damping_speed", 0);
  dampingCoefficientLat = getF("tire_model.damping_coefficient_lat", 0);
  dampingCoefficientLong = getF("tire_model.damping_coefficient_long", 0);
  dampingPredictLat = getF("tire_model.damping_predict_lat", 0.5f);
  dampingPredictLong = getF("tire_model.damping_predict_long", 0.06f);

  char prefix[256];
  std::snprintf(prefix, sizeof prefix, "%s.pacejka", s);
  pacejka.Load(info, prefix, car ? car->GetCarDir() : ".");
  optimalSlipRatio = getF("pacejka.optimal_slipratio", 0.1f);
  optimalSlipAngle = getF("pacejka.optimal_slipangle", 0.1f);
  // The cached tangent has to follow the angle just read, since CalcCombinedSlip divides by it.
  tanOptimalSlipAngle = std::tan(optimalSlipAngle);
  slip2fcVelocityFactor = getF("curves.slip2fc.velocity_factor", 0);

  // Reset places the centre, which the vertical distance below needs. It also clears the spin, so
  // the starting spin is set after it.
  Reset();
  if (offset.x != 0) {
    qwarn("Wheel %d has x offset; use wheel%d.model.offset.x instead! Resetting to 0.", index,
          index);
    qwarn("(wheel offsets don't add to trackwidths)");
    offset.x = 0;
  }
  if (car && suspension) {
    const DVector3& cg = car->GetCG();
    distCGLat = suspension->position.x - cg.x;
    distCGVert = centre.y - cg.y;
    distCGLong = suspension->position.z - cg.z;
    distCG = std::sqrt(distCGLat * distCGLat + distCGLong * distCGLong);
  }
  EvaluateModel(1000.0f, 0, 0, 0);
  const RCarDebugSettings* dbg = car ? &car->GetDebugSettings() : nullptr;
  SetSpin(dbg ? dbg->wheelRotV : 0.0f);

  std::snprintf(prefix, sizeof prefix, "%s.tramond", s);
  // The spring tyre starts from this wheel's own rates, and its file keys then override them one
  // by one. DetermineDamping comes first because it may replace the damping times copied into ct
  // and cs. The model is evaluated again afterwards because that call leaves it at the static
  // load.
  if (info->PathExists(prefix)) {
    springTyre = std::make_unique<RSpringTyre>();
    springTyre->kn = tireRate;
    springTyre->cn = 0;
    DetermineDamping();
    EvaluateModel(2000.0f, 0, 0, 0);
    springTyre->kt = pacejka.GetLongitudinalStiffness() * 100;
    springTyre->ks = pacejka.GetLateralStiffness();
    springTyre->ct = dampingPredictLong;
    springTyre->cs = dampingPredictLat;
    // Radius over relaxation length turns wheel angle into relaxation: 0.3 over 0.091 gives about
    // 3.3. A length near zero switches the term off instead of dividing by it.
    springTyre->relaxationT = relaxationLengthLong <= 0.00001f ? 0 : radius / relaxationLengthLong;
    springTyre->relaxationS = relaxationLengthLat <= 0.00001f ? 0 : radius / relaxationLengthLat;
    springTyre->Load(info, prefix);
  }
  return true;
}

// Takes newtons, degrees and percent; the model itself is fed kilonewtons. The results stay in
// pacejka until the next evaluation.
void RWheel::EvaluateModel(float loadN, float saDeg, float srPercent, float camberDeg) {
  pacejka.SetInputs(loadN * 0.001f, saDeg, srPercent, camberDeg);
  pacejka.Calculate();
}

void RWheel::Reset() {
  if (suspension)
    centre = DVector3(offset.x + suspension->position.x,
                      offset.y + suspension->position.y - suspension->restLength,
                      offset.z + suspension->position.z);
  else
    centre = offset;
  verticalVelocity = verticalAcceleration = 0;
  rotV = spin = rotA = 0;
  rotAngle = heading = steerAngle = 0;
  slipAngle = tanSlipAngle = relaxedTanSlip = 0;
  slipRatio = relaxedSlip = prevLongVelocity = prevLatVelocity = 0;
  skidStrip = -1;
  longDirection = 1;
  if (springTyre) springTyre->Reset();
}

void RWheel::SetSteering(float a) {
  a = Clamp(a, -lock, lock);
  if (wheelFlags & REVERSE_STEERING) a = -a;
  steerAngle = a;
  const float f = ackermanFactor;
  // The inner wheel turns further. With a factor of 1.2 and an angle of 0.1, the left wheel gets
  // 0.12 while the right one, whose factor is -1.2, keeps 0.1; at -0.1 the roles swap. This
  // follows the clamp, so the inner wheel may exceed its lock.
  if ((f > 0 && a > 0) || (f < 0 && a < 0)) steerAngle = a * std::fabs(f);
}

// The step's parts are inlined into it (the same operations, without six calls and their
// reloads of the car and its settings); the tyre forces stay one call, which spills fewer values.
[[gnu::flatten]] void RWheel::PreStep() {
  tyreForce = tyreForceCar = totalForce = DVector3();
  roadTorque = brakeTorque = rollingTorque = brakeForce = 0;
  surfaceDrag = DVector3();
  const RBody* body = car->GetBody();
  // Toe follows the travel: with a change of 0.1 per metre, a suspension compressed by 0.05 m adds
  // 0.005 rad.
  heading =
      steerAngle + toe - (suspension->length - suspension->restLength) * suspension->toeChangePerM;

  contactCar = centre - DVector3(0, radius, 0);
  contactWorld = body->BodyToWorld(contactCar);
  const DVector3 up = car->GetStepUp();
  const DVector3 down = -up;
  RCarHost* host = car->GetHost();
  const RGround* ground = car->GetStepGround();
  surfaceHit.surface = nullptr;
  host->PushProfile(kProfileWheelRays);
  // The ray starts one unit of up above the contact point and reaches 2 m, so it also finds a road
  // that the tyre has already sunk into. A road 0.02 m above the contact point gives a penetration
  // of -0.02.
  const bool hit = ground && ground->CastRay(contactWorld + up, down, 2.0f, &surfaceHit);
  host->PopProfile();
  if (hit) {
    penetration = (surfaceHit.point - contactWorld).Dot(down);
  } else {
    // A miss is made to look like flat ground out of reach: the normal still gives CalcOrientation
    // a usable plane, and the positive penetration yields no load.
    surfaceHit.surface = nullptr;
    surfaceHit.normal = up;
    penetration = 1.0f;
  }
  contactMid = contactWorld + down * (penetration * 0.5f);

  // The order matters: the axes and heading are needed to rotate velocities into the tyre, the
  // load decides contact, and the combined slip needs both separate slips.
  CalcOrientation();
  CalcLoad(up);
  // Network cars get orientation and load for this step but no slips or tyre forces.
  if (car->GetFlags() & RCar::NETWORK_CAR) return;
  CalcSlipAngle();
  CalcSlipRatio();
  CalcGroundCamber();
  const RCarDebugSettings& dbg = car->GetDebugSettings();
  if (dbg.frictionCircleMethod == 3 || dbg.frictionCircleMethod == 4) CalcCombinedSlip();
  CalcSlipVelocity();
  CalcTyreForces();
  if (springTyre) StepSpringContact();
}

void RWheel::CalcOrientation() {
  const RCarDebugSettings& dbg = car->GetDebugSettings();
  if (!dbg.enableCamber)
    displayCamber = 0;
  else if (!IsInContact())
    displayCamber = staticCamber;
  camber =
      staticCamber + (suspension->length - suspension->restLength) * suspension->camberChangePerM;
  if (IsSteering()) camber += suspension->camberChangeSteering * heading;
  // Mirrored on the left, so that one camber value in the setup leans both wheels of an axle
  // symmetrically.
  if (IsLeft()) camber = -camber;
  // Rebuilding the axis costs trigonometry, so it is done when the heading or camber differs from
  // the cached pair.
  if (Bits(heading) != axisHeadingBits || Bits(camber) != axisCamberBits) UpdateAxis();
  spinAxis = car->GetBody()->BodyDirToWorld(axisCar);
  // Crossing with the ground normal puts both axes in the road plane. With the spin axis along +x
  // and a normal along +y, forward comes out as +z.
  forwardAxis.Cross(spinAxis, surfaceHit.normal);
  forwardAxis.Normalize();
  lateralAxis.Cross(surfaceHit.normal, forwardAxis);
}

void RWheel::CalcLoad(const DVector3& up) {
  const RCarDebugSettings& dbg = car->GetDebugSettings();
  // Road bumps: the surface's noise at the contact, for cars driven here (AI and network cars
  // skip it), fading in with the tyre's speed. Globally bumped surfaces (type 5) take the
  // track's bump value, which no track sets: they stay flat.
  bumpOffset = 0;
  const RGroundSurface* ground = surfaceHit.surface;
  if (ground && ground->noise && ground->bumpAmplitude > 0 && ground->type != 5 &&
      !(car->GetFlags() & (RCar::AI_DRIVEN | RCar::NETWORK_CAR)))
    bumpOffset = RoadBump(*ground, dbg.roadNoiseFactor);
  penetration += bumpOffset;
  if (penetration < -dbg.maxTirePenetration) penetration = -dbg.maxTirePenetration;
  // With the road switched off, any positive value keeps the tyre clear of the ground.
  if (!dbg.wheelRoad) penetration = 0.1f;
  penetrationVelocity = (penetration - prevPenetration) * 1000.0f;
  prevPenetration = penetration;
  if (penetration < 0) {
    stateFlags |= 1;
    // The velocity is negative while the tyre sinks in, so damping then adds load. At -0.02 m with
    // 140000 N/m the spring gives 2800 N; coming from -0.019 m the velocity is -1 m/s, and a
    // damping of 500 adds 500 N. A negative result is cut to zero because the road can't pull the
    // tyre down.
    load = -penetration * tireRate - tireDamping * penetrationVelocity;
    if (load < 0) load = 0;
    if (load > dbg.maxForce) load = dbg.maxForce;
  } else {
    stateFlags &= ~1;
    load = 0;
  }
  const DVector3 normalForce = surfaceHit.normal * load;
  // On a slope the force along the normal is split. A normal of (0.6, 0.8, 0) and 1000 N leave a
  // load of 800 N along up and a side reaction of 600 N along x.
  load = normalForce.Dot(up);
  sideReaction = normalForce - up * load;
  workingRadius = radius;
}

// Out of the step's body (most surfaces and cars have no bumps): fewer values to keep in
// registers around it. The same operations as inline.
[[gnu::noinline]] float RWheel::RoadBump(const RGroundSurface& ground, float noiseFactor) const {
  float bump = ground.bumpAmplitude * ground.noise->Evaluate(contactWorld.x, contactWorld.z);
  // PreStep computes the load before the slip angle, so this speed is from the previous step. With
  // a noise factor of 1, bumps have 30% of their height at 1 m/s and full height from about 3.3
  // m/s.
  const float s = velocityTyre.Length() * 0.3f * noiseFactor;
  if (s < 1) bump *= s;
  return bump;
}

// Rare parts of the step (a combined-slip friction circle; faster than the relaxation length
// can follow), kept out of its body like the bumps.
[[gnu::noinline]] void RWheel::CalcCombinedSlip() {
  // Each slip is measured in units of its own optimum, so a combined value of 1 marks the peak:
  // 0.6 and 0.8 combine to exactly 1.
  normalisedLatSlip = tanSlipAngle / tanOptimalSlipAngle;
  normalisedLongSlip = slipRatio / optimalSlipRatio;
  combinedSlip =
      std::sqrt(normalisedLatSlip * normalisedLatSlip + normalisedLongSlip * normalisedLongSlip);
}

[[gnu::noinline]] void RWheel::SetFastSlipAngle(float vx, float vz) {
  slipAngle = std::atan2(vx, vz);
  tanSlipAngle = std::tan(slipAngle);
  relaxedTanSlip = 0;
}

void RWheel::CalcSlipAngle() {
  const RCarDebugSettings& dbg = car->GetDebugSettings();
  if (!IsInContact() || dbg.noSA) {
    slipAngle = tanSlipAngle = relaxedTanSlip = 0;
    velocityCar = velocityTyre = DVector3();
    return;
  }
  const RBody* body = car->GetBody();
  // The velocity is taken at the suspension's place in plan but at the height of the centre of
  // gravity, not at the contact point.
  const DVector3 point(suspension->position.x, car->GetCG().y, suspension->position.z);
  velocityCar = body->WorldDirToBody(body->GetPointVelocity(point));
  CarToTyre(velocityCar, &velocityTyre);
  const float vx = velocityTyre.x, vz = velocityTyre.z;
  const float L = relaxationLengthLat;
  // Beyond half a relaxation length per step the lagged update below would become too coarse, so
  // the angle is taken directly from the velocities. With a length of 0.91 m that starts at 455
  // m/s.
  if (vz * kDt / L > 0.5f) {
    SetFastSlipAngle(vx, vz);
  } else {
    // A standing tyre's lateral velocity jitters about zero while its deflection holds the car;
    // only a reversal beyond that jitter damps the deflection.
    if (std::fabs(vx) > kStandstillSpeed) {
      if ((vx > 0 && prevLatVelocity < 0) || (vx < 0 && prevLatVelocity > 0))
        relaxedTanSlip *= dbg.dampSRReversal;
      prevLatVelocity = vx;
    }
    const float u = std::fabs(vz);
    // At constant speed the state settles at vx / |vz|, for example 0.1 for 1 m/s sideways at 10
    // m/s forward. It gets there over a rolling distance and not a fixed time, as real carcass
    // deflection does.
    const float rate = vx / L - u / L * relaxedTanSlip;
    relaxedTanSlip += rate * kDt;
    tanSlipAngle = relaxedTanSlip;
    // At low speed a share of the rate is added as damping. It goes into the output and not into
    // relaxedTanSlip, so it does not accumulate.
    if (u < 1 && std::fabs(vx) < 1) tanSlipAngle += rate * dampingPredictLat;
    tanSlipAngle = Clamp(tanSlipAngle, -dbg.maxTanSA, dbg.maxTanSA);
    slipAngle = zqAtanf(tanSlipAngle);  // the library's atanf, bit for bit, inline
    if (dbg.frictionCircleMethod == 3 || dbg.frictionCircleMethod == 4)
      tanSlipAngle = std::tan(slipAngle);
  }
}

void RWheel::CalcSlipRatio() {
  if (!IsInContact()) {
    slipRatio = relaxedSlip = prevLongVelocity = 0;
    return;
  }
  const RCarDebugSettings& dbg = car->GetDebugSettings();
  const float vz = velocityTyre.z;
  const float L = relaxationLengthLong;
  const float wr = spin * workingRadius;
  // The longitudinal length is much shorter: at 0.091 m the direct formula takes over above 45.5
  // m/s. There a wheel surface at 55 m/s on a car at 50 m/s gives a ratio of 0.1, and a locked
  // wheel gives -1.
  if (vz * kDt / L > 0.5f) {
    slipRatio = wr / vz - 1;
  } else {
    // The direction of travel changes only beyond the standstill jitter: at rest it would
    // flip every step, and with it the sign of the tyre's force and its deflection.
    if (std::fabs(vz) > kStandstillSpeed) {
      const float direction = vz < 0 ? -1.0f : 1.0f;
      // The rate below changes sign with the direction of travel, so the stored deflection must be
      // negated at a reversal to keep meaning the same stretch.
      if (direction != longDirection) relaxedSlip *= -dbg.dampSRReversal;
      longDirection = direction;
      prevLongVelocity = vz;
    }
    const float u = std::fabs(vz);
    // relaxedSlip carries the opposite sign of slipRatio. Forward at 20 m/s with the tyre surface
    // at 22 it settles at -0.1, and the final negation gives 0.1. In reverse at -20 and -22 the
    // result is 0.1 again; CalcForces restores the direction through longDirection.
    const float rate = longDirection < 0 ? (wr - vz) / L - u / L * relaxedSlip
                                         : (vz - wr) / L - u / L * relaxedSlip;
    relaxedSlip += kDt * rate;
    float s = relaxedSlip;
    // At walking pace the deflection alone is an undamped spring between the tyre and the road,
    // which keeps a braked car rocking and creeping; like the lateral slip it gets a damping
    // term, kept within what the 1 ms step can integrate against the wheel's own inertia.
    if (u < 1 && std::fabs(vz - wr) < 1) {
      // The '89 set's stiffness is per percent of slip, the Magic Formula's per unit slip.
      const float perUnitSlip = pacejka.GetModel() == RPacejka::PACEJKA89 ? 100.0f : 1.0f;
      const float k =
          workingRadius * workingRadius * pacejka.GetLongitudinalStiffness() * perUnitSlip;
      float tau = dampingPredictLong;
      // With inertia 2, L 0.091 and k 9000 the limit is 0.091 / 9, about 0.010, so the default
      // damping time of 0.06 is cut to that. A stiffer tyre or a lighter wheel lowers the limit.
      if (k > 0) tau = FMin(tau, 0.5f * inertia * L / (kDt * k));
      s += rate * tau;
    }
    slipRatio = -Clamp(s, -1.5f, 1.5f);
  }
}

void RWheel::CalcGroundCamber() {
  const RCarDebugSettings& dbg = car->GetDebugSettings();
  // Without contact or with camber disabled, the value from CalcOrientation stands.
  if (IsInContact() && dbg.enableCamber) ApplyGroundCamber();
}

// Out of the step's body, like the bumps.
[[gnu::noinline]] void RWheel::ApplyGroundCamber() {
  const RCarDebugSettings& dbg = car->GetDebugSettings();
  const float x = surfaceHit.normal.Dot(spinAxis);
  // Replaces the suspension's camber by the lean against the actual road surface. Rounding can
  // push the product slightly past 1, where asin has no result. CalcOrientation computes camber
  // afresh each step, so this value does not feed back into the spin axis.
  camber = std::fabs(x) > 1 ? 0.0f : std::asin(x);
  displayCamber = IsLeft() ? -camber : camber;
  displayCamber = Clamp(displayCamber, -dbg.maxCamberRad, dbg.maxCamberRad);
}

void RWheel::CalcSlipVelocity() {
  DVector3 surfaceVel;
  TyreToCar(DVector3(0, 0, spin * radius), &surfaceVel);
  // The difference between tread speed and car velocity: a tyre of radius 0.3 spinning at 50 rad/s
  // on a car moving at 15 m/s along its heading has none.
  slipVelocityVector = surfaceVel - velocityCar;
  slipVelocity = slipVelocityVector.Length();
  // The slip-to-friction curve needs the curve files of the car; without one the factor is 1.
  frictionFactor = 1;
}

// Kept out of the step's body (see PreStep).
[[gnu::noinline]] void RWheel::CalcTyreForces() {
  const RCarDebugSettings& dbg = car->GetDebugSettings();
  float fz = load;
  if (dbg.useSuspAsLoad) fz = IsInContact() ? suspension->wheelForce : 0.0f;
  const float speed2 = velocityTyre.SquaredLength();
  // Camber fades in with the square of the speed below 1 m/s, so at 0.5 m/s a quarter of it
  // counts. This keeps a leaning wheel from pushing a parked car sideways.
  const float modelCamber = (speed2 < 1 ? camber * speed2 : camber) * 57.29578f;
  const float saDeg = -slipAngle * 57.29578f;
  const float srPercent = slipRatio * 100.0f;
  bool fade = true;
  const int method = dbg.frictionCircleMethod;
  if (pacejka.GetModel() == RPacejka::MF52 || (method != 3 && method != 4)) {
    pacejka.SetInputs(fz * 0.001f, saDeg, srPercent, modelCamber);
    // The car may evaluate this tyre together with the others of the step; it then finishes
    // the forces. A spring tyre works on the results at once, so it is never left over.
    if (!springTyre && car->DefersTyreModel(index)) return;
    // Reached when the model is evaluated here. On the deferred path above just the inputs are
    // set, and tyreForce stays zero until the car has run the model and called FinishTyreForces.
    pacejka.Calculate();
  } else if (combinedSlip < 0.00001f) {
    // The scales further down divide by the combined slip, so a slip of practically zero is
    // evaluated as exactly zero and leaves early.
    EvaluateModel(fz, 0, 0, modelCamber);
    fade = false;
  } else {
    if (method == 4) {
      EvaluateModel(fz, saDeg, srPercent, modelCamber);
    } else {
      // Method 3 looks up both curves at the combined slip, keeping each slip's sign, whereas
      // method 4 uses the separate slips. Either way each force is then scaled by its share.
      const float sa =
          (slipAngle >= 0 ? -1.0f : 1.0f) * combinedSlip * optimalSlipAngle * 57.29578f;
      const float sr = (slipRatio >= 0 ? 1.0f : -1.0f) * combinedSlip * optimalSlipRatio * 100.0f;
      EvaluateModel(fz, sa, sr, modelCamber);
    }
    if (combinedSlip > dbg.maxSlipLen) combinedSlip = dbg.maxSlipLen;
    const float c = combinedSlip;
    // With normalised slips of 0.6 lateral and 0.8 longitudinal the combined slip is 1, so Fy
    // keeps 60% and Fx 80%. When maxSlipLen has cut the combined slip the quotients grow, hence
    // the limit of 1.
    float latScale = std::fabs(tanSlipAngle) / (tanOptimalSlipAngle * c);
    float longScale = std::fabs(slipRatio) / (optimalSlipRatio * c);
    if (latScale > 1) latScale = 1;
    if (longScale > 1) longScale = 1;
    pacejka.SetFy(pacejka.GetFy() * latScale);
    pacejka.SetMz(pacejka.GetMz() * latScale);
    pacejka.SetFx(pacejka.GetFx() * longScale);
  }
  FinishTyreForces(fade);
}

void RWheel::FinishTyreForces(bool fade) {
  if (fade) {
    const float bodySpeed2 = car->GetBody()->velocity.SquaredLength();
    // The aligning moment fades out with the square of the body's speed below 1 m/s, so it doesn't
    // twist the steering of a standing car.
    if (bodySpeed2 < 1) pacejka.SetMz(pacejka.GetMz() * bodySpeed2);
  }
  if (surfaceHit.surface && surfaceHit.surface->frictionFactor != 1.0f) {
    const float f = surfaceHit.surface->frictionFactor;
    pacejka.SetFx(pacejka.GetFx() * f);
    pacejka.SetFy(pacejka.GetFy() * f);
    pacejka.SetMz(pacejka.GetMz() * f);
    // The maxima are scaled with the forces because ApplyFrictionCircle works with their ratio,
    // which the surface must not change.
    pacejka.SetMaxFx(pacejka.GetMaxFx() * f);
    pacejka.SetMaxFy(pacejka.GetMaxFy() * f);
  }
  tyreForce = DVector3(pacejka.GetFy(), 0, pacejka.GetFx());
}

void RWheel::StepSpringContact() {
  DVector3 slipTyre;
  CarToTyre(slipVelocityVector, &slipTyre);
  springTyre->SetInputs(penetration > 0 ? 0.0f : penetration, -slipTyre.z, slipTyre.x, spin,
                        radius);
  springTyre->Step(kDt);
  // Replaces the load found by CalcLoad. The spring's normal force is negative under compression,
  // hence the sign. The horizontal tyre force is cleared here and filled from the spring tyre in
  // CalcForces.
  load = -springTyre->normalForce;
  tyreForce.x = tyreForce.z = 0;
}

void RWheel::CalcForces() {
  const RCarDebugSettings& dbg = car->GetDebugSettings();
  // The slip ratio is measured along the direction of travel, so longDirection turns the force
  // back into the tyre's own forward axis.
  float fx = pacejka.GetFx() * frictionFactor * longDirection;
  if (springTyre) fx = springTyre->longForce;

  float b = car->GetBrakes();
  if (car->GetFlags() & RCar::ABS_ON) {
    b *= car->GetAbsBrakingFactor();
    if (b > 1) b = 1;
  }
  float e = b * maxBraking;
  if (IsHandbrakeWheel()) e += car->GetDriveLine()->GetHandbrake() * maxHandbrakeTorque;
  float brake = brakingFactor * e;
  // The brake takes the sign of the spin, so that subtracting it in brakeTorque opposes the
  // rotation either way.
  if (spin < 0) brake = -brake;
  brakeForce = brake / workingRadius;
  // The road reacts against the wheel: 1000 N of forward force at a working radius of 0.3 m slows
  // the spin with 300 Nm.
  roadTorque = -workingRadius * fx;
  rollingTorque = workingRadius * (spin > 0 ? -rollingCoeff : rollingCoeff) * load;
  if (surfaceHit.surface) rollingTorque *= surfaceHit.surface->rollingResistanceFactor;
  brakeTorque = rollingTorque - brakeForce * workingRadius;

  float fy = pacejka.GetFy() * frictionFactor;
  if (springTyre) fy = springTyre->latForce;
  if (!dbg.lateralTireForces) {
    fy = 0;
    // The model's value is cleared as well, since ApplyFrictionCircle rebuilds the lateral force
    // from it.
    pacejka.SetFy(0);
  }
  const float grip = car->GetEffectiveGrip();
  fy *= grip;
  fx *= grip;
  const float weather = car->GetStepWeatherGrip();
  fy *= weather;
  fx *= weather;
  tyreForce = DVector3(fy, 0, fx);

  const float d = surfaceHit.surface ? surfaceHit.surface->dragCoefficient : 0.0f;
  if (d == 0) {
    surfaceDrag = DVector3();
  } else {
    CalcSurfaceDrag(d);
  }
  gravityForce = car->GetBody()->WorldDirToBody(DVector3(0, -car->GetStepGravity() * mass, 0));

  const float a = suspension->antiPitch;
  if (a != 0) {
    suspension->pitchForce = AntiPitchForce(a, fx);
  } else {
    suspension->pitchForce = 0;
  }
  const float dxr = suspension->rollCenter.x - contactCar.x;
  // The lateral force acts through the line from the contact point to the roll centre. A roll
  // centre 0.1 m higher and 0.75 m to the side turns 3000 N of lateral force into 400 N vertical.
  // Directly above the contact the quotient has no value, so the force is zero.
  suspension->rollForce = dxr == 0 ? 0.0f : (suspension->rollCenter.y - contactCar.y) * fy / dxr;
  if (dbg.noJackPitch) suspension->pitchForce = 0;
  if (dbg.noJackRoll) suspension->rollForce = 0;

  const DVector3& sf = suspension->forceOnWheel;
  totalForce = DVector3(
      fy + gravityForce.x + sf.x,
      sf.y + gravityForce.y + tyreForce.y + load - suspension->pitchForce - suspension->rollForce,
      sf.z + gravityForce.z + fx);

  // These two adjustments change the horizontal tyre force after totalForce was summed. The
  // vertical sum, which Integrate uses, is not affected. They must precede the steering block,
  // which takes its caster and kingpin torques from the adjusted force.
  if (dbg.applyFrictionCircle) ApplyFrictionCircle();

  if (dbg.wheelLockAdjust && !(car->GetFlags() & RCar::AI_DRIVEN) &&
      pacejka.GetModel() == RPacejka::PACEJKA89)
    BlendLockedForce();

  if (IsSteering()) {
    aligningTorque = pacejka.GetMz();
    const float steerRatio = car->GetSteeringWheel()->GetRatio();
    // The rack gears torque down towards the driver: with a ratio of 15, an aligning torque of 30
    // Nm arrives as 2 Nm.
    const float s = steerRatio != 0 ? 1.0f / steerRatio : 1.0f;
    steeringTorque = aligningTorque * s;
    pneumaticTrail = std::fabs(tyreForce.x) > 0.00001f ? steeringTorque / tyreForce.x : 0.0f;
    casterTorque = tyreForce.x * suspension->casterOffset;
    kingpinTorque = suspension->kingpinOffset * tyreForce.z;
    steeringTorque += s * casterTorque + s * kingpinTorque;
    const float v2 = velocityTyre.SquaredLength();
    if (v2 < 1) steeringTorque *= v2;
  } else {
    aligningTorque = steeringTorque = pneumaticTrail = casterTorque = kingpinTorque = 0;
  }
}

// The branches of the force step that few wheels take, kept out of it: the common path then
// needs fewer registers saved and restored on every call. The same operations as inline.
[[gnu::noinline]] void RWheel::CalcSurfaceDrag(float d) {
  surfaceDrag = DVector3(-1000 * d * velocityCar.x, 0, -1000 * d * velocityCar.z);
  // The drag is kept to the larger of twice the load and the tyre force. With a coefficient of 0.5
  // at 10 m/s the formula gives 5000 N, but at a load of 2000 N and a tyre force of 1500 N just
  // 4000 N remain.
  const float maxLen = std::fmax(2 * load, tyreForce.Length());
  if (surfaceDrag.Length() > maxLen) surfaceDrag.SetLength(maxLen);
}

[[gnu::noinline]] float RWheel::AntiPitchForce(float a, float fx) const {
  const float wb = car->GetWheelBase() > 0.00001f ? car->GetWheelBase() : 0.00001f;
  // With an anti-pitch of 0.5, a centre of gravity 0.5 m above the contact, a wheelbase of 2.5 m
  // and 2000 N of drive force this gives 400 N, negated at the front. The floor on the wheelbase
  // avoids a division by zero.
  const float pf = a * ((car->GetCG().y - contactCar.y) / wb) * fx * 2;
  return IsFront() ? -pf : pf;
}

[[gnu::noinline]] void RWheel::BlendLockedForce() {
  if (-optimalSlipRatio > slipRatio * longDirection) {
    // The blend runs from 0 at the optimal slip to 1 at a locked wheel. With an optimum of 0.1, a
    // ratio of -0.55 gives 0.45 / 0.9 = 0.5.
    lockBlend = Clamp((-optimalSlipRatio - slipRatio) / (1 - optimalSlipRatio), 0, 1);
    const float v = velocityTyre.Length();
    if (v > 0.00001f) {
      // The force keeps its size but turns towards the direct opposite of the motion, as for a
      // sliding block: a locked wheel can't steer. F is taken before x is overwritten.
      const float F = tyreForce.Length() / v;
      tyreForce.x = lockBlend * F * (-velocityTyre.x) + (1 - lockBlend) * tyreForce.x;
      tyreForce.z = (1 - lockBlend) * tyreForce.z + lockBlend * F * (-velocityTyre.z);
    }
  } else {
    lockBlend = 0;
  }
}

void RWheel::ApplyFrictionCircle() {
  const int method = car->GetDebugSettings().frictionCircleMethod;
  const float mfx = pacejka.GetFx(), mfy = pacejka.GetFy();
  const float maxX = pacejka.GetMaxFx(), maxY = pacejka.GetMaxFy();
  switch (method) {
    case 0:
      if (frictionFactor * maxX > 0.00001f) {
        // The longitudinal force goes first and the lateral one gets the rest of the circle: at
        // 60% of maxX, 80% of the lateral force is left.
        const float b = mfx / maxX;
        // Beyond the peak (possible with a negative vertical shift) nothing lateral is left.
        tyreForce.x = b * b < 1 ? std::sqrt(1 - b * b) * mfy : 0.0f;
      }
      break;
    case 1:
      if (std::fabs(maxY) >= 0.00001f && std::fabs(maxX) >= 0.00001f) {
        const float f = (mfx / maxX) * (mfx / maxX) + (mfy / maxY) * (mfy / maxY);
        // Forces inside the ellipse stay as they are. Outside, both shrink by the same factor,
        // which keeps their direction: both at their maximum give f = 2 and are divided by 1.414.
        if (f > 1) {
          const float r = std::sqrt(f);
          tyreForce.z = mfx / r;
          tyreForce.x = mfy / r;
        }
      }
      break;
    case 2:
    case 3:
    case 4:
      break;
    default:
      if (car->WarnFrictionCircleOnce())
        qwarn("RWheel(%d); unknown friction circle method %d", index, method);
      break;
  }
}

void RWheel::CalcAccelerations() {
  // A wheel on a differential takes its acceleration from there, so the differential must have
  // been computed for this step. A side locked by the brake stays at zero.
  if (differential) {
    rotA = differential->IsBrakeLocked(differentialSide)
               ? 0.0f
               : differential->GetOutputAcceleration(differentialSide);
  } else {
    float driven = roadTorque;
    if (IsPowered()) {
      const RDriveLine* dl = car->GetDriveLine();
      // With the driveline locked the engine's torque reaches the gearbox directly; otherwise just
      // what the clutch transmits does.
      const float drive =
          dl->IsLocked() ? car->GetEngine()->GetTorque() : dl->GetClutchTorqueApplied();
      driven += car->GetGearBox()->GetRatio() * powerGearing * drive;
    }
    rotA = (driven + HoldingTorque(driven)) / inertia;
  }
  TyreToCar(tyreForce, &tyreForceCar);
  acceleration = DVector3(0, totalForce.y / mass, 0);
}

float RWheel::HoldingTorque(float driven) const {
  // Brake and rolling resistance are friction: they oppose the spin, and a wheel that they can
  // bring to rest within the step stays at rest instead of being turned the other way.
  const float capacity = std::fabs(brakeForce * workingRadius) + std::fabs(rollingTorque);
  // The torque that ends this step at exactly zero spin. With spin 0.1, inertia 2 and a driven
  // torque of -50 it is -200 + 50 = -150; if brake and rolling resistance together can supply 150
  // Nm, the wheel stops.
  const float stop = -spin * inertia / kDt - driven;
  if (std::fabs(stop) <= capacity) return stop;
  return brakeTorque;
}

void RWheel::Integrate() {
  if (car->GetFlags() & RCar::FROZEN) return;
  const float ambient = car->GetStepAmbientTemperature();
  // brakeForce has the sign of the spin, so the product heats the brake whichever way the wheel
  // turns.
  brakeTemperature += spin * brakeForce * kDt * brakeHeating;
  brakeTemperature -= (brakeTemperature - ambient + car->GetSpeed()) * brakeDissipation;
  brakeTemperature = Clamp(brakeTemperature, ambient, brakeMaxTemp);
  // A network car's wheel just turns at the spin it already has; its suspension is not integrated
  // here.
  if (car->GetFlags() & RCar::NETWORK_CAR) {
    rotAngle = WrapAngle(rotAngle + spin * kDt);
    return;
  }
  const float prev = spin;
  spin = Clamp(spin + rotA * kDt, -1000.0f, 1000.0f);
  const bool reversed = (prev > 0 && spin < 0) || (prev < 0 && spin > 0);
  if (differential) {
    if (reversed) {
      // The tyre's deflections stay: they are what holds a car that the brake stops.
      differential->SetBrakeLocked(differentialSide);
      spin = 0;
    }
  } else {
    // A wheel without a differential may not cross zero in one step. On a reversal rotV keeps a
    // tiny value of the new sign, while spin is set to zero further down. Starting from rest, the
    // first step gives 0.0001 rad/s and the next one accelerates normally.
    if (prev >= 0 && spin < 0) spin = -0.0001f;
    if (prev <= 0 && spin > 0) spin = 0.0001f;
  }
  rotV = spin;
  rotAngle = WrapAngle(rotAngle + spin * kDt);
  if ((prev > 0 && spin < 0) || (prev < 0 && spin > 0)) spin = 0;

  // Vertical motion against the suspension.
  const RCarDebugSettings& dbg = car->GetDebugSettings();
  if (dbg.tustinTire) {
    IntegrateTustin();
    return;
  }
  const float m = mass;
  float F = totalForce.y;
  const float v = verticalVelocity;
  float fd = -suspension->damperForce;
  const float c = suspension->GetDampingCoefficient();
  float correction = 0;
  if (dbg.damperCorrectMethod == 2) {
    if (std::fabs(c) >= 0.00001f) {
      // The speed at which the damper balances the other forces. If it lies between the old and
      // the new speed, the plain step would overshoot it, and the correction makes the step end
      // there. With m 20, c 40000, v 1 and no other force, F is -40000 and would give -1 m/s; a
      // correction of 20000 ends at 0.
      const float vb = (F - fd) / c;
      const float vNext = v + F / m * kDt;
      const float lo = v < vNext ? v : vNext, hi = v < vNext ? vNext : v;
      if (vb > lo && vb < hi) correction = m * (vb - v) / kDt - (F - fd) - fd;
    }
  } else if (dbg.damperCorrectMethod == 1) {
    if (std::fabs(v) > 0.00001f && ((v > 0 && F * kDt / m < -v) || (v < 0 && F * kDt / m > -v)))
      correction = (m * (-v) / kDt - F) * 0.5f;
  }
  if (correction != 0) {
    F += correction;
    fd += correction;
    suspension->wheelForce += correction;
    suspension->forceOnWheel.y -= correction;
  }
  float dv;
  if (dbg.suspImplicitIntegration) {
    // Spring and damper are solved with the speed at the end of the step, the remaining forces
    // with their current value. This keeps stiff settings stable: with m 20 and c 4000 the
    // damper's change of speed is divided by 1.2. k is the negative spring rate, so the spring's
    // divisor grows as well.
    const float fs = -suspension->springForce;
    const float fo = F - (fd + fs);
    const float k = -suspension->GetSpringRate();
    verticalAcceleration = fo / m;
    dv = (fd * kDt / m) / (c * kDt / m + 1) + (k * v * kDt + fs) / (m / kDt - k * kDt) +
         fo * kDt / m;
  } else {
    verticalAcceleration = F / m;
    dv = verticalAcceleration * kDt;
  }
  float newV = v + dv;
  if (dbg.dampVerticalVelocityReversal && ((v > 0 && newV < 0) || (v < 0 && newV > 0))) {
    newV = 0;
    verticalAcceleration = 0;
  }
  // Average speed times the step: 0.2 and 0.4 m/s give 0.0003 m.
  const float travel = (v + newV) * 0.0005f;
  verticalVelocity = newV;
  // At a stop the wheel loses its vertical speed. The centre is then derived from the length that
  // Move has limited, so the two can't drift apart.
  if (!suspension->Move(travel, newV)) verticalVelocity = 0;
  centre.y = suspension->position.y + offset.y - suspension->length;
}

void RWheel::IntegrateTustin() {
  const RBody* body = car->GetBody();
  const float reach = suspension->restLength + radius;
  const float distance = surfaceHit.surface
                             ? (surfaceHit.point - body->BodyToWorld(suspension->position)).Length()
                             : reach;  // no ground: the tyre is not pressed
  // How far the ground pushes the tyre in from a hanging wheel: with a rest length of 0.5, a
  // radius of 0.3 and a distance of 0.75 it is 0.05 m.
  const float compression = reach - distance;
  // Offered the car's values; with no tyre damping given the filter keeps its own.
  tyreFilter->SetParameters(mass, suspension->GetSpringRate(), tireRate,
                            suspension->GetDampingCoefficient(), 0);
  tyreFilter->StepWheel(compression);
  const float out = static_cast<float>(tyreFilter->position);
  // The bracket is the length to reach. Move subtracts the travel, so the suspension lands on it
  // unless a stop is in the way.
  const float travel = suspension->length - (suspension->restLength - out + penetration * 0.75f);
  const float oldV = verticalVelocity;
  float newV = static_cast<float>(tyreFilter->velocity) / kDt;
  verticalAcceleration = (newV - oldV) / kDt;
  if (index == 0) {
    qmsg("d=%f (l %f l2 %f)\n", static_cast<double>(distance), static_cast<double>(reach),
         static_cast<double>(suspension->length + radius));
    qmsg("surfDist %.3f, susp %.3f, ratio %f, off %f l %f\n", static_cast<double>(distance),
         static_cast<double>(suspension->length), static_cast<double>(compression / reach),
         static_cast<double>(bumpOffset), static_cast<double>(suspension->restLength));
    qmsg("wh0: tire in %.3f, out %g\n", static_cast<double>(compression), static_cast<double>(out));
    qmsg("tirePen %f\n", static_cast<double>(penetration));
    qmsg("translate %.3f, vel %.3f\n", static_cast<double>(travel), static_cast<double>(newV));
  }
  if (car->GetDebugSettings().dampVerticalVelocityReversal &&
      ((oldV > 0 && newV < 0) || (oldV < 0 && newV > 0))) {
    newV = 0;
    verticalAcceleration = 0;
  }
  verticalVelocity = newV;
  if (!suspension->Move(travel, newV)) verticalVelocity = 0;
  centre.y = suspension->position.y + offset.y - suspension->length;
}

// Estimates the wheel's static load, evaluates the tyre there and derives damping times from its
// stiffness. The suspensions of all wheels must have their positions already. Without autoDamping,
// or with a wheelbase of zero, the loaded values stay.
void RWheel::DetermineDamping() {
  if (!car->GetDebugSettings().autoDamping) return;
  const float m = car->GetBody()->GetMass();
  if (m < 1)
    qerr("RWheel:DetermineDamping(); very suspicious car body mass of %.2f\n",
         static_cast<double>(m));
  const float weight = (m + car->GetEngine()->GetMass()) * 9.80665f;
  float a = -1e30f, b = 1e30f;
  const float cgz = car->GetCG().z;
  for (int i = 0; i < car->GetWheelCount(); i++) {
    const float z = car->GetSuspension(i)->position.z - cgz;
    if (z > a) a = z;
    if (z < b) b = z;
  }
  const float wheelBase = a - b;
  if (std::fabs(wheelBase) < 0.00001f) {
    qerr("Wheelbase of '%s' is 0.\n", car->GetCarName());
    return;
  }
  const float z = suspension->position.z - cgz;
  // Lever rule: an axle carries more the closer it is to the centre of gravity. With a weight of
  // 10000 N, the front 1.2 m ahead and the rear 1.3 m behind, each rear wheel carries 2400 N and
  // each front wheel 2600 N.
  const float staticLoad =
      z < 0 ? weight * 0.5f * std::fabs(a) / wheelBase : weight * 0.5f * std::fabs(b) / wheelBase;
  EvaluateModel(staticLoad, 0, 0, 0);
  load = staticLoad;
  const float latK = pacejka.GetLateralStiffness();
  const float longK = pacejka.GetLongitudinalStiffness();
  // A stiffness of zero keeps the previous damping time instead of dividing by it.
  if (latK != 0)
    dampingPredictLat = std::sqrt(std::fabs(car->GetMass() * relaxationLengthLat / latK));
  if (longK != 0)
    dampingPredictLong =
        std::sqrt(std::fabs(relaxationLengthLong * inertia / (longK * radius * radius)));
}

void RWheel::Scale(float s) {
  mass *= s;
  radius *= s;
  workingRadius *= s;
  width *= s;
  centre *= s;
}

void RWheel::ConvertCarToTireCoords(const DVector3& in, DVector3* out) const {
  CarToTyre(in, out);
  qerr("RWheel:ConvertCarToTireCoords NYI");
}

void RWheel::ConvertTireToCarCoords(const DVector3& in, DVector3* out) const {
  TyreToCar(in, out);
  qerr("RWheel:ConvertTireToCarCoords NYI");
}

void RWheel::UpdateHeadingTrig() const {
  // The cache checks itself against the current heading, so code that changes the heading needs no
  // further call before using CarToTyre or TyreToCar.
  if (Bits(heading) == trigHeadingBits) return;
  headingCos = std::cos(heading);
  headingSin = std::sin(heading);
  trigHeadingBits = Bits(heading);
}

// Only when the heading or camber changed: kept out of the step's body.
[[gnu::noinline]] void RWheel::UpdateAxis() {
  UpdateHeadingTrig();
  // The z part lacks the camber's cosine, so the vector is not of unit length until it is
  // normalised.
  axisCar = DVector3(headingCos * std::cos(camber), std::sin(camber), -headingSin);
  axisCar.Normalize();
  axisHeadingBits = Bits(heading);
  axisCamberBits = Bits(camber);
}

// Rotates about the vertical by the heading; TyreToCar is the inverse. At a heading of 0.1 a car
// velocity of 10 m/s straight ahead becomes about -1.0 sideways and 9.95 along the tyre.
void RWheel::CarToTyre(const DVector3& in, DVector3* out) const {
  UpdateHeadingTrig();
  const float c = headingCos, sn = headingSin;
  *out = DVector3(in.x * c - in.z * sn, in.y, in.x * sn + in.z * c);
}

void RWheel::TyreToCar(const DVector3& in, DVector3* out) const {
  UpdateHeadingTrig();
  const float c = headingCos, sn = headingSin;
  *out = DVector3(in.x * c + in.z * sn, in.y, -in.x * sn + in.z * c);
}

void RWheel::CalcSkidIntensity(bool replayPlaying) {
  skidIntensityLat = skidIntensityLong = 0;
  if (!IsInContact()) return;
  skidIntensityLat = normalisedLatSlip * 0.1f;
  skidIntensityLong = normalisedLongSlip * 0.1f;
  if (replayPlaying) return;
  // Standing still the slips are large numbers of nothing: fade them out below walking pace.
  const float v2 = velocityTyre.SquaredLength();
  if (v2 < 10 && rotV < 10) {
    // With rotV 3 and a squared speed of 9 the factor is 12 / 2 * 0.066, about 0.4. During replay
    // the method returns before this fade.
    const float f = (rotV + v2) / 2 * 0.066f;
    skidIntensityLat *= f;
    skidIntensityLong *= f;
  }
}

void RWheel::SetCentreHeight(float y) {
  centre.y = y;
  // Solves the relation that Integrate uses for the centre in the other direction, so height and
  // length agree. The length is not limited to the travel range here.
  if (suspension) suspension->length = suspension->position.y + offset.y - y;
}
