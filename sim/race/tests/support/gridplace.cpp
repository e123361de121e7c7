#include "gridplace.h"

#include <cmath>

#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rcar.h"
#include "zq/math/dquat.h"

DVector3 PlaceOnFirstGrid(RCar* car, const RTrackVRML* track) {
  const RGridPos& g = track->GetGridPos(0);
  DVector3 facing = g.from - g.to;
  facing.y = 0;
  facing.Normalize();
  const float heading = std::atan2(facing.x, facing.z);
  car->SetRotation(DQuat(std::cos(heading / 2), 0, std::sin(heading / 2), 0));
  car->SetPosition(g.from + DVector3(0, 0.30f + 0.313f + 0.02f, 0));
  return facing;
}
