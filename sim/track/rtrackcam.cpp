/*
 * Loads, saves and steers one trackside camera that follows a car. Update chooses an eye point, a
 * zoom and a target, and hands eye and target to two springs, src and dst; Step advances those
 * springs, and the view is built from their positions. A camera with keyframes and a car bypasses
 * the springs and takes its view from the path, looked up by the car's distance along the road.
 */
#include "sim/track/rtrackcam.h"

#include <cstdio>

#include "naxo/core/qinfo.h"
#include "sim/track/rtrack.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"

void DCamera_TCamera::Update() {
  trackCam->Update();
}

// The argument is ignored: each call advances both springs by 0.001, so how quickly the view
// settles depends on how often Step is called.
void DCamera_TCamera::Step(dfloat) {
  trackCam->src->Update(0.001f);
  trackCam->dst->Update(0.001f);
}

namespace {

DVector3 ReadVector(QInfo* info, const char* base) {
  char key[200];
  float v[3];
  const char* axis[3] = {"x", "y", "z"};
  for (int a = 0; a < 3; a++) {
    std::snprintf(key, sizeof key, "%s.%s", base, axis[a]);
    v[a] = info->GetFloat(key, 0);
  }
  return DVector3(v[0], v[1], v[2]);
}

void WriteVector(QInfo* info, const char* base, const DVector3& v) {
  char key[200];
  const float c[3] = {v.x, v.y, v.z};
  const char* axis[3] = {"x", "y", "z"};
  for (int a = 0; a < 3; a++) {
    std::snprintf(key, sizeof key, "%s.%s", base, axis[a]);
    info->SetFloat(key, c[a]);
  }
}

// Folds "no car" and "car without a body" into one null, so callers need a single test.
const RBody* Body(const RCar* car) {
  return car ? car->GetBody() : nullptr;
}

}  // namespace

RTrackCam::RTrackCam(const RTrack* t)
    : src(std::make_unique<RSMD>(1.0f, 0.0f, 0.0f)),
      dst(std::make_unique<RSMD>(1.0f, 0.0f, 0.0f)),
      track(t),
      path(std::make_unique<DAnimatedCamera>(kKeyframeCapacity)),
      camera(std::make_unique<DCamera_TCamera>(this)) {
  // The length is copied at construction; a track length set later does not reach the path from
  // here.
  path->SetLength(track ? track->GetTrackLength() : 0);
}

RTrackCam::~RTrackCam() = default;

void RTrackCam::Load(QInfo* info, int i) {
  if (!info) return;
  char base[64], key[160];
  std::snprintf(base, sizeof base, "tcam.cam%d", i);
  auto vec = [&](const char* name) {
    std::snprintf(key, sizeof key, "%s.%s", base, name);
    return ReadVector(info, key);
  };
  // Returns the shared key buffer, so a result holds only until the next call of num or vec.
  auto num = [&](const char* name) {
    std::snprintf(key, sizeof key, "%s.%s", base, name);
    return key;
  };
  pos = vec("pos");
  pos2 = vec("pos2");
  posdolly = vec("posdolly");
  rot = vec("rot");
  rot2 = vec("rot2");
  radius = info->GetFloat(num("radius"), 0);
  group = info->GetInt(num("group"), 0);
  zoomEdge = info->GetFloat(num("zoom_edge"), 0);
  zoomClose = info->GetFloat(num("zoom_close"), 0);
  zoomFar = info->GetFloat(num("zoom_far"), 0);
  // Selection is not restored from the file, so a loaded camera starts unselected.
  flags = info->GetInt(num("flags"), 0) & ~FLAG_SELECTED;
  src->Load(info, num("src"));
  dst->Load(info, num("dst"));
  DVector3* cubes[3] = {&cubeEdge, &cubeClose, &cubeFar};
  const char* cubeNames[3] = {"edge", "close", "far"};
  for (int c = 0; c < 3; c++) {
    std::snprintf(key, sizeof key, "%s.cube.%s", base, cubeNames[c]);
    float v[3] = {0, 0, 0};
    // The zeros serve as defaults too, so a missing cube ends up at the origin.
    info->GetFloats(key, 3, v, v);
    *cubes[c] = DVector3(v[0], v[1], v[2]);
  }
  LoadKeyframes(info, base);
}

void RTrackCam::Save(QInfo* info, int i) const {
  if (!info) return;
  char base[64], key[160];
  std::snprintf(base, sizeof base, "tcam.cam%d", i);
  auto name = [&](const char* n) {
    std::snprintf(key, sizeof key, "%s.%s", base, n);
    return key;
  };
  WriteVector(info, name("pos"), pos);
  WriteVector(info, name("pos2"), pos2);
  WriteVector(info, name("posdolly"), posdolly);
  WriteVector(info, name("rot"), rot);
  WriteVector(info, name("rot2"), rot2);
  info->SetFloat(name("radius"), radius);
  info->SetFloat(name("group"), static_cast<float>(group));
  info->SetFloat(name("zoom_edge"), zoomEdge);
  info->SetFloat(name("zoom_close"), zoomClose);
  info->SetFloat(name("zoom_far"), zoomFar);
  info->SetInt(name("flags"), flags);
  src->Save(info, name("src"));
  dst->Save(info, name("dst"));
  const DVector3* cubes[3] = {&cubeEdge, &cubeClose, &cubeFar};
  const char* cubeNames[3] = {"edge", "close", "far"};
  for (int c = 0; c < 3; c++) {
    std::snprintf(key, sizeof key, "%s.cube.%s", base, cubeNames[c]);
    char text[96];
    // The cubes are stored as one string of three numbers, the form Load reads with GetFloats,
    // unlike the vectors with a key per axis.
    std::snprintf(text, sizeof text, "%f %f %f", cubes[c]->x, cubes[c]->y, cubes[c]->z);
    info->SetString(key, text);
  }
  SaveKeyframes(info, base);
}

void RTrackCam::LoadKeyframes(QInfo* info, const char* prefix) {
  char key[160];
  std::snprintf(key, sizeof key, "%s.keyframes", prefix);
  path->Load(info, key);
}

void RTrackCam::SaveKeyframes(QInfo* info, const char* prefix) const {
  char key[160];
  std::snprintf(key, sizeof key, "%s.keyframes", prefix);
  path->Save(info, key);
}

// Gives 0 without a body, which looks like a car right at the camera; the two range tests
// therefore check the body first.
float RTrackCam::CarSquaredDistance() const {
  const RBody* b = Body(car);
  return b ? b->position.SquaredDistance(pos) : 0;
}

bool RTrackCam::IsCarInRange() const {
  return Body(car) && CarSquaredDistance() < radius * radius;
}

// Looser than IsCarInRange, so a car near the edge does not flip between the two. With radius 20
// it is in range below 20 and out beyond about 28.3; with radius 5 the floor of 10 applies instead
// of 7.07.
bool RTrackCam::IsCarOutOfRange() const {
  if (!Body(car)) return true;
  const float d2 = CarSquaredDistance();
  return d2 > 2 * radius * radius && d2 > 100;
}

// The car's offset from pos projected on the axis towards pos2; it is negative while the car is on
// the far side of pos from pos2.
float RTrackCam::GetProgress() const {
  const RBody* b = Body(car);
  if (!b) return 0;
  DVector3 axis = pos2 - pos;
  axis.Normalize();
  return (b->position - pos).Dot(axis);
}

void RTrackCam::UpdateZoom() {
  if (HasKeyframes()) return;
  // A radius of 0 (the file's default) has no range to measure against.
  const float r = radius > 0 ? radius : 1;
  progress = GetProgress() / r;
  if (progress < -1) progress = -1;
  if (progress > 1) progress = 1;
  if (flags & FLAG_FIXED_ZOOM) {
    zoom = zoomClose;
  } else if (flags & FLAG_PROGRESS_ZOOM) {
    // zoomClose applies at progress 0. With edge 60, close 20 and far 40, progress -0.5 gives 20 +
    // 0.5 * 40 = 40, and 0.5 gives 20 + 0.5 * 20 = 30.
    zoom = progress < 0 ? zoomClose + -progress * (zoomEdge - zoomClose)
                        : zoomClose + progress * (zoomFar - zoomClose);
  } else {
    // Grows with the squared distance: half the radius covers a quarter of the way to zoomEdge,
    // the full radius all of it, and a car further out goes past it.
    zoom = zoomClose + CarSquaredDistance() * (zoomEdge - zoomClose) / (r * r);
  }
}

void RTrackCam::Update(const DVector3& target) {
  DCamera_TCamera* cam = camera.get();
  if (HasKeyframes() && car) {
    const float d = track ? track->GetTrackDistance(Body(car) ? Body(car)->position : pos) : 0;
    // Before the path's start the camera holds the view at time 0.
    float t = d - path->GetStartTime();
    if (t < 0) t = 0;
    DCameraKey key;
    path->Evaluate(t, key);
    cam->method = DCamera::METHOD_PIVOT_SHEAR;
    cam->from = DVector3(key.x, key.y, key.z);
    cam->target = DVector3(0, 0, 0);
    cam->yaw = key.yaw;
    cam->pitch = key.pitch;
    cam->roll = key.roll;
    cam->up = DVector3(0, 1, 0);
    cam->fov = key.fov;
    zoom = key.fov;
    eye = cam->from;
    return;
  }
  eye = pos;
  // Maps progress from -1..1 to 0..1: the eye is at pos for -1, halfway for 0 and at posdolly for
  // 1. The progress used is the one left by the previous UpdateZoom.
  if (flags & FLAG_DOLLY) eye = pos + (posdolly - pos) * ((progress + 1) * 0.5f);
  UpdateZoom();
  const RBody* b = Body(car);
  src->SetTarget(eye, b ? &b->velocity : nullptr);
  dst->SetTarget(target, b ? &b->velocity : nullptr);
  cam->method = DCamera::METHOD_LOOKAT;
  // Takes the spring positions, not eye and target themselves, so the view moves only as Step
  // advances the springs.
  cam->from = src->position;
  cam->target = dst->position;
  cam->up = DVector3(0, 1, 0);
  cam->fov = zoom;
}

void RTrackCam::Update() {
  if (const RBody* b = Body(car)) {
    Update(b->position);
    return;
  }
  // Without a car the camera looks at the first grid place, or at a default point when the grid is
  // empty.
  Update(track && track->GetGridPosCount() > 0 ? track->GetGridPos(0).from : DVector3());
}

// Puts both springs on their targets at once, without a swing from the old view. A spring-driven
// Update must come first to set targets for the current car.
void RTrackCam::ResetSprings() {
  src->Reset(src->target->position, &src->target->velocity);
  dst->Reset(dst->target->position, &dst->target->velocity);
}
