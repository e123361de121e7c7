// RTrackCam: one fixed trackside camera of the television view. It follows one car while the
// car is in its range and zooms by the car's place along its axis (or at a fixed zoom), may
// slide along a straight dolly track, or flies a keyframed path by the car's distance along the
// track. The track owns up to 200; each owns its path, its zq camera and two smoothers.
#pragma once

#include <memory>

#include "physics/rsmd.h"
#include "sim/track/dcameratcamera.h"
#include "zq/camera/danimatedcamera.h"
#include "zq/math/dvector3.h"

class QInfo;
class RCar;
class RTrack;

class RTrackCam {
 public:
  enum { FLAG_PROGRESS_ZOOM = 1, FLAG_FIXED_ZOOM = 2, FLAG_SELECTED = 4, FLAG_DOLLY = 8 };
  static constexpr int kKeyframeCapacity = 10;

  // track (not owned) gives the car's distance and the grid; may be null.
  explicit RTrackCam(const RTrack* track);
  ~RTrackCam();
  RTrackCam(const RTrackCam&) = delete;
  RTrackCam& operator=(const RTrackCam&) = delete;

  // The keys of camera i under "tcam.cam<i>".
  void Load(QInfo* info, int i);
  void Save(QInfo* info, int i) const;
  void LoadKeyframes(QInfo* info, const char* prefix);
  void SaveKeyframes(QInfo* info, const char* prefix) const;

  void SetCar(RCar* c) { car = c; }
  RCar* GetCar() const { return car; }
  bool IsCarInRange() const;
  bool IsCarOutOfRange() const;
  float GetProgress() const;
  void UpdateZoom();
  // Places the camera looking at the target point.
  void Update(const DVector3& target);
  // Per frame: at the car, or at the first grid place without one.
  void Update();
  bool HasKeyframes() const { return path->GetKeyFrameCount() > 0; }
  // The keyframed path covers the distance (or the distance a lap on).
  bool ContainsDistance(float d) const { return path->ContainsDistance(d); }
  DAnimatedCamera* GetPath() const { return path.get(); }
  DCamera_TCamera* GetZQCamera() const { return camera.get(); }
  // The smoothers jump to their targets.
  void ResetSprings();

  int flags = 1;
  DVector3 pos, pos2, posdolly, rot, rot2;
  int group = 0;
  float radius = 1;
  float zoomEdge = 0, zoomClose = 0, zoomFar = 0;
  DVector3 cubeEdge, cubeClose, cubeFar;
  std::unique_ptr<RSMD> src, dst;
  float progress = 0;
  float zoom = 0;
  DVector3 eye;

 private:
  float CarSquaredDistance() const;

  const RTrack* track;
  std::unique_ptr<DAnimatedCamera> path;
  std::unique_ptr<DCamera_TCamera> camera;
  RCar* car = nullptr;
};
