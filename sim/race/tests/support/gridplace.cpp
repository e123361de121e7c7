/*
 * Lets race tests put a car on a manager's track without the full race start. LoadTrackInto
 * prepares the physics world and loads the track, PlaceOnFirstGrid then sets the car on it, and
 * ManagerCarServices answers the car's questions from the manager.
 */
#include "gridplace.h"

#include <cmath>

#include "physics/pnewtonworld.h"
#include "sim/race/rmanager.h"
#include "sim/race/rscene.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rcar.h"
#include "zq/math/dquat.h"

const QInfo* ManagerCarServices::GetMainIni() const {
  return manager->GetMainIni();
}

bool ManagerCarServices::IsFocusCar(const RCar* car) const {
  return manager->GetScene() && manager->GetScene()->GetFocusCar() == car;
}

DVector3 PlaceOnFirstGrid(RCar* car, const RTrackVRML* track) {
  const RGridPos& g = track->GetGridPos(0);
  DVector3 facing = g.from - g.to;
  // Flattened before normalising, so the result is level and of length 1; from and to must
  // therefore differ horizontally.
  facing.y = 0;
  facing.Normalize();
  const float heading = std::atan2(facing.x, facing.z);
  // A turn about y as w, x, y, z with half the angle: facing +z gives heading 0 and the identity.
  car->SetRotation(DQuat(std::cos(heading / 2), 0, std::sin(heading / 2), 0));
  car->SetPosition(g.from + DVector3(0, 0.30f + 0.313f + 0.02f, 0));
  return facing;
}

std::unique_ptr<RTrackVRML> LoadTrackInto(RManager* m, const char* name) {
  PNewtonWorld* physics = m->GetPhysicsWorld();
  physics->SetWorldSize(DVector3(-5000, -500, -5000), DVector3(5000, 500, 5000));
  auto track = std::make_unique<RTrackVRML>();
  track->SetName(name);
  track->SetPhysicsWorld(physics);
  track->SetWorldScene(m->GetWorldScene());
  if (!track->Load()) return nullptr;
  return track;
}
