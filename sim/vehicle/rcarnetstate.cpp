/*
 * Turns received car states into a pose for a simulation step. Store takes a state, builds a cubic
 * from the shown position to the predicted one and sets BLENDING; Apply follows that curve and,
 * once its end is reached, clears the bit and extrapolates from the received position and
 * velocity. Both run the correction time set-up themselves while T is 0. Reset aligns the shown
 * state with the body, and its orientation is where the next blend starts.
 */
#include "sim/vehicle/rcarnetstate.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rwheel.h"

namespace {

// Written once by the first Apply (the simulation step), read by every later step.
std::atomic<float> correctionTime{0};
std::atomic<float> inverseCorrectionTime{0};
std::atomic<float> correctFactor{1};

// The blends need unit quaternions; the body's, made from its matrix, is only close to one.
DQuat Unit(const DQuat& q) {
  // A length near zero, or a NaN, which fails the comparison too, gives a default DQuat instead of
  // a division.
  const float n = q.Length();
  if (!(n > 0.00001f)) return DQuat();
  return DQuat(q.w / n, q.x / n, q.y / n, q.z / n);
}

float Clamp(float v, float lo, float hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

void RCarNetState::SetupCorrectionTime(const QInfo* ini) {
  const int perUpdate = ini ? ini->GetInt("multiplayer.time_per_update", 1000) : 1000;
  const float f = ini ? ini->GetFloat("multiplayer.lag.correct_factor", 1.0f) : 1.0f;
  // Milliseconds become seconds: 500 ms with a factor of 0.5 gives T = 0.25 and an inverse of 4.
  // The negated test below also catches a NaN.
  float t = static_cast<float>(perUpdate) * 0.001f * f;
  if (!(t >= 0.00001f)) {
    qwarn("%s:multiplayer.time_per_update is too low", ini && ini->GetPath() ? ini->GetPath() : "");
    qwarn("Using 0.1s for correction time");
    t = 0.1f;
  }
  correctFactor = std::isfinite(f) ? f : 1.0f;
  // T is written last: a zero T is what makes Store and Apply call this, so a thread that sees T
  // set also finds the other two values in place.
  inverseCorrectionTime = 1.0f / t;
  correctionTime = t;
}

float RCarNetState::GetCorrectionTime() {
  return correctionTime;
}
float RCarNetState::GetCorrectFactor() {
  return correctFactor;
}
void RCarNetState::ResetCorrectionTime() {
  correctionTime = 0;
}

bool RCarNetState::IsLinear(const RCar* car) {
  const QInfo* ini = car->GetHost() ? car->GetHost()->GetMainIni() : nullptr;
  return ini && ini->GetBool("multiplayer.linear_interpolation", false);
}

DVector3 RCarNetState::CurveAt(float s) const {
  return ((curve[0] * s + curve[1]) * s + curve[2]) * s + curve[3];
}

void RCarNetState::Reset(RCar* car) {
  const RBody* body = car->GetBody();
  velocity = acceleration = DVector3();
  position = body->position;
  startRotation = rotation = targetRotation = Unit(body->rotation);
}

void RCarNetState::Store(RCar* car, int t, const DVector3& x, const DVector3& v,
                         const DQuat& received) {
  const DQuat q = Unit(received);
  const int now = car->GetHost() ? car->GetHost()->GetSimTime() : 0;
  if (correctionTime == 0) SetupCorrectionTime(car->GetHost() ? car->GetHost()->GetMainIni() : nullptr);
  // A state older than the last one changes nothing, its time neither: taking its time would
  // restart the blend from its beginning, a jump back.
  if (t < lastTime) return;
  {
    acceleration = DVector3();
    if (IsLinear(car)) {
      startRotation = targetRotation;
      targetRotation = q;
    } else {
      const float T = correctionTime, invT = inverseCorrectionTime, F = correctFactor;
      const DVector3 p0 = car->GetBody()->position;
      DVector3 p1;
      if (flags & BLENDING) {
        // The state arrives in mid-blend: the new curve leaves in the direction of the old one's
        // derivative at s, and the orientation blend starts again from the value reached there.
        const float s = static_cast<float>(t - lastTime) * 0.001f * invT;
        const DVector3 d = curve[0] * (3 * s * s) + curve[1] * (2 * s) + curve[2];
        p1 = p0 + d * 0.6666667f;
        startRotation.Slerp(targetRotation, s * F, rotation);
        startRotation = rotation;
        targetRotation = q;
      } else {
        flags |= BLENDING;
        startRotation = rotation;
        targetRotation = q;
        p1 = p0 + velocity * (0.33333334f * T);
      }
      const DVector3 p3 = x + v * T;
      // p1 and p2 are the inner control points of a Bezier curve. With p2 on the line through p3
      // along v, the car arrives moving along v: for a speed of 30 and T = 1, p3 is 30 past x and
      // p2 is 20 past it.
      const DVector3 p2 = p3 - v * (T / 3);
      DVector3 d1 = p1 - p0;
      if (d1.Length() < 0.00001f) {
        p1 = p0;
      } else {
        // Just the direction of d1 is kept; its length becomes that of the last leg, a third of
        // the speed times T. A d1 near zero has no usable direction, hence the case above.
        d1.SetLength((p3 - p2).Length());
        p1 = p0 + d1;
      }
      // The Bezier form rewritten as powers of s: s = 0 gives p0, and at s = 1 the four terms add
      // up to p3.
      curve[0] = p3 - p2 * 3 + p1 * 3 - p0;
      curve[1] = p0 * 3 - p1 * 6 + p2 * 3;
      curve[2] = p1 * 3 - p0 * 3;
      curve[3] = p0;
    }
    position = x;
    velocity = v;
    car->SetVelocity(v);
  }
  lastTime = t;
  delay = now - t;
}

void RCarNetState::Apply(RCar* car) {
  RCarHost* host = car->GetHost();
  if (correctionTime == 0) SetupCorrectionTime(host ? host->GetMainIni() : nullptr);
  const int now = host ? host->GetSimTime() : 0;
  RBody* body = car->GetBody();
  if (IsLinear(car)) {
    // Extrapolation ends two seconds after the last state: at a speed of 20 the car stops 40 ahead
    // of the received position if nothing more arrives.
    const float d = Clamp(static_cast<float>(now - lastTime) * 0.001f, -1.0f, 2.0f);
    body->SetPosition(position + velocity * d);
    startRotation.Slerp(targetRotation, Clamp(d, 0.0f, 0.1f), rotation);
  } else {
    // Subtracting the delay counts from the arrival, not from the message time. A state of time
    // 5000 stored at 5080 has a delay of 80; at 5330 that leaves 250 ms, so s is 0.25 for T = 1.
    const float s = static_cast<float>(now - delay - lastTime) * 0.001f * inverseCorrectionTime;
    if (flags & BLENDING) {
      body->SetPosition(CurveAt(std::min(s, 1.0f)));
      if (s >= 1) flags &= ~BLENDING;
    } else {
      const float e = static_cast<float>(now - lastTime) * 0.001f;
      body->SetPosition(position + velocity * e + acceleration * (e * e * 0.5f));
    }
    startRotation.Slerp(targetRotation, Clamp(s * correctFactor, 0.0f, 1.0f), rotation);
  }
  const int wheels = car->GetWheelCount();
  float speed = velocity.Length();
  // Length has no sign, so the direction of rolling is taken from the first wheel's present spin.
  if (wheels > 0 && car->GetWheel(0)->GetSpin() < 0) speed = -speed;
  for (int i = 0; i < wheels; i++) {
    RWheel* w = car->GetWheel(i);
    if (w->GetRadius() > 0) w->SetSpin(speed / w->GetRadius());
  }
  car->SetRotation(rotation);
  car->PreStep();
}
