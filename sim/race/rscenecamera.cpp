// How the scene is seen: the camera modes and the director each puts on the first frameport,
// the cameras inside a mode, the track camera that keeps the focus car in view, the helicopter
// camera and the eight director cameras.
#include <cmath>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "physics/prandom15.h"
#include "sim/present/rdirectorcamera.h"
#include "sim/present/rdirectorhost.h"
#include "sim/race/dcameraheli.h"
#include "sim/race/rscene.h"
#include "sim/race/rscenehost.h"
#include "sim/track/ddirectortrack.h"
#include "sim/track/rsun.h"
#include "sim/track/rtrack.h"
#include "sim/track/rtrackcam.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcamera.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rwheel.h"
#include "zq/camera/dcameramanager.h"
#include "zq/camera/ddirectorgoodshot.h"
#include "zq/camera/drail.h"

namespace {

constexpr int kCarCameras = RCar::kMaxCameras;

// What the director cameras ask of the scene.
class SceneDirectorHost : public RDirectorHost {
 public:
  // The pointer is not owned. The scene itself owns this object through directorHost, so the back
  // pointer stays valid as long as the director cameras use it.
  explicit SceneDirectorHost(RScene* s) : scene(s) {}
  // Falls back to the first car when no car has the focus, so the result is null only in a scene
  // without cars.
  RCar* GetDirectedCar() const override {
    return scene->GetFocusCar() ? scene->GetFocusCar() : scene->GetCar(0);
  }
  float GetCarTrackDistance(const RCar* car) const override {
    const RTrack* t = scene->GetTrack();
    return t && car->GetBody() ? t->GetTrackDistance(car->GetBody()->position) : 0;
  }
  // Without a track or a body the lateral stays at its starting 0.5; otherwise GetTrackDistance is
  // handed the variable to fill in.
  float GetCarLateral(const RCar* car) const override {
    const RTrack* t = scene->GetTrack();
    float lateral = 0.5f;
    if (t && car->GetBody()) t->GetTrackDistance(car->GetBody()->position, &lateral);
    return lateral;
  }
  bool GetTrackPoint(float d, float l, DVector3* out) const override {
    const RTrack* t = scene->GetTrack();
    if (!t) return false;
    // Shots reach across the start line both ways: the distance runs round the lap.
    const float len = t->GetTrackLength();
    if (len > 0) {
      // fmod keeps the sign of d, hence the second step. On a lap of 5000, 5020 becomes 20, while
      // -30 stays -30 and is then raised to 4970.
      d = std::fmod(d, len);
      if (d < 0) d += len;
    }
    DVector3 p[2];
    if (!t->GetSplinePosition(d, p, l)) return false;
    *out = p[0];
    return true;
  }
  int GetRaceState() const override { return scene->GetHost()->GetRaceState(); }
  int GetRaceTime() const override { return scene->GetRunningRaceTime(); }
  bool IsCarDriving(const RCar* car) const override {
    return !(car->GetFlags() & (RCar::HIDDEN | RCar::FROZEN));
  }
  // A missing ini counts as on. DetectTrackCamera reads the same key with the same default, so
  // both directions of the automatic switch follow one setting.
  bool IsDirectorTrackMode() const override {
    const QInfo* ini = scene->GetHost()->GetMainIni();
    return !ini || ini->GetBool("camera.auto_switch_director_track_cam", true);
  }
  // May run while SetCamMode is still choosing a director camera, which makes SetCamMode re-enter
  // itself; the outer call compares cameraMode with its own mode afterwards.
  void SwitchToTrackCameras() override { scene->SetCamMode(RScene::CAM_MODE_TRACK); }

 private:
  RScene* scene;
};

}  // namespace

// The helicopter camera holds no logic of its own: its update calls back into the scene, which has
// the spring, the height and the focus car.
void DCamera_Heli::Update() {
  scene->UpdateHeliCamera();
}

// Builds from the inside out: cameras go on a rail, the rail goes to a director. The host must
// exist before the loop because every director camera is given its raw pointer. Cameras are added
// in index order, so a camera's place on the rail equals its index in directorCameras, which the
// random pick in SetCamMode counts on.
void RScene::CreateCameras() {
  heliRail = std::make_unique<DRail>();
  heliCamera = std::make_unique<DCamera_Heli>(this, &heliSpring);
  heliRail->AddCamera(heliCamera.get());
  heliDirector = std::make_unique<DDirector>();
  heliDirector->AddRail(heliRail.get());
  directorHost = std::make_unique<SceneDirectorHost>(this);
  goodShotRail = std::make_unique<DRail>();
  for (int i = 0; i < kDirectorCameras; i++) {
    directorCameras[i] = std::make_unique<RDirectorCamera>(i, directorHost.get());
    directorCameras[i]->SetSceneState(CAM_MODE_DIRECTOR, renderAspect);
    goodShotRail->AddCamera(directorCameras[i]->GetZQCamera());
  }
  goodShotDirector = std::make_unique<DDirectorGoodShot>();
  goodShotDirector->AddRail(goodShotRail.get());
}

// Passes the new aspect to the director cameras at once. The car cameras are not touched here;
// they receive it through ApplySceneState, as on a mode change. No director is put on a frameport
// until a mode is set.
void RScene::SetCameraManager(DCameraManager* manager, float aspect) {
  cameraManager = manager;
  renderAspect = aspect;
  for (auto& c : directorCameras)
    c->SetSceneState(CAM_MODE_DIRECTOR, renderAspect);
}

// The old track is still dereferenced here to unhook the callback, so it must be alive when its
// successor, or null, is set. The new track's director keeps a raw pointer to this scene until the
// next SetTrack.
void RScene::SetTrack(RTrack* t) {
  if (track && track->GetTrackCamDirector())
    track->GetTrackCamDirector()->SetStepFunction(nullptr, nullptr);
  track = t;
  if (track && track->GetTrackCamDirector())
    track->GetTrackCamDirector()->SetStepFunction(
        [](void* user) { static_cast<RScene*>(user)->UpdateTrackCamera(); }, this);
}

// Call this before the car is deleted: its director is asked for here to find the frameports that
// show it. Those frameports are emptied, because they would otherwise go on pointing at a director
// that belongs to the car.
void RScene::ForgetCameraCar(const RCar* car) {
  if (track)
    for (int i = 0; i < track->GetTrackCamCount(); i++)
      if (track->GetTrackCam(i)->GetCar() == car) track->GetTrackCam(i)->SetCar(nullptr);
  for (auto& c : directorCameras)
    if (c->GetCar() == car) c->SetCar(nullptr);
  if (cameraManager)
    for (int i = 0; i < cameraManager->GetFrameportCount(); i++)
      if (car && cameraManager->GetFrameport(i)->GetDirector() == car->GetDirector())
        cameraManager->GetFrameport(i)->SetDirector(nullptr);
}

RDirectorCamera* RScene::GetDirectorCamera(int i) const {
  return i >= 0 && i < kDirectorCameras ? directorCameras[i].get() : nullptr;
}

// Reads cameraMode, so SetCamMode calls it only after storing the new mode.
void RScene::ApplySceneState(RCar* car) const {
  if (!car) return;
  for (int i = 0; i < kCarCameras; i++)
    car->GetCamera(i)->SetSceneState(cameraMode, renderAspect);
}

// The default branch serves CAM_MODE_TRACK and also any unknown number. The result may be null for
// the car mode without a focus car and for the track mode without a track.
DDirector* RScene::GetModeDirector(int mode) const {
  switch (mode) {
    case CAM_MODE_CAR:
      return focusCar ? focusCar->GetDirector() : nullptr;
    case CAM_MODE_HELI:
      return heliDirector.get();
    case CAM_MODE_DIRECTOR:
      return goodShotDirector.get();
    case CAM_MODE_NONE:
      return nullptr;
    default:
      return track ? track->GetTrackCamDirector() : nullptr;
  }
}

void RScene::SetCamMode(int mode, int arg, float value) {
  (void)value;
  // The old mode is about to index savedIndex, which has five entries. An unknown mode from an
  // earlier call is stored as given, so it is caught here before that write.
  if (cameraMode < 0 || cameraMode > 4) {
    qwarn("RScene:SetCamMode(%d) out of range; using CAM_MODE_CAR", cameraMode);
    cameraMode = 0;
  }
  // The outgoing mode's camera is saved before cameraMode changes. Leaving track camera 3 for the
  // helicopter stores 3 in savedIndex[1] and sets cameraIndex to 0; going back to the track mode
  // restores 3.
  savedIndex[cameraMode] = cameraIndex;
  cameraMode = mode;
  camModeArg = arg == -1 ? mode : arg;
  // SetCamera branches on cameraMode, so the new mode must already be stored. An unknown mode
  // skips this and keeps the current index, as it has no saved entry.
  if (mode >= 0 && mode <= 4) SetCamera(savedIndex[mode]);
  for (int i = 0; i < carCount; i++)
    ApplySceneState(cars[i]);
  DDirector* director = nullptr;
  switch (mode) {
    case CAM_MODE_CAR:
      if (!focusCar) focusCar = GetFirstLocalCar();
      if (!focusCar) {
        // The mode is already 0 at this point; only the frameport is left with the director it
        // had.
        qerr("RScene:SetCamMode(); CAM_MODE_CAR but no car found");
        return;
      }
      director = focusCar->GetDirector();
      break;
    case CAM_MODE_TRACK:
      // SetCamera has put the mode's camera on the track's director.
      director = GetModeDirector(mode);
      break;
    case CAM_MODE_HELI:
      heliDirector->SetCamera(heliRail.get(), 0);
      director = heliDirector.get();
      break;
    case CAM_MODE_DIRECTOR:
      // Picks one of the rail positions 0 to 7 at random.
      goodShotDirector->SetCamera(goodShotRail.get(), PRandom15() % kDirectorCameras);
      director = goodShotDirector.get();
      break;
    case CAM_MODE_NONE:
      // Leaves the first frameport with whatever director it had.
      return;
    default:
      qwarn("RScene:SetCamMode(mode=%d); no known director to use. Using track", mode);
      director = GetModeDirector(CAM_MODE_TRACK);
      break;
  }
  // A director camera's switch may have handed the picture to the track cameras meanwhile.
  if (cameraMode != mode) return;
  if (director && cameraManager && cameraManager->GetFrameportCount() > 0)
    cameraManager->GetFrameport(0)->SetDirector(director);
}

// Cycles 0, 1, 2, 3 and back to 0, so CAM_MODE_NONE is never reached from here. From mode 4 the
// sum is 5 and the next mode is 1.
void RScene::NextCamMode() {
  SetCamMode((cameraMode + 1) % 4);
  SetCamera(cameraIndex);
}

void RScene::PrevCamMode() {
  SetCamMode(cameraMode == 0 ? 4 : cameraMode);
  SetCamera(cameraIndex);
}

void RScene::SetInitialCamMode() {
  const QInfo* ini = host->GetMainIni();
  SetCamMode(ini ? ini->GetInt("camera.initial_mode", 0) : 0);
}

// What index means depends on the mode. The track mode turns an index out of range into 0, the car
// mode clamps it to the nearest valid camera, the helicopter has only camera 0, and the director
// mode ignores it and leaves cameraIndex alone.
void RScene::SetCamera(int index) {
  // Another camera: the sun's flare fades in again from nothing.
  if (track && track->GetSun()) track->GetSun()->GetFade().output = 0;
  switch (cameraMode) {
    case CAM_MODE_TRACK: {
      const int n = track ? track->GetTrackCamCount() : 0;
      cameraIndex = index >= 0 && index < n ? index : 0;
      if (n == 0) return;
      RTrackCam* cam = track->GetTrackCam(cameraIndex);
      cam->ResetSprings();
      track->GetTrackCamDirector()->SetCamera(track->GetTrackCamRail(), cameraIndex);
      return;
    }
    case CAM_MODE_HELI:
      cameraIndex = 0;
      return;
    case CAM_MODE_DIRECTOR:
      return;
    case CAM_MODE_CAR:
    case CAM_MODE_NONE:
      break;
    default:
      return;
  }
  // An equal index alone does not prove that nothing changes, since cameraIndex is shared by all
  // modes. Coming from track camera 2 with car camera 2 saved, the numbers match although the
  // focus car's director may be on another camera, so the car's actual camera is compared too.
  if (index == cameraIndex &&
      (!focusCar || focusCar->GetCurrentCamera() == focusCar->GetCamera(cameraIndex)))
    return;
  cameraIndex = index < 0 ? 0 : (index >= kCarCameras ? kCarCameras - 1 : index);
  // Without a focus car the choice is only remembered in cameraIndex.
  if (!focusCar) return;
  focusCar->GetDirector()->SetCamera(focusCar->GetCameraRail(), cameraIndex);
  focusCar->GetCamera(cameraIndex)->ResetSprings();
}

RCamera* RScene::GetCurrentCarCamera() const {
  return cameraMode == CAM_MODE_CAR && focusCar ? focusCar->GetCurrentCamera() : nullptr;
}

// Called by the track director's step function. Only CAM_MODE_TRACK, CAM_MODE_NONE and unknown
// modes get past the test.
void RScene::UpdateTrackCamera() {
  if (cameraMode == CAM_MODE_CAR || cameraMode == CAM_MODE_HELI || cameraMode == CAM_MODE_DIRECTOR)
    return;
  DetectTrackCamera();
}

void RScene::DetectTrackCamera() {
  // Detection needs a car to follow, so the first car also becomes the scene's focus car when
  // there was none.
  if (!focusCar) focusCar = carCount > 0 ? cars[0] : nullptr;
  if (!focusCar || !track) return;
  const int n = track->GetTrackCamCount();
  if (n == 0) return;
  // In the other modes cameraIndex counts something else, so the track camera last saved is the
  // starting point.
  const int a =
      (cameraMode == CAM_MODE_TRACK || cameraMode == CAM_MODE_NONE) ? cameraIndex : savedIndex[1];
  // The first camera decides for the whole track: with keyframes, cameras are chosen by the car's
  // distance along the track instead of by their range tests.
  if (track->GetTrackCam(0)->HasKeyframes()) {
    RWheel* wheel = focusCar->GetWheelCount() > 0 ? focusCar->GetWheel(0) : nullptr;
    if (wheel && wheel->IsInContact() && focusCar->GetBody()) {
      const float d = track->GetTrackDistance(focusCar->GetBody()->position);
      // Searching from the end makes the highest index win where the stretches of several cameras
      // overlap.
      for (int i = n - 1; i >= 0; i--) {
        RTrackCam* cam = track->GetTrackCam(i);
        if (!cam->ContainsDistance(d)) continue;
        cam->SetCar(focusCar);
        if (cameraMode != CAM_MODE_TRACK) SetCamMode(CAM_MODE_TRACK);
        if (cameraIndex != i) SetCamera(i);
        return;
      }
    }
    // Reached when the first wheel is off the ground or no camera covers the distance. The mode
    // becomes 0 while camModeArg records 1.
    SetCamMode(CAM_MODE_CAR, 1);
    SetCamera(savedIndex[0]);
    return;
  }
  // Neighbours are tried before the current camera, the next one first. With five cameras and
  // current 4 that means 0, then 3; with current 0 it means 1, then 4. Each candidate is given the
  // car first, because the range test is about the camera's own car.
  const int current = a >= 0 && a < n ? a : 0;
  int b = (current + 1) % n;
  track->GetTrackCam(b)->SetCar(focusCar);
  if (!track->GetTrackCam(b)->IsCarInRange()) {
    b = current == 0 ? n - 1 : current - 1;
    track->GetTrackCam(b)->SetCar(focusCar);
    if (!track->GetTrackCam(b)->IsCarInRange()) {
      RTrackCam* cur = track->GetTrackCam(current);
      cur->SetCar(focusCar);
      // In range and out of range are separate tests. A car that is neither keeps the current
      // camera, which avoids switching back and forth at the edge.
      if (cur->IsCarInRange() || !cur->IsCarOutOfRange()) return;
      const DVector3 p = focusCar->GetBody() ? focusCar->GetBody()->position : DVector3();
      b = 0;
      // With nobody in range, the camera nearest to the car is taken. Squared distances suffice
      // for comparing, and the strict test leaves a tie with the lower index.
      for (int i = 1; i < n; i++)
        if (track->GetTrackCam(i)->pos.SquaredDistance(p) <
            track->GetTrackCam(b)->pos.SquaredDistance(p))
          b = i;
      if (b == current) return;
    }
  }
  // Also ends the search on a track with one camera, where the next index is (0 + 1) % 1 = 0, the
  // current one.
  if (b == current) return;
  const QInfo* ini = host->GetMainIni();
  const bool director = !ini || ini->GetBool("camera.auto_switch_director_track_cam", true);
  // The mask gives 0 to 16383, so with evenly spread values about 43 percent of the switches go to
  // the director cameras instead.
  if (director && (PRandom15() & 0x3FFF) < 7000) {
    qdbg("RScene:DetectTrackCamera(); disco mode\n");
    SetCamMode(CAM_MODE_DIRECTOR);
    return;
  }
  track->GetTrackCam(b)->SetCar(focusCar);
  SetCamera(b);
}

// The target lies 5 behind the car along its own axis and heliHeight up the world's y axis. For a
// level car at the origin facing +z and a height of 10 that is (0, 10, -5). The camera sits at the
// spring's position, not at the target, and looks at the car. Without a focus car or body it keeps
// its last view.
void RScene::UpdateHeliCamera() {
  if (!focusCar || !focusCar->GetBody()) return;
  const RBody* body = focusCar->GetBody();
  const DVector3 forward = body->BodyDirToWorld(DVector3(0, 0, 1));
  DVector3 target = body->position - forward * 5;
  target.y += heliHeight;
  heliSpring.SetTarget(target, &body->velocity);
  heliCamera->method = DCamera::METHOD_LOOKAT;
  heliCamera->from = heliSpring.position;
  heliCamera->target = body->position;
  heliCamera->up = DVector3(0, 1, 0);
  // A field of view of 0 shows nothing; the file's default leaves the camera's own.
  if (heliFov > 0) heliCamera->fov = heliFov;
}

// The result is the world origin whenever the mode has no camera to ask, so callers cannot tell
// that case from a camera standing there.
void RScene::GetCameraOrigin(DVector3* out) const {
  *out = DVector3(0, 0, 0);
  switch (cameraMode) {
    case CAM_MODE_CAR:
      if (focusCar && focusCar->GetCurrentCamera())
        *out = focusCar->GetCurrentCamera()->GetWorldPosition();
      return;
    case CAM_MODE_TRACK:
      if (track && cameraIndex >= 0 && cameraIndex < track->GetTrackCamCount())
        *out = track->GetTrackCam(cameraIndex)->pos;
      return;
    case CAM_MODE_HELI:
      *out = heliSpring.position;
      return;
    case CAM_MODE_DIRECTOR:
      if (DCamera* cam = goodShotDirector->GetCurrentCamera()) cam->GetFrom(*out);
      return;
    case CAM_MODE_NONE:
      return;
    default:
      qwarn("RScene::GetCameraOrigin() nyi for camMode=%d", cameraMode);
      return;
  }
}

// A track camera's zoom serves as its field of view. The director mode reports a fixed 70
// whichever camera is showing, and 50 stands in when the car or track mode has no camera.
float RScene::GetCameraFOV() const {
  switch (cameraMode) {
    case CAM_MODE_CAR:
      return focusCar && focusCar->GetCurrentCamera() ? focusCar->GetCurrentCamera()->fov : 50;
    case CAM_MODE_TRACK:
      return track && cameraIndex >= 0 && cameraIndex < track->GetTrackCamCount()
                 ? track->GetTrackCam(cameraIndex)->zoom
                 : 50;
    case CAM_MODE_HELI:
      return heliFov;
    case CAM_MODE_DIRECTOR:
      return 70;
    default:
      return 50;
  }
}
