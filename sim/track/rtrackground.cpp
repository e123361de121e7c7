#include "sim/track/rtrackground.h"

#include "sim/track/rsurfacetype.h"
#include "sim/track/rtrackvrml.h"

bool RTrackGround::CastRay(const DVector3& origin, const DVector3& dir, float length,
                           RGroundHit* hit) const {
  RTrackHit& rec = records[current];
  track->RayCast(origin, dir * length, &rec);
  hit->surface = nullptr;
  if (!rec.found) return false;
  hit->point = rec.position;
  hit->normal = rec.normal;
  RGroundSurface& s = surfaces[current];
  if (rec.surface) s = rec.surface->ground;
  s.roadNode = (rec.flags & RTrackHit::FLAG_SPLINE) ? rec.splineTriangle / 2 : -1;
  hit->surface = &s;
  return true;
}
