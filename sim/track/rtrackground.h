// RTrackGround: the track as the ground of a car's wheels (the RGround interface the wheels cast
// their rays through). Each caller's hit record (the wheel's own RGroundHit) gets its own track
// hit record, kept from one cast to the next, so that every wheel's last-triangle cache and
// surface survive the casts of the other wheels.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "sim/track/rtrackhit.h"
#include "sim/vehicle/rground.h"

class RTrackVRML;

class RTrackGround : public RGround {
 public:
  explicit RTrackGround(RTrackVRML* trackToCast) : track(trackToCast) {}

  // Casts with the record that belongs to `hit`; the surface it names stays valid as long as
  // this ground does. One thread casts at a time (the simulation step's).
  bool CastRay(const DVector3& origin, const DVector3& dir, float length,
               RGroundHit* hit) const override;
  // The track record of a caller's hit record; null before its first cast.
  const RTrackHit* GetRecord(const RGroundHit* hit) const;

 private:
  struct Slot {
    const RGroundHit* owner;
    RTrackHit record;
    RGroundSurface surface;
  };
  Slot& FindSlot(const RGroundHit* hit) const {
    const size_t i = nextSlot;
    if (i >= slots.size() || slots[i]->owner != hit) return LookUpSlot(hit);
    nextSlot = i + 1 < slots.size() ? i + 1 : 0;
    return *slots[i];
  }
  // The slot of hit through the map, made on its first cast.
  Slot& LookUpSlot(const RGroundHit* hit) const;

  RTrackVRML* track;
  // Each slot on its own, so that the surfaces handed out keep their address as callers are
  // added; in the order the callers first cast.
  mutable std::vector<std::unique_ptr<Slot>> slots;
  mutable std::unordered_map<const RGroundHit*, size_t> slotIndex;
  // The wheels cast in the same order every step, so the slot after the last one used is
  // nearly always the next one asked for: it is tried before the map.
  mutable size_t nextSlot = 0;
};
