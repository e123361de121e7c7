// DCamera_TCamera: the zq camera of a track camera. Its per-frame update places it through the
// owning RTrackCam; its step advances the track camera's two smoothers by one millisecond.
#pragma once

#include "zq/camera/dcameraanimated.h"

class RTrackCam;

class DCamera_TCamera : public DCameraAnimated {
 public:
  explicit DCamera_TCamera(RTrackCam* owner) : trackCam(owner) {}
  void Update() override;
  void Step(dfloat dt) override;
  RTrackCam* GetTrackCam() const { return trackCam; }

 private:
  RTrackCam* trackCam;
};
