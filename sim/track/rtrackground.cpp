/*
 * Serves the wheels' rays from the track: CastRay finds the caller's slot, lets the track fill the
 * slot's record and copies the answer into the caller's hit. The next slot in turn is tried first,
 * then LookUpSlot's map. The surface handed out lives in the slot, so the caller's next cast
 * overwrites it.
 */
#include "sim/track/rtrackground.h"

#include "sim/track/rsurfacetype.h"
#include "sim/track/rtrackvrml.h"

bool RTrackGround::CastRay(const DVector3& origin, const DVector3& dir, float length,
                           RGroundHit* hit) const {
  Slot& slot = FindSlot(hit);
  RTrackHit& rec = slot.record;
  track->RayCast(origin, dir * length, &rec);
  hit->surface = nullptr;
  hit->flags = rec.flags;
  hit->t = rec.t;
  hit->u = rec.u;
  hit->v = rec.v;
  if (!rec.found) return false;
  hit->point = rec.position;
  hit->normal = rec.normal;
  RGroundSurface& s = slot.surface;
  s = rec.surface ? rec.surface->ground : RGroundSurface();
  // Two spline triangles make one road node: triangles 6 and 7 both give node 3.
  s.roadNode = (rec.flags & RTrackHit::FLAG_SPLINE) ? rec.splineTriangle / 2 : -1;
  if (s.roadNode >= 0) {
    s.roadLateral = rec.u;
    s.roadAlong = rec.v;
  }
  hit->surface = &s;
  return true;
}

const RTrackHit* RTrackGround::GetRecord(const RGroundHit* hit) const {
  auto it = slotIndex.find(hit);
  return it == slotIndex.end() ? nullptr : &slots[it->second]->record;
}

RTrackGround::Slot& RTrackGround::LookUpSlot(const RGroundHit* hit) const {
  auto [it, added] = slotIndex.try_emplace(hit, slots.size());
  if (added) slots.push_back(std::make_unique<Slot>(Slot{hit, RTrackHit(), RGroundSurface()}));
  const size_t i = it->second;
  nextSlot = i + 1 < slots.size() ? i + 1 : 0;
  return *slots[i];
}
