// RTrackGround: the track as the ground of a car's wheels (the RGround interface the wheels cast
// their rays through). Each caller's hit record (the wheel's own RGroundHit) gets its own track
// hit record, kept from one cast to the next, so that every wheel's last-triangle cache and
// surface survive the casts of the other wheels.
#pragma once

#include <unordered_map>

#include "sim/track/rtrackhit.h"
#include "sim/vehicle/rground.h"

class RTrackVRML;

class RTrackGround : public RGround {
 public:
  explicit RTrackGround(RTrackVRML* trackToCast) : track(trackToCast) {}

  // Casts with the record that belongs to `hit`; the surface it names stays valid as long as
  // this ground does.
  bool CastRay(const DVector3& origin, const DVector3& dir, float length,
               RGroundHit* hit) const override;
  // The track record of a caller's hit record; null before its first cast.
  const RTrackHit* GetRecord(const RGroundHit* hit) const;

 private:
  struct Slot {
    RTrackHit record;
    RGroundSurface surface;
  };
  RTrackVRML* track;
  // Node-based, so that the surfaces handed out keep their address as callers are added.
  mutable std::unordered_map<const RGroundHit*, Slot> slots;
};
