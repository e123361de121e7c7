// The track's camera table: loading and saving the cameras of special.ini, the rail and director
// that show them, and the road distance by which cameras and directors follow a car.
#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "sim/track/ddirectortrack.h"
#include "sim/track/rtrack.h"
#include "sim/track/rtrackcam.h"
#include "zq/camera/drail.h"

// Takes ownership of cam even when it fails: with the table full the camera is deleted here, so a
// caller must not touch it after false. The rail and director come with the first camera, so a
// track without cameras has neither.
bool RTrack::AddTrackCam(RTrackCam* cam) {
  if (!cam) return false;
  if (trackCamCount >= kMaxTrackCams) {
    qwarn("RTrack:AddTrackCam(); max (%d) exceeded", kMaxTrackCams);
    delete cam;
    return false;
  }
  if (!trackCamRail) {
    trackCamRail = std::make_unique<DRail>();
    trackCamDirector = std::make_unique<DDirector_Track>();
    trackCamDirector->AddRail(trackCamRail.get());
  }
  trackCams[trackCamCount++].reset(cam);
  trackCamRail->AddCamera(cam->GetZQCamera());
  return true;
}

void RTrack::LoadTrackCams(QInfo* info, int count) {
  // Users go before what they point to: the director holds the bare rail pointer, the rail the
  // cameras' zq cameras.
  trackCamDirector.reset();
  trackCamRail.reset();
  for (auto& c : trackCams)
    c.reset();
  trackCamCount = 0;
  for (int i = 0; i < count; i++) {
    auto* cam = new RTrackCam(this);
    cam->Load(info, i);
    if (!AddTrackCam(cam)) break;
  }
  if (trackCamDirector) trackCamDirector->SetCamera(trackCamRail.get(), 0);
}

void RTrack::SaveTrackCams(QInfo* info) const {
  info->SetInt("tcam.count", trackCamCount);
  for (int i = 0; i < trackCamCount; i++)
    trackCams[i]->Save(info, i);
}

void RTrack::DetachTrackCams() {
  for (int i = 0; i < trackCamCount; i++)
    trackCams[i]->SetCar(nullptr);
}

// Projects p onto the centre line of each segment and keeps the nearest; without lines the
// distance is 0 and lateral 0.5.
float RTrack::GetTrackDistance(const DVector3& p, float* lateral) const {
  const int n = splines.GetLineCount();
  if (lateral) *lateral = 0.5f;
  if (n == 0) return 0;
  const int segments = splines.IsPointToPoint() || n == 1 ? (n > 1 ? n - 1 : 1) : n;
  float best = -1, bestDistance = 0, bestLateral = 0.5f;
  for (int i = 0; i < segments; i++) {
    const RSplineLine& a = *splines.GetLine(i);
    const RSplineLine& b = *splines.GetLine((i + 1) % n);
    const DVector3 ca = (a.cp0 + a.cp1) * 0.5f, cb = (b.cp0 + b.cp1) * 0.5f;
    const DVector3 along = cb - ca;
    const float len2 = along.SquaredLength();
    float t = len2 > 0 ? (p - ca).Dot(along) / len2 : 0;
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    const DVector3 centre = ca + along * t;
    const float d2 = centre.SquaredDistance(p);
    // On a tie the earlier segment stays.
    if (best >= 0 && d2 >= best) continue;
    best = d2;
    // A line at 100 with length 20 and t 0.25 gives 105.
    bestDistance = a.distance + a.length * t;
    const DVector3 left = a.cp0 + (b.cp0 - a.cp0) * t, right = a.cp1 + (b.cp1 - a.cp1) * t;
    const DVector3 across = right - left;
    const float w2 = across.SquaredLength();
    // 0 is the cp0 edge, 1 the cp1 edge; not clamped, so a point beside the road falls outside 0
    // to 1.
    bestLateral = w2 > 0 ? (p - left).Dot(across) / w2 : 0.5f;
  }
  if (lateral) *lateral = bestLateral;
  return bestDistance;
}
