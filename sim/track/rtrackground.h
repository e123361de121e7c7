// RTrackGround: the track as the ground of a car's wheels (the RGround interface the wheels cast
// their rays through). It keeps one hit record per wheel slot, so that each wheel's last-triangle
// cache survives from one step to the next.
#pragma once

#include "sim/track/rtrackhit.h"
#include "sim/vehicle/rground.h"

class RTrackVRML;

class RTrackGround : public RGround {
 public:
  static constexpr int kMaxWheels = 8;

  explicit RTrackGround(RTrackVRML* trackToCast) : track(trackToCast) {}

  // Casts for the current wheel slot (see SelectWheel).
  bool CastRay(const DVector3& origin, const DVector3& dir, float length,
               RGroundHit* hit) const override;
  // The wheel whose record the next casts use (0..kMaxWheels-1; others use slot 0).
  void SelectWheel(int wheel) const { current = wheel >= 0 && wheel < kMaxWheels ? wheel : 0; }
  const RTrackHit& GetRecord(int wheel) const { return records[wheel]; }

 private:
  RTrackVRML* track;
  mutable int current = 0;
  mutable RTrackHit records[kMaxWheels];
  mutable RGroundSurface surfaces[kMaxWheels];
};
