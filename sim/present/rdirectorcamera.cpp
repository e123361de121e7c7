/*
 * Films the car named by the host in timed shots, whose framing follows from the variation and
 * from random bits drawn for each shot. Switch draws those bits, sets the length, the flags and
 * the easing, and notes where the car is along the track. Integrate then turns the elapsed time
 * into an eye and a look-at point and gives both to the springs src and dst before the base
 * class's step. IsGoodShot judges from time, race state and speed whether the shot may go on.
 * Integrate needs an earlier Switch, which sets the shot's length and starting distance.
 */
#include "sim/present/rdirectorcamera.h"

#include <algorithm>
#include <cmath>

#include "naxo/core/qdebug.h"
#include "physics/prandom15.h"
#include "sim/present/rdirectorhost.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"

namespace {

DVector3 Normalised(float x, float y, float z) {
  DVector3 v(x, y, z);
  v.Normalize();
  return v;
}

DVector3 Velocity(const RCar* car) {
  const RBody* b = car ? car->GetBody() : nullptr;
  return b ? b->velocity : DVector3(0, 0, 0);
}

}  // namespace

RDirectorCamera::RDirectorCamera(int v, RDirectorHost* directorHost)
    : RCamera(nullptr), variation(v), host(directorHost) {
  springMode = 1;
  firstStep = true;
  RandomSprings();
}

void RDirectorCamera::RandomSprings() {
  // Each spring draws its own stiffness, 150 plus 0 to 79, so the eye and the look-at point need
  // not follow the car equally fast.
  for (RSMD* s : {src.get(), dst.get()}) {
    s->k = static_cast<float>(150 + PRandom15() % 80);
    s->damping = 20;
  }
}

void RDirectorCamera::SetVariation(int v) {
  // The shot restarts even when the variation is refused. Its duration and curve keep their old
  // values until the next Switch.
  shotBits = 0;
  secondCounter = 0;
  if (v == 5) {
    variation = v;
    springMode = 1;
    RandomSprings();
  } else {
    qwarn("RDirectorCamera:SetVariation(); unsupported variation %d", v);
  }
  firstStep = true;
  time = 0;
}

bool RDirectorCamera::IsRaceNotStarted() const {
  // A null host counts as not started, which lets IsGoodShot return before it would use the host.
  return !host || host->GetRaceState() < 3;
}

float RDirectorCamera::GetSpeedFactor() const {
  // The two branches meet at 1, since 200 x 0.005 = 1. A speed of 10 gives 100 x 0.005 = 0.5.
  const float q = Velocity(car).SquaredLength();
  return q < 200 ? q * 0.005f : 1.0f;
}

bool RDirectorCamera::RefreshCar() {
  // The car is looked up again for each shot and step, because the host may name another one.
  // After a false return car can be null and carPosition still holds the last known place.
  car = host ? host->GetDirectedCar() : nullptr;
  if (!car || !car->GetBody()) return false;
  carPosition = car->GetBody()->position;
  return true;
}

DVector3 RDirectorCamera::TrackPoint(float d, float l) const {
  DVector3 p;
  // Without a spline point the car's own position stands in, so the shot stays near the car.
  if (!host || !host->GetTrackPoint(d, l, &p)) p = carPosition;
  return p;
}

void RDirectorCamera::Switch() {
  // The masked random number runs from 0 to 16383, so about 12 in 100 switches (2000 / 16384) go
  // to the track cameras. The return leaves the current shot's values as they were.
  if (host && host->IsDirectorTrackMode() && host->GetRaceState() >= 3 &&
      (PRandom15() & 0x3fff) < 2000) {
    qdbg("RDirectorCamera:Switch; track mode\n");
    host->SwitchToTrackCameras();
    return;
  }
  const bool haveCar = RefreshCar();
  flags &= ~FIXED_SHOT;
  time = 0;
  firstStep = true;
  const float factor = GetSpeedFactor();
  zqCamera->shaker.maxAmplitude = factor * 0.01f;
  zqCamera->shaker.period = factor * 0.07f;
  curve.Reset();
  shotBits = PRandom15() & 0x7fff;
  // haveCar is true only with a non-null host, so the call needs no test of its own.
  startDistance = haveCar ? host->GetCarTrackDistance(car) : 0;
  switch (variation) {
    case 0:
      duration = 4;
      flags |= FIXED_SHOT;
      break;
    case 1:
      duration = 2.5f;
      break;
    case 2:
      duration = 3;
      break;
    case 3:
      duration = 4;
      break;
    case 4:
      duration = 5;
      flags |= FIXED_SHOT;
      break;
    case 5:
      duration = 2.5f;
      curve.Set(0.4f, 0.3f, 0.65f, 0.7f, 2.5f);
      break;
    case 6:
    case 7:
      duration = 30;
      break;
    default:
      duration = 10;
      curve.Set(0.1f, 0.1f, 0.8f, 0.8f, 10);
      break;
  }
}

void RDirectorCamera::Integrate() {
  if (!RefreshCar()) return;
  const float t = curve.Evaluate(time);
  // f is the eased share of the shot that has passed. A duration of 0 holds it at 0 instead of
  // dividing by zero.
  const float f = duration > 0 ? t / duration : 0;
  const float dc = host->GetCarTrackDistance(car);
  const float speed = GetSpeedFactor();
  auto raised = [](DVector3 p, float h) {
    p.y += h;
    return p;
  };
  DCamera_RCamera* zq = zqCamera.get();
  switch (variation) {
    case 0: {
      // Each bit picks one trait of the roadside shot. With shotBits = 2 the eye glides from 40 to
      // 70 m beyond the starting distance at l = 0.9, the look-at height is 0.7 and the field of
      // view stays 30.
      const float c = (shotBits & 2) ? startDistance + 40 + 30 * f : startDistance + 50;
      const float l = (shotBits & 0x10) ? 0.2f : ((shotBits & 0x20) ? 0.5f : 0.9f);
      const float h = (shotBits & 4) ? 0.9f + 0.5f * f : ((shotBits & 8) ? 1.5f - f : 0.7f);
      eye = raised(TrackPoint(c, l), h + 0.2f);
      lookAt = raised(carPosition, h);
      // The zoom narrows as the car gets further from the eye along the track: 40 degrees beside
      // it, 40 - 30 x 0.6 = 22 at 40 m, and 10 from about 67 m on.
      fov = (shotBits & 1) ? 40 - 30 * std::clamp(std::fabs(dc - c) * 0.015f, 0.0f, 1.0f) : 30;
      // The shake fades with distance and is gone beyond about 33 m, where 1 - 0.03 x distance
      // falls below 0.
      zq->shaker.maxAmplitude =
          std::max(0.0f, 1 - (eye - lookAt).Length() * 0.03f) * speed * 0.02f;
      zq->up = DVector3(0, 1, 0);
      break;
    }
    case 1: {
      // The eye draws away from the car during the shot: from 3.5 to 5.5 m behind it with bit 1
      // set, else from 2.5 to 4.5 m ahead.
      const float along = (shotBits & 1) ? -2 * f - 3.5f : 2 * f + 2.5f;
      const float carLateral = host->GetCarLateral(car);
      float lateral = carLateral;
      // The two middle bits shift the eye right (2) or left (4) of the car's line. With both or
      // neither it stays on that line.
      if ((shotBits & 6) == 2) lateral += 0.12f;
      if ((shotBits & 6) == 4) lateral -= 0.12f;
      float extra = 0;
      if ((shotBits & 0x18) == 0x18) extra = (shotBits & 1) ? f * 0.5f : f;
      eye = raised(TrackPoint(dc + along, lateral), extra + 0.2f);
      lookAt = raised(TrackPoint(dc, carLateral), 0.75f * extra + 0.2f);
      fov = 40;
      zq->shaker.maxAmplitude = speed * f * 0.025f;
      zq->up = DVector3(0, 1, 0);
      break;
    }
    case 2: {
      const float carLateral = host->GetCarLateral(car);
      // With a duration of 3 the eye runs from 9.75 m behind the car to 0.75 m ahead of it, so it
      // overtakes the car during the shot.
      const float d = dc + (t - duration / 2) * 3.5f - 4.5f;
      eye = raised(TrackPoint(d, carLateral), 0.7f * f + 1.5f);
      lookAt = raised(TrackPoint(d + 10, carLateral), 0.5f * f + 0.7f);
      fov = 60;
      // The shake is 0 at both ends of the shot and strongest in the middle, at f = 0.5.
      zq->shaker.maxAmplitude = (1 - 2 * std::fabs(0.5f - f)) * speed * 0.015f;
      zq->up = DVector3(0, 1, 0);
      break;
    }
    case 3:
      eye = raised(TrackPoint(dc + 0.5f * t + 2.5f, 0.1f + 0.8f * f), 2.1f * f + 0.3f);
      lookAt = raised(TrackPoint(dc, 0.5f), 1.5f * f + 0.1f);
      fov = 70;
      zq->up = Normalised(0.2f, 1, 0.2f);
      break;
    case 4: {
      // Over 5 seconds the view slides from 7.5 m ahead of the car to 7.5 m behind it, looking
      // straight across from the left edge to the right.
      const float d = dc - (t - duration / 2) * 3;
      eye = raised(TrackPoint(d, 0), 0.5f);
      lookAt = raised(TrackPoint(d, 1), 0.2f);
      fov = 90;
      zq->up = Normalised(0.2f, 1, 0.2f);
      break;
    }
    case 5:
    case 6:
    case 7: {
      // The angle is in radians: variation 5 turns through 2.2 x 2.5 = 5.5, most of a circle, by
      // the time t reaches 2.5.
      const float a = t * (variation == 5 ? 2.2f : (variation == 6 ? 0.4f : 0.3f));
      const float r = variation == 7 ? 3.5f : 5.0f;
      eye = carPosition + DVector3(r * std::sin(a), 0.5f * std::sin(a) + 1.1f, r * std::cos(a));
      lookAt = carPosition;
      fov = 50;
      zq->up = variation == 7 ? Normalised(0.1f, 0.9f, 0.1f) : DVector3(0, 1, 0);
      break;
    }
    default:
      qwarn("RDirectorCamera:Integrate(); unsupported variation");
      break;
  }
  const DVector3 v = Velocity(car);
  // The first step puts the springs right on their goals, or the picture would sweep over from the
  // previous shot's place. Fixed shots do so at every step and therefore have no spring lag.
  if (firstStep || (flags & FIXED_SHOT)) {
    firstStep = false;
    src->Reset(eye, &v);
    dst->Reset(lookAt, &v);
  } else {
    src->SetTarget(eye, &v);
    dst->SetTarget(lookAt, &v);
  }
  RCamera::Integrate();
}

bool RDirectorCamera::IsGoodShot() {
  if (time >= duration) return false;
  if (IsRaceNotStarted()) return variation == 7;
  if (variation == 7 && host->GetRaceTime() > 10000) return false;
  // A nearly still car suits only variation 6. A moving one rules 6 out, and if it does not count
  // as driving it rules out 0 to 4 as well, leaving 5 and, in the first ten seconds, 7.
  if (Velocity(car).SquaredLength() > 1) {
    if (variation == 6) return false;
    if (car && host->IsCarDriving(car)) return true;
    return !IsVariation0To4();
  }
  return variation == 6;
}
