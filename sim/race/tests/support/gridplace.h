// A car put on a track's first grid place, as the race tests start their cars.
#pragma once

#include "zq/math/dvector3.h"

class RCar;
class RTrackVRML;

// Just above the road of the first grid place, facing from its "to" towards its "from";
// returns that direction (level, unit length).
DVector3 PlaceOnFirstGrid(RCar* car, const RTrackVRML* track);
