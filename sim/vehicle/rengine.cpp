/*
 * Models the engine as the drive line's driving node: it turns throttle and speed into torque, and
 * handles idling, stalling, starting, the rev limiter, traction control and the automatic clutch.
 * Load reads the settings and samples the torque curves into tables, and Prepare derives the idle
 * values and resets the running state. In a step, SetThrottle settles the throttle, CalcForces
 * forms the torque from it, and Integrate advances the crank and updates the limiter, stall flag
 * and clutch for the next step. The engine's speed is rotV, which the drive line also writes when
 * the clutch locks.
 */
#include "sim/vehicle/rengine.h"

#include <cmath>
#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qstring.h"
#include "physics/prandom15.h"
#include "sim/controls/rcontrol.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rpartialphysics.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rcurvefile.h"
#include "sim/vehicle/rdifferential.h"
#include "sim/vehicle/rdriveline.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"

namespace {

// Two crank turns, the full cycle of a four-stroke engine; crankAngle wraps at this value.
constexpr float kFourPi = 2 * REngine::kTwoPi;

// The throttle response of one gear's engine map (1 is linear): the input response curve.
float ApplyLinearity(float x, float l) {
  return RControl::ApplyLinearity(x, l);
}

float Clamp01(float v) {
  return v < 0 ? 0.0f : v > 1 ? 1.0f : v;
}

}  // namespace

REngine::REngine(RCar* owner) : car(owner) {
  name = "engine";
  // The drive line is fetched once, here, so the car must already have it when the engine is
  // built.
  if (car) driveLine = car->GetDriveLine();
  SetDefaults();
}

void REngine::SetDefaults() {
  size = 0.25f;
  position = DVector3();
  mass = 0;
  // As the car.ini defaults: a starter, stalled at the start, stalling enabled.
  engineFlags = HAS_STARTER | START_STALLED | STALL_ENABLED;
  idleMethod = 0;
  maxRpm = 30000;
  idleRpm = 500;
  idleRampRpm = 500;
  stallRpm = 400;
  startRpm = 500;
  autoClutchRpm = 0;
  peakTorqueRpm = 0;
  minWarnRpm = maxWarnRpm = 0;
  friction = brakingCoeff = brakingOffset = 0;
  idleThrottle = idleThrottleKey = 0;
  throttleRange = 1;
  hasTorqueCurve = false;
  torqueCurve.Clear();
  brakingCurve.Clear();
  torqueLut.reset();
  brakingLut.reset();
  maxTorque = 340;
  torqueFactor = 1;
  starterTorque = 50;
  for (float& m : engineMap)
    m = 1;
  tcMaxVelocityRatio = tcMinVelocityRatio = tcMinVelocity = 0;
  tcActive = 0;
  jitterAmplitude = 0;
  jitterFrequencyMin = jitterTimeMin = 0;
  jitterFrequencyVar = jitterTimeVar = 1;
  throttle = 0;
  torqueReaction = 0;
  revLimiterCount = 0;
  crankAngle = 0;
  cylinders = 4;
  cylinderAngle = 0;
  rumbleAmplitude = 0;
  rumbleMaxRpm = 20000;
  rumbleRpmFactor = 1;
  // Comes last because it reads engineFlags and idleThrottle set above.
  Reset();
}

bool REngine::Load(const QInfo* info, const char* section) {
  const char* s = section ? section : "engine";
  char path[256];
  // The returned key lives in the shared path buffer and is overwritten by the next call, so only
  // one key can be in use at a time.
  auto key = [&](const char* k) {
    std::snprintf(path, sizeof path, "%s.%s", s, k);
    return path;
  };
  auto getF = [&](const char* k, float def) { return info->GetFloat(key(k), def); };
  auto getI = [&](const char* k, int def) { return info->GetInt(key(k), def); };
  const QInfo* mainIni = car ? car->GetHost()->GetMainIni() : nullptr;
  const char* carName = car ? car->GetCarName() : "";

  position = DVector3(getF("x", 0), getF("y", 0), getF("z", 0));
  size = getF("size", 0.25f);
  mass = getF("mass", 0);
  maxRpm = info->GetFloatInRange(key("max_rpm"), 30000, 1, 1e6f);
  idleRpm = getF("idle_rpm", 1000);
  idleMethod = getI("idle_method", 0);
  idleThrottleKey = getF("idle_throttle", 0);
  torqueReaction = getF("torque_reaction", 0);
  // Far beyond any engine: a torque like 1e12 throws the car through the road.
  maxTorque = info->GetFloatInRange(key("max_torque"), 340, 0, 1e5f);
  inertia = getF("inertia.engine", 0);
  friction = getF("friction", 0);
  brakingCoeff = getF("braking_coeff", 0);
  brakingOffset = getF("braking_offset", 0);
  engineFlags = 0;
  if (getI("starter", 1)) engineFlags |= HAS_STARTER;
  if (getI("start_stalled", 1)) engineFlags |= START_STALLED;
  if (getI("enable_stall", 1)) engineFlags |= STALL_ENABLED;
  starterTorque = getF("starter_torque", 0);
  stallRpm = getF("stall_rpm", 0);
  startRpm = getF("start_rpm", 0);
  autoClutchRpm = getF("autoclutch_rpm", 0);
  // A given value stays fixed; with 0, Integrate works out a new target from the throttle in each
  // step.
  if (autoClutchRpm != 0) engineFlags |= FIXED_AUTOCLUTCH_RPM;
  minWarnRpm = getF("min_warn_rpm", 0);
  // Without a key the warning range runs from 70% to 90% of the maximum: 5600 to 7200 for 8000
  // rpm.
  if (minWarnRpm == 0) minWarnRpm = 0.7f * maxRpm;
  maxWarnRpm = getF("max_warn_rpm", 0);
  if (maxWarnRpm == 0) maxWarnRpm = 0.9f * maxRpm;
  tcMaxVelocityRatio = info->GetFloat("traction_control.max_velocity_ratio", 0);
  tcMinVelocityRatio = info->GetFloat("traction_control.min_velocity_ratio", 0);
  tcMinVelocity = info->GetFloat("traction_control.min_velocity", 0);
  if (info->GetInt("traction_control.enable", 0) ||
      (mainIni && mainIni->GetBool("assist.traction_control", false)))
    engineFlags |= TRACTION_CONTROL;
  jitterAmplitude = getF("jitter.amplitude", 0);
  jitterTimeMin = getI("jitter.time_min", 0);
  jitterTimeVar = getI("jitter.time_var", 0);
  // Used as the divisor of a remainder in StartShiftJitter, so it must not be 0; the same holds
  // for jitterFrequencyVar.
  if (jitterTimeVar <= 0) jitterTimeVar = 1;
  jitterFrequencyMin = getI("jitter.frequency_min", 0);
  jitterFrequencyVar = getI("jitter.frequency_var", 0);
  if (jitterFrequencyVar <= 0) jitterFrequencyVar = 1;
  cylinders = getI("cylinders", 4);
  if (cylinders > kMaxCylinders) {
    qwarn("Car engine has %d cylinders (engine.cylinders in car.ini), max %d; using 4", cylinders,
          kMaxCylinders);
    cylinders = 4;
  }
  if (cylinders < 1) {
    qwarn(
        "Car engine needs at least 1 cylinder (engine.cylinders in car.ini); was set to %d, "
        "corrected to 4",
        cylinders);
    cylinders = 4;
  }
  cylinderAngle = getF("cylinder_angle", 0) / 57.29578f;
  rumbleAmplitude = getF("rumble_amplitude", 0);
  rumbleMaxRpm = getF("rumble_maxrpm", 20000);
  rumbleRpmFactor = getF("rumble_rpm_factor", 1);
  revLimiterTime = mainIni ? mainIni->GetInt("dbg_car.rev_limiter_time", 50) : 50;
  lutSteps = mainIni ? mainIni->GetInt("dbg_car.engine_lut_steps", 100) : 100;
  // A table needs at least its two end points; the upper limit bounds the memory and time a
  // setting can cost.
  if (lutSteps < 2) lutSteps = 2;
  if (lutSteps > 100000) lutSteps = 100000;
  controlsUpdate = mainIni ? mainIni->GetInt("dbg_controls.update", 1) != 0 : true;

  const char* carDir = car ? car->GetCarDir() : ".";
  qstring file;
  info->GetString(key("curve_torque"), &file, "");
  hasTorqueCurve = false;
  torqueLut.reset();
  if (file.IsNotEmpty() && RLoadCurveFile(&torqueCurve, carDir, file.cstr()) &&
      torqueCurve.GetCount() > 0) {
    hasTorqueCurve = true;
    const float end = torqueCurve.GetValue(100000);
    if (std::fabs(end) > 0.00001f)
      qwarn("The torque curve needs to end at 0 torque (is now %.2f)", static_cast<double>(end));
    // Keeps the speed of the curve's peak, which the automatic clutch aims for at full throttle.
    torqueCurve.GetMaxY(&peakTorqueRpm);
    // The table starts at 0 rpm, or lower if the curve itself begins below zero.
    const float lo = torqueCurve.GetFirstX() < 0 ? torqueCurve.GetFirstX() : 0.0f;
    torqueLut = RCreateCurveLut(torqueCurve, lutSteps, lo, torqueCurve.GetLastX());
    // Scales the table to a peak of 1 and moves the factor into maxTorque, so their product is
    // unchanged: a curve peaking at 0.8 with a max_torque of 340 leaves maxTorque at 272. A curve
    // with no positive peak is left alone, which also avoids dividing by zero.
    const float m = torqueLut->GetMax();
    if (m > 0.00001f) {
      torqueLut->Scale(1 / m);
      maxTorque *= m;
    }
  } else {
    // With no table, GetDriveTorque falls back to a constant.
    torqueCurve.Clear();
    qerr("No torque curve (torque.crv?) present; you really should have one");
  }
  info->GetString(key("braking_torque_curve"), &file, "");
  brakingLut.reset();
  if (file.IsNotEmpty() && RLoadCurveFile(&brakingCurve, carDir, file.cstr()) &&
      brakingCurve.GetCount() > 0) {
    const float lo = brakingCurve.GetFirstX() < 0 ? brakingCurve.GetFirstX() : 0.0f;
    brakingLut = RCreateCurveLut(brakingCurve, lutSteps, lo, brakingCurve.GetLastX());
  } else {
    brakingCurve.Clear();
  }

  const int gears = info->GetInt("gearbox.gears", 4);
  // The file counts gears from 0 and the array from 1, so gear0 fills engineMap[1]; entry 0 is not
  // read from the file.
  for (int i = 0; i < gears && i < kEngineMaps; i++) {
    std::snprintf(path, sizeof path, "gearbox.gear%d.engine_map", i);
    engineMap[i + 1] = info->GetFloat(path, 1);
  }

  Prepare();
  // Two corrections in a row: with idle at 1000, a stall speed of 1200 first becomes 1000 and
  // then, being within 100 of idle, 900.
  if (stallRpm >= idleRpm) {
    qwarn(
        "[%s] Stall RPM (%.1f) >= idle RPM (%.1f), so car will stall all the time; correcting "
        "stall_rpm",
        carName, static_cast<double>(stallRpm), static_cast<double>(idleRpm));
    stallRpm = idleRpm;
  }
  if (stallRpm >= idleRpm - 100) {
    qwarn(
        "[%s] Stall RPM (%.1f) too close to idle RPM (%.1f), bad for idle throttling. "
        "Correcting to %.1f",
        carName, static_cast<double>(stallRpm), static_cast<double>(idleRpm),
        static_cast<double>(idleRpm - 100));
    stallRpm = idleRpm - 100;
  }
  // Integrate clears the stalled flag at startRpm, so an engine that has just dropped below a
  // higher stall speed would run again without the starter. This is only reported, not corrected.
  if (startRpm <= stallRpm)
    qwarn("[%s] Stall RPM (%.1f) >= start RPM (%.1f), so car may automagically start up", carName,
          static_cast<double>(stallRpm), static_cast<double>(startRpm));
  return true;
}

// Has to run again after any change to the torque or idle settings, because the idle throttle
// depends on them. It ends in Reset, so it also discards the running state.
void REngine::Prepare() {
  const float a = CalcIdleThrottle(idleRpm);
  if (std::fabs(GetBrakingTorque(idleRpm)) < 0.00001f)
    qwarn("REngine: engine braking torque at rpm=%.f is 0; that's not realistic",
          static_cast<double>(idleRpm));
  if (idleMethod == 1) {
    idleThrottle = idleThrottleKey;
    // Chosen so that the ramp in SetThrottle gives exactly the balancing throttle a at idle speed.
    // With idle 1000, stall 500 and a = 0.2 the ramp ends at (1000 - 100) / 0.8 = 1125, and at
    // 1000 it yields 1 - 500 / 625 = 0.2.
    idleRampRpm = a < 1 ? (idleRpm - a * stallRpm) / (1 - a) : idleRpm;
  } else {
    idleThrottle = a;
  }
  // The pedal covers what is left above idle: with an idle throttle of 0.2, half a pedal gives 0.6
  // and a full one 1.
  throttleRange = 1 - idleThrottle;
  // Each bank leans half the cylinder angle to its side, so 90 degrees gives two unit vectors at
  // 45 degrees from the vertical.
  const float t = cylinderAngle * 0.5f;
  rumbleDir[0] = DVector3(std::sin(t), std::cos(t), 0);
  rumbleDir[1] = DVector3(-std::sin(t), std::cos(t), 0);
  Reset();
}

void REngine::Reset() {
  // Runs first because it zeroes rotV, which SetRPM below sets again for an engine that starts
  // running.
  RDriveLineComp::Reset();
  if (engineFlags & START_STALLED) {
    engineFlags |= STALLED;
    rotV = 0;
  } else {
    engineFlags &= ~STALLED;
    SetRPM(idleRpm);
  }
  engineFlags &= ~(HOLD_IDLE_THROTTLE | EXTERNAL_THROTTLE);
  // No pedal until the controls arrive: a running engine idles rather than stalling.
  throttle = idleThrottle;
  revLimiterCount = 0;
  tcActive = 0;
  rumbleForce[0] = rumbleForce[1] = DVector3();
}

// Goes through Prepare, so a running engine is put back into its starting state.
void REngine::SetMaxTorque(float t) {
  maxTorque = t;
  Prepare();
}

void REngine::SetRPM(float rpm) {
  // Revolutions per minute to rad/s: 3000 rpm is about 314.
  rotV = rpm * kTwoPi / 60.0f;
}

float REngine::GetDriveTorque(float rpm) const {
  // This fallback ignores maxTorque and torqueFactor.
  if (!torqueLut) return 100;
  return maxTorque * torqueLut->GetValue(rpm) * torqueFactor;
}

// Finds the throttle at which the torque blend in CalcForces is zero, so the speed holds: B + (T -
// B) * x = 0. A drive torque of 180 against a braking torque of -20 gives 20 / 200 = 0.1. With no
// braking torque, no throttle is needed and the result is 0.
float REngine::CalcIdleThrottle(float rpm) const {
  const float T = GetDriveTorque(rpm);
  const float B = GetBrakingTorque(rpm);
  if (std::fabs(B) < 0.00001f) return 0;
  const float d = T - B;
  return std::fabs(d) > 0.00001f ? -B / d : 0.0f;
}

// Takes the pedal in thousandths. The sources are tried in order of priority: the rev limiter's
// cut, the held idle, the external blip, then the pedal. The idle ramp may raise the result
// afterwards, and traction control comes last so that it can still cut it.
void REngine::SetThrottle(int t) {
  if (t < 0) t = 0;
  if (t > 1000) t = 1000;
  if (revLimiterCount > 0) {
    throttle = 0;
  } else if (engineFlags & HOLD_IDLE_THROTTLE) {
    throttle = idleThrottle;
  } else if (engineFlags & EXTERNAL_THROTTLE) {
    throttle = car ? car->GetBlipThrottle() : 0.0f;
  } else {
    float x = static_cast<float>(t) * 0.001f;
    const int g = car && car->GetGearBox() ? car->GetGearBox()->GetGear() : 0;
    // A map of 1 (the default) is x * x * x * 0 + 1 * x: x itself for every pedal in [0, 1].
    if (g >= 1 && g <= kEngineMaps && engineMap[g] != 1.0f) x = ApplyLinearity(x, engineMap[g]);
    throttle = Clamp01(throttleRange * x + idleThrottle);
  }
  if (idleMethod == 1) {
    const float rpm = GetRPM();
    if (idleRampRpm > rpm) {
      float denom = idleRampRpm - stallRpm;
      // Keeps the division defined when the ramp's end and the stall speed coincide.
      if (denom < 1) denom = 1;
      // Full throttle at stall speed, falling to none at idleRampRpm: between 500 and 1125 rpm,
      // 750 gives 0.6. It only ever raises the throttle, so a pressed pedal is not reduced.
      float ramp = 1 - (rpm - stallRpm) / denom;
      if (ramp > 1) ramp = 1;
      if (ramp > throttle) throttle = ramp;
    }
  }
  if ((engineFlags & TRACTION_CONTROL) || (car && (car->GetFlags() & RCar::AI_DRIVEN)))
    CalcTractionControl();
}

void REngine::CalcTractionControl() {
  if (!car) return;
  const RGearBox* gb = car->GetGearBox();
  // Written with negated comparisons, so a speed that is not a number also switches the control
  // off.
  if (!(car->GetSpeed() > tcMinVelocity) || !(idleThrottle < throttle) ||
      (gb && gb->IsShifting())) {
    tcActive = 0;
    return;
  }
  float front = 0, rear = 0;
  int nf = 0, nr = 0;
  for (int i = 0; i < car->GetWheelCount(); i++) {
    // Wheels are sorted into axles by the sign of their suspension's z position, not by index.
    if (car->GetSuspension(i)->position.z > 0) {
      front += car->GetWheel(i)->GetSpin();
      nf++;
    } else {
      rear += car->GetWheel(i)->GetSpin();
      nr++;
    }
  }
  front = nf ? front / static_cast<float>(nf) : 0.0f;
  rear = nr ? rear / static_cast<float>(nr) : 0.0f;
  const RDifferential* d = car->GetDifferentialCount() > 0 ? car->GetDifferential(0) : nullptr;
  // The first output wheel decides which axle counts as driven; the differential's default of 2
  // means the rear.
  const bool rearDrive = d && d->GetOutputWheelIndex(0) != 0;
  const float num = rearDrive ? rear : front, den = rearDrive ? front : rear;
  // Driven over undriven spin. When the undriven wheels stand still, the lower limit stands in for
  // the ratio, which avoids the division and lets an active cut end.
  const float spinRatio = std::fabs(den) < 0.00001f ? tcMinVelocityRatio : num / den;
  // Two thresholds keep the cut from flickering: with limits of 1.2 and 1.05, a ratio of 1.3
  // starts it, 1.1 keeps it and 1.05 ends it.
  if (tcActive) {
    if (tcMinVelocityRatio >= spinRatio) tcActive = 0;
  } else if (spinRatio > tcMaxVelocityRatio) {
    tcActive = 1;
  }
  if (tcActive) throttle = 0;
}

// Forms the torque for one of three states: stalled, out of fuel, or running. The drive line takes
// it directly when the clutch is locked; when it slips, CalcAccelerations uses it.
void REngine::CalcForces() {
  const float rpm = GetRPM();
  if (starterCountdown > 0) starterCountdown--;
  float T;
  if (engineFlags & STALLED) {
    const bool ai = car && (car->GetFlags() & RCar::AI_DRIVEN);
    const bool starting = ai || starterControl > 0;
    // Engine braking is friction: it opposes the crank's rotation whichever way it turns, and
    // a free engine left alone comes to rest instead of being driven backwards.
    // Coupled to the wheels through a closed clutch in gear, the engine turns as fast as the
    // gearbox lets it; its friction opposes that turning and stops the whole line at most, or
    // the car would be pushed back and forth where it stands.
    const RGearBox* box = driveLine ? driveLine->GetGearBox() : nullptr;
    const bool coupled =
        box && driveLine->IsLocked() && !box->IsNeutral() && driveLine->GetClutchTorque() > 0;
    // Both speeds are meant at the engine side, hence the gearbox speed times its ratio.
    const float w = coupled ? box->GetRotationalVelocity() * box->GetRatio() : rotV;
    const float wRpm = w / kTwoPi * 60;
    T = wRpm >= 0 ? GetBrakingTorque(wRpm) : -GetBrakingTorque(-wRpm);
    if (!starting && inertia > 0) {
      const float turning = coupled ? std::fmax(driveLine->GetTotalInertia(), inertia) : inertia;
      // The torque that would bring the rotation to rest in exactly one 1 ms step. At 0.1 rad/s
      // with an inertia of 0.2 it is -20, so a braking torque of -30 is cut to that and cannot
      // reverse the crank.
      const float stop = -w * turning / 0.001f;
      if (std::fabs(stop) < std::fabs(T)) T = stop;
    }
    if (starting) {
      T += starterTorque;
      // The starter sound belongs to the presentation; only its countdown lives here.
      if (starterCountdown == 0 && !ai) starterCountdown = 1000;
    }
  } else if (car && car->GetFuel().fuel <= 0) {
    T = GetBrakingTorque(rpm);
  } else {
    const float D = GetDriveTorque(rpm), B = GetBrakingTorque(rpm);
    // Blends linearly from pure braking at 0 to full drive at 1: 300 and -50 at a throttle of 0.4
    // give 90.
    T = B + (D - B) * throttle;
    // A partial physics plug-in may give the running engine's torque instead.
    if (car && car->GetPartialPhysics()) car->GetPartialPhysics()->EngineStep(rpm, &T);
  }
  torque = T;
  ApplyRumble(rpm);
}

void REngine::ApplyRumble(float rpm) {
  // Cleared before the early return, so no force from an earlier step remains when the rumble is
  // off.
  rumbleForce[0] = rumbleForce[1] = DVector3();
  if (!(rumbleAmplitude > 0) || !(rpm < rumbleMaxRpm)) return;
  // Fades linearly with speed and reaches 0 at rumbleMaxRpm.
  const float A = (1 - rpm / rumbleMaxRpm) * rumbleAmplitude;
  float side[2] = {0, 0};
  for (int k = 0; k < cylinders; k++) {
    // Spreads the cylinders evenly over the two-turn cycle.
    float phi = crankAngle + static_cast<float>(k) * kFourPi / static_cast<float>(cylinders);
    while (phi >= kFourPi)
      phi -= kFourPi;
    // A cylinder acts only in the middle turn of its cycle, pushing one way for half a turn and
    // the other way for the next. Even cylinders go to side 0 and odd ones to side 1. With four
    // cylinders and the crank at a quarter turn, cylinder 1 adds A, cylinder 2 subtracts it, and
    // the other two do nothing.
    if (phi >= kTwoPi * 0.5f && phi < kTwoPi * 1.5f) side[k & 1] += phi < kTwoPi ? A : -A;
  }
  for (int s = 0; s < 2; s++) {
    rumbleForce[s] = rumbleDir[s] * side[s];
    if (car && side[s] != 0) car->GetBody()->AddBodyForceAtBodyPos(rumbleForce[s], position);
  }
}

void REngine::CalcAccelerations() {
  // With a locked clutch the engine turns with the wheels, and the drive line sets its
  // acceleration from the differential's result.
  if (!driveLine || driveLine->IsLocked()) return;
  if (inertia > 0) rotA = (torque - driveLine->GetClutchTorqueApplied()) / inertia;
}

void REngine::Integrate() {
  // Advances this node and everything below it first, so the checks below see the new speed.
  RDriveLineComp::Integrate();
  crankAngle += rotV * 0.001f;
  // A remainder, not a loop of subtractions: at a huge angle no subtraction changes the float
  // any more, and a speed that is no number would never leave the loop.
  if (!std::isfinite(crankAngle)) crankAngle = 0;
  if (crankAngle > kFourPi) crankAngle = std::fmod(crankAngle, kFourPi);
  if (crankAngle < 0) crankAngle = 0;
  const int now = car ? car->GetHost()->GetSimTime() : 0;
  // Steps the jitter only when the low four bits of the simulation time are 0, one value in 16.
  if ((now & 15) == 0) jitter.Step(10);
  const float rpm = GetRPM();
  // Once tripped, the limiter runs out its full count of steps, during which SetThrottle gives 0,
  // before the speed is tested again.
  if (revLimiterCount > 0)
    revLimiterCount--;
  else if (rpm > maxRpm)
    revLimiterCount = revLimiterTime;
  if (!(engineFlags & STALLED)) {
    if (rpm < stallRpm) {
      // With stalling disabled the engine is held at the stall speed instead.
      if (engineFlags & STALL_ENABLED)
        engineFlags |= STALLED;
      else
        SetRPM(stallRpm);
    }
  } else if (rpm >= startRpm) {
    engineFlags &= ~STALLED;
  }
  if (!car || !driveLine) return;
  const bool ai = (car->GetFlags() & RCar::AI_DRIVEN) != 0;
  if (!ai && !(car->GetFlags() & RCar::AUTO_CLUTCH)) return;
  float target = autoClutchRpm;
  if (!(engineFlags & FIXED_AUTOCLUTCH_RPM)) {
    // The target moves with the throttle from idle speed to the speed of peak torque: 1000 and
    // 5000 rpm at half throttle give 3000.
    target = idleRpm + (peakTorqueRpm - idleRpm) * throttle;
    autoClutchRpm = target;
  }
  const float nowRpm = GetRPM();
  if (nowRpm < target) {
    const float span = target - idleRpm;
    // The clutch is released fully at idle speed or below and closes as the engine nears the
    // target: with idle at 1000 and a target of 3000, 2000 rpm gives 0.5. An empty span counts as
    // fully released.
    const float f = span > 0.00001f ? Clamp01((target - nowRpm) / span) : 1.0f;
    const float d = ai ? 0.0f : car->GetControls().clutch;
    // A driver pressing the pedal at least as far keeps control. Otherwise the automatic flag is
    // raised, which stops RDriveLine::SetControls from overwriting this application.
    if (d < f || !controlsUpdate) {
      driveLine->SetAutoClutch(true);
      driveLine->SetClutchApplication(f);
    } else {
      driveLine->SetAutoClutch(false);
    }
  } else {
    driveLine->SetAutoClutch(false);
  }
}

float REngine::GetNormalizedRPMWarning() const {
  const float rpm = GetRPM();
  if (rpm < minWarnRpm) return 0;
  if (rpm > maxWarnRpm) return 1;
  const float span = maxWarnRpm - minWarnRpm;
  // Rises linearly through the warning range: 6400 rpm between 5600 and 7200 gives 0.5. A range of
  // 0.1 or less is reported and counts as fully reached, so there is no division by a tiny span.
  if (span > 0.1f) return (rpm - minWarnRpm) / span;
  qwarn(
      "REngine:GetNormalizedRPMWarning(); warn rpm range is too small, separate min_warn_rpm and "
      "max_warn_rpm in car.ini");
  return 1;
}

void REngine::StartShiftJitter() {
  if (jitterAmplitude == 0) return;
  // A quarter of the speed, capped and halved, plus a random part smaller than that half: 4000 rpm
  // gives 1000, then 850, then 425, and finally 425 to 849. The test for n > 0 keeps the remainder
  // from dividing by zero.
  int n = static_cast<int>(std::floor(GetRPM() * 0.25f));
  if (n > 850) n = 850;
  if (n < 0) n = 0;
  n /= 2;
  if (n > 0) n += PRandom15() % n;
  jitter.amplitude = static_cast<float>(n) * jitterAmplitude;
  // The settings are in milliseconds and the jitter's duration in seconds.
  jitter.duration = static_cast<float>(PRandom15() % jitterTimeVar + jitterTimeMin) * 0.001f;
  jitter.frequency = static_cast<float>(PRandom15() % jitterFrequencyVar + jitterFrequencyMin);
  jitter.time = 0;
}

void REngine::DbgPrint(const char* title) const {
  qdbg("REngine state (%s):\n", title ? title : "");
  qdbg("  rpm=%.2f, stalled: %d, idleThrottle: %.2f, Treaction=%.2f\n",
       static_cast<double>(GetRPM()), IsStalled() ? 1 : 0, static_cast<double>(idleThrottle),
       static_cast<double>(torqueReaction));
}
