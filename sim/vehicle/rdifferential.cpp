/*
 * Turns the drive line's input torque and the two wheels' road and brake torques into one input
 * and two output accelerations, once per 1 ms step. Solve gathers the torques, lets
 * CalcLockingTorque work out the coupling between the outputs, settles which braked wheels stay
 * held and then forms the accelerations. Two latches carry over between steps: the brakeLocked
 * bits, which are set from outside and only cleared in Solve, and lsdLocked. Integrate refreshes
 * the mean wheel speed that the next Solve uses for friction.
 */
#include "sim/vehicle/rdifferential.h"

#include <cmath>
#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"
#include "sim/vehicle/rwheel.h"

namespace {

constexpr float kMaxAcceleration = 200;  // rad/s^2; keeps the 1 ms integration stable

float ClampAcc(float a) {
  return a < -kMaxAcceleration ? -kMaxAcceleration : a > kMaxAcceleration ? kMaxAcceleration : a;
}

// Zero counts as positive, so a speed difference rising from below to exactly 0 is a sign change,
// while one falling to 0 is not.
float Sign(float v) {
  return v < 0 ? -1.0f : 1.0f;
}

}  // namespace

RDifferential::RDifferential(RCar* owner) : car(owner) {
  name = "differential";
  Init();
}

// Clears the running state only; type, ratios, preload and the links to wheels and engine stay as
// they are.
void RDifferential::Init() {
  torqueIn = 0;
  torqueOut[0] = torqueOut[1] = 0;
  brakeTorque[0] = brakeTorque[1] = 0;
  inertiaOut[0] = inertiaOut[1] = 0;
  lockingTorque = velocityDiff = 0;
  torqueRatio = 1;
  brakeLocked = 0;
  lsdLocked = 0;
  inputAcceleration = relativeAcceleration = 0;
  outputAcceleration[0] = outputAcceleration[1] = 0;
  meanOutputVelocity = 0;
  RDriveLineComp::Reset();
}

bool RDifferential::LoadState(QFile* f) {
  RDriveLineComp::LoadState(f);
  f->ReadFloat(&meanOutputVelocity);
  f->ReadInt(&brakeLocked);
  // Keeps just the two wheel bits, since Solve's switch takes whatever is not 0, 1 or 2 as both
  // wheels held.
  brakeLocked &= 3;
  return true;
}

bool RDifferential::SaveState(QFile* f) {
  RDriveLineComp::SaveState(f);
  f->WriteFloat(meanOutputVelocity);
  f->WriteInt(brakeLocked);
  return true;
}

bool RDifferential::Load(const QInfo* info, const char* section) {
  char path[256];
  // Each call overwrites the shared buffer, so a returned key is good only until the next call;
  // the ratio lookup below relies on path still holding the key just tested.
  auto key = [&](const char* k) {
    std::snprintf(path, sizeof path, "%s.%s", section, k);
    return path;
  };
  type = info->GetInt(key("type"), 0);
  if (info->PathExists(key("ratio"))) {
    SetRatio(info->GetFloat(path, 0));
  } else {
    qwarn("No differential ratio in car.ini; using gearbox.end_ratio instead");
    qwarn("(this is obsolete; use differential.diff<x>.ratio from now on)");
    SetRatio(info->GetFloat("gearbox.end_ratio", 0));
  }
  inertia = info->GetFloat(key("inertia"), 0);
  friction = info->GetFloat(key("friction"), 0);
  output0 = info->GetInt(key("output0"), 2);
  output1 = info->GetInt(key("output1"), 3);
  if (type == VISCOUS) lockingCoeff = info->GetFloat(key("locking_coeff"), 0);
  if (type == SALISBURY) {
    powerAngle = info->GetFloat(key("power_angle"), 60) / 57.29578f;
    coastAngle = info->GetFloat(key("coast_angle"), 30) / 57.29578f;
    clutches = info->GetInt(key("clutches"), 0);
    clutchFactor = info->GetFloat(key("clutch_factor"), 1);
    // The cosine of the ramp angle times the plate faces gives the bias ratio: 60 degrees, 2
    // clutches and a factor of 1 give 0.5 * 5 = 2.5.
    const float plates = static_cast<float>(2 * clutches + 1) * clutchFactor;
    powerRatio = std::cos(powerAngle) * plates;
    coastRatio = std::cos(coastAngle) * plates;
  }
  if (type == SALISBURY || type == LSD) preload = info->GetFloat(key("preload"), 0);
  if (type == LSD) {
    powerRatio = info->GetFloat(key("power_ratio"), 0);
    coastRatio = info->GetFloat(key("coast_ratio"), 0);
  }
  return true;
}

const char* RDifferential::GetTypeName() const {
  switch (type) {
    case FREE:
      return "Free";
    case VISCOUS:
      return "Viscous";
    case SALISBURY:
      return "Salisbury";
    case LSD:
      // Tested first, so equal ratios, two zeros included, read as 2-way; 3 and 1.5 fall through
      // to 1.5-way.
      if (powerRatio <= coastRatio) return "LSD 2-way";
      if (coastRatio <= 0) return "LSD 1-way";
      return "LSD 1.5-way";
    case LOCKED:
      return "Locked";
    default:
      return "<unknown_diff_type>";
  }
}

void RDifferential::CalcLockingTorque() {
  // The ratio is folded to be at least 1, whichever side is larger: 50 against 200 gives 0.25,
  // then 4. A divisor near zero counts as 1.
  torqueRatio = std::fabs(torqueOut[1]) > 0.00001f ? std::fabs(torqueOut[0] / torqueOut[1]) : 1;
  // A zero output torque gives an infinite ratio, which any bias ratio stays below.
  if (torqueRatio < 1) torqueRatio = 1 / torqueRatio;
  switch (type) {
    case FREE:
    case LOCKED:
      lockingTorque = 0;
      break;
    case VISCOUS:
      velocityDiff = wheel[1]->GetRotationalVelocity() - wheel[0]->GetRotationalVelocity();
      lockingTorque = -lockingCoeff * velocityDiff;
      break;
    case SALISBURY:
    case LSD: {
      const float bias = torqueIn > 0 ? powerRatio : coastRatio;
      const float b = brakeTorque[0] + torqueOut[0];
      const float c = brakeTorque[1] + torqueOut[1];
      if (lsdLocked) {
        // Cancels the torque difference exactly, so with no brake held Solve gets a relative
        // acceleration of 0. The lock breaks only when the difference exceeds the preload and the
        // ratio exceeds the bias.
        lockingTorque = b - c;
        if (std::fabs(b - c) > preload && torqueRatio > bias) lsdLocked = 0;
      } else {
        // While slipping, the coupling is the weaker side's torque times the bias, at least the
        // preload, and it acts against the faster wheel. Torques of -100 and -300 with bias 2 and
        // preload 50 give 200.
        const float m = std::fabs(b) < std::fabs(c) ? b : c;
        const float g = std::fmax(preload, std::fabs(m * bias));
        lockingTorque =
            wheel[1]->GetRotationalVelocity() > wheel[0]->GetRotationalVelocity() ? -g : g;
      }
      break;
    }
    default:
      qwarn("RDifferential:CalcLockingTorque(); unknown diff type");
      lockingTorque = 0;
      break;
  }
}

// Flattened: the locking torque's switch then reads the torques just formed from registers.
[[gnu::flatten]] void RDifferential::Solve(float in, float inertiaDL) {
  if (!engine || !wheel[0] || !wheel[1]) return;
  torqueIn = in;
  driveLineInertia = inertiaDL;
  for (int i = 0; i < 2; i++) {
    inertiaOut[i] = wheel[i]->GetInertia();
    torqueOut[i] = wheel[i]->roadTorque;
  }
  const float v = meanOutputVelocity;
  // Constant friction against the mean rotation, half on each output; the dead band around zero
  // keeps it from flipping sign at standstill.
  const float f = v > 0.01f ? -friction : v < -0.01f ? friction : 0.0f;
  frictionTorque = f;
  torqueOut[0] += f * 0.5f;
  torqueOut[1] += f * 0.5f;
  for (int i = 0; i < 2; i++)
    brakeTorque[i] = wheel[i]->brakeTorque;
  CalcLockingTorque();
  float h = lockingTorque;
  const float T = inertiaOut[0] + inertiaOut[1];
  const float m = inertiaDL;
  float A = 0, B = 0;
  switch (brakeLocked) {
    case 0:
      A = brakeTorque[0] + torqueOut[0];
      B = brakeTorque[1] + torqueOut[1];
      break;
    case 1:
      B = brakeTorque[1] + torqueOut[1];
      // With wheel 0 held, A is worked out from the other side instead of from its own brake. If
      // the brake cannot supply A less the road torque, the bit is dropped, which changes the case
      // taken from the next step on.
      A = (B * m - 2 * in * inertiaOut[1] - h * (m + 2 * inertiaOut[1])) / (m + 4 * inertiaOut[1]);
      if (std::fabs(brakeTorque[0]) < std::fabs(A - torqueOut[0])) brakeLocked = 0;
      break;
    case 2:
      A = brakeTorque[0] + torqueOut[0];
      B = (A * m - 2 * in * inertiaOut[0] + h * (m + 2 * inertiaOut[0])) / (m + 4 * inertiaOut[0]);
      if (std::fabs(brakeTorque[1]) < std::fabs(B - torqueOut[1])) brakeLocked = 0;
      break;
    default:  // both held: the bits are only ever 0 and 1
      // The outputs cancel the input, so in + A + B is 0 and nothing accelerates.
      A = B = -in * 0.5f;
      h = 0;
      if (std::fabs(brakeTorque[0]) < std::fabs(A - torqueOut[0])) brakeLocked = 2;
      // Works on the result of the line above: 3 becomes 1 when only wheel 1 breaks loose, and 2
      // becomes 0 when both do.
      if (std::fabs(brakeTorque[1]) < std::fabs(A - torqueOut[1])) brakeLocked ^= 2;
      break;
  }
  relativeAcceleration = type == LOCKED || T <= 0 ? 0.0f : (B - A + h) / T;
  const float d = velocityDiff;
  // One output gains E and the other loses it, so the difference changes by 2E in a step. Limiting
  // E to half the difference stops the coupling from overshooting: -0.1 rad/s allows at most 50
  // rad/s^2.
  if (std::fabs(d) > 0.01f) {
    const float E = relativeAcceleration * 0.001f;
    if ((E > 0 && d < 0 && E > -d / 2) || (E < 0 && d > 0 && E < -d / 2))
      relativeAcceleration = -(d / 2) / 0.001f;
  }
  const float total = T + m;
  inputAcceleration = total > 0 ? ClampAcc((in + A + B) / total) : 0.0f;
  outputAcceleration[0] = ClampAcc(inputAcceleration - relativeAcceleration);
  outputAcceleration[1] = ClampAcc(inputAcceleration + relativeAcceleration);
  if ((type == SALISBURY || type == LSD) && !lsdLocked) {
    const float s0 = wheel[0]->GetRotationalVelocity(), s1 = wheel[1]->GetRotationalVelocity();
    // Predicts the speed difference after this step; if it changes sign the wheels have met, and
    // the clutch pack locks instead of chattering around zero.
    const float next =
        (s0 + outputAcceleration[0] * 0.001f) - (s1 + outputAcceleration[1] * 0.001f);
    if (Sign(s0 - s1) != Sign(next)) lsdLocked = 1;
  }
}

// Does not call the base version, so neither its own rotV nor its children are advanced from here.
void RDifferential::Integrate() {
  if (wheel[0] && wheel[1])
    meanOutputVelocity =
        (wheel[1]->GetRotationalVelocity() + wheel[0]->GetRotationalVelocity()) * 0.5f;
}
