// A car put on a track's first grid place, as the race tests start their cars.
#pragma once

#include <memory>

#include "sim/vehicle/rcarhost.h"
#include "zq/math/dvector3.h"

class RCar;
class RGround;
class RManager;
class RTrackVRML;

// A car's view of a manager's race: the manager's main ini, a ground, and whether it is the
// scene's focus car.
struct ManagerCarServices : RCarHost {
  const RManager* manager = nullptr;
  const RGround* ground = nullptr;
  const QInfo* GetMainIni() const override;
  const RGround* GetGround() const override { return ground; }
  bool IsFocusCar(const RCar* car) const override;
};

// Loads a track of data/tracks into the manager's physics world (made 10 km wide) and scene,
// as the race does; null when it does not load.
std::unique_ptr<RTrackVRML> LoadTrackInto(RManager* m, const char* name);

// Just above the road of the first grid place, facing from its "to" towards its "from";
// returns that direction (level, unit length).
DVector3 PlaceOnFirstGrid(RCar* car, const RTrackVRML* track);
