/*
 * Each call finds the car's nearest path point, aims at a point further on and sets one new set of
 * controls. The index left in the cursor lets the next call search nearby, and the path counts as
 * a closed loop.
 */
#include "splinesteer.h"

#include <cmath>

#include "sim/track/rtrack.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarcontrols.h"

void SteerAlong(const std::vector<DVector3>& path, int* cursor, RCar* car, float speed) {
  const DVector3 p = car->GetBody()->position;
  const int n = static_cast<int>(path.size());
  int best = *cursor;
  float bestD = 1e30f;
  // A later search covers 5 points back to 29 ahead, so another stretch of road passing close by
  // is not picked. Near the start i goes negative, hence (i + n) % n.
  const int from = *cursor < 0 ? 0 : *cursor - 5;
  const int to = *cursor < 0 ? n : *cursor + 30;
  for (int i = from; i < to; i++) {
    const DVector3& q = path[static_cast<size_t>((i + n) % n)];
    const float d = (q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z);
    if (d < bestD) {
      bestD = d;
      best = (i + n) % n;
    }
  }
  *cursor = best;
  const DVector3 target = path[static_cast<size_t>((best + 15) % n)];
  const DVector3 fwd = car->BodyDirToWorld(DVector3(0, 0, 1));
  const DVector3 side = car->BodyDirToWorld(DVector3(1, 0, 0));
  DVector3 t = target - p;
  t.y = 0;
  t.Normalize();
  RCarControls c;
  // The sideways part of the unit direction is the sine of the angle: full lock comes from about
  // 19 degrees, or sooner when the target lies behind.
  c.steer = std::fmax(-1.0f, std::fmin(1.0f, 3.0f * t.Dot(side) * (fwd.Dot(t) > 0 ? 1 : 2)));
  // Slow enough for the tightest bend of the next 80 m, at 5 m/s^2 across and 4 along.
  for (int i = 0; i < 80; i += 2) {
    const DVector3& a = path[static_cast<size_t>((best + i) % n)];
    const DVector3& m = path[static_cast<size_t>((best + i + 5) % n)];
    const DVector3& z = path[static_cast<size_t>((best + i + 10) % n)];
    const float h0 = std::atan2(m.x - a.x, m.z - a.z), h1 = std::atan2(z.x - m.x, z.z - m.z);
    float turn = std::fabs(h1 - h0);
    // Headings of 3.1 and -3.1 differ by 6.2, which is really a turn of 0.083.
    if (turn > 3.14159265f) turn = 2 * 3.14159265f - turn;
    const float curvature = turn / 5.0f;
    if (curvature < 1e-4f) continue;
    const float bend = std::sqrt(5.0f / curvature);
    // A bend good for 10 m/s that lies 40 m ahead allows sqrt(100 + 320), about 20.5 m/s, here.
    speed = std::fmin(speed, std::sqrt(bend * bend + 2 * 4.0f * static_cast<float>(i)));
  }
  const float e = speed - car->GetBody()->velocity.Length();
  c.throttle = e > 0 ? std::fmin(1.0f, 0.25f + 0.3f * e) : 0.0f;
  c.brakes = e < -1 ? std::fmin(1.0f, -0.2f * e) : 0.0f;
  car->SetControls(c);
}

MiddleDriver::MiddleDriver(const RTrack* track) {
  for (float d = 0; d < track->GetTrackLength(); d += 1.0f) {
    DVector3 p[2];
    track->GetSplinePosition(d, p, 0.5f);
    path.push_back(p[0]);
  }
}
