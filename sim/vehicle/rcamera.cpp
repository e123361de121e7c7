/*
 * Produces the view of a car camera from the body's placement, the configured offsets and the
 * user's own adjustments. The zq camera forwards its calls here: Step leads to Integrate, which
 * moves the springs, user motion and shake on, and Update writes the resulting view back into the
 * zq camera. Update either looks from one sprung point to another or pivots about the body with
 * angles that may follow it. In the sprung case Update only sets the targets, and the springs
 * approach them in later Integrate calls.
 */
#include "sim/vehicle/rcamera.h"

#include <cmath>
#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"

void DCamera_RCamera::Update() {
  camera->Update();
}
void DCamera_RCamera::Activate() {
  camera->Switch();
}
bool DCamera_RCamera::IsGoodShot() {
  return camera->IsGoodShot();
}
void DCamera_RCamera::Step(dfloat) {
  camera->Integrate();
}

RCamera::RCamera(RCar* c)
    : src(std::make_unique<RSMD>(1.0f, 0.0f, 0.0f)),
      dst(std::make_unique<RSMD>(1.0f, 0.0f, 0.0f)),
      car(c),
      zqCamera(std::make_unique<DCamera_RCamera>(this)) {}

RCamera::~RCamera() = default;

// The index must be set before loading, since it names the group: index 2 reads "camera2.fov" and
// the like. Without an ini the camera keeps its present values and the load still succeeds.
bool RCamera::Load(const QInfo* ini) {
  if (!ini) return true;
  char group[32];
  std::snprintf(group, sizeof group, "camera%d", index);
  char key[96];
  auto F = [&](const char* k, float def) {
    std::snprintf(key, sizeof key, "%s.%s", group, k);
    return ini->GetFloat(key, def);
  };
  auto I = [&](const char* k, int def) {
    std::snprintf(key, sizeof key, "%s.%s", group, k);
    return ini->GetInt(key, def);
  };
  // Cleared first because the keys below only add bits.
  flags = 0;
  offset = DVector3(F("offset.x", 0), F("offset.y", -1), F("offset.z", -5));
  angle = DVector3(F("angle.x", 0), F("angle.y", 0), F("angle.z", 0));
  if (I("follow.pitch", 0)) flags |= FOLLOW_PITCH;
  if (I("follow.yaw", 0)) flags |= FOLLOW_YAW;
  if (I("follow.roll", 0)) flags |= FOLLOW_ROLL;
  if (I("follow.velocity", 0)) flags |= FOLLOW_VELOCITY;
  projectLeft = F("project_left", 0);
  projectRight = F("project_right", 1);
  fov = F("fov", 60);
  const int model = I("model", 0);
  if (model == 1)
    flags |= MODEL_1;
  else if (model == 2)
    flags |= MODEL_2;
  else if (model != 0)
    qwarn("RCamera:Load(); model %d is unknown", model);
  if (I("wheels", 1) == 0) flags |= NO_WHEELS;
  std::snprintf(key, sizeof key, "%s.name", group);
  ini->GetString(key, &name, name.cstr());
  std::snprintf(key, sizeof key, "%s.src", group);
  // The src key alone selects the sprung view; a dst key without it is loaded, but Update takes
  // the pivot path.
  if (ini->PathExists(key)) {
    springMode = 1;
    src->Load(const_cast<QInfo*>(ini), key);
  }
  std::snprintf(key, sizeof key, "%s.dst", group);
  if (ini->PathExists(key)) dst->Load(const_cast<QInfo*>(ini), key);
  offsetTo = DVector3(F("offset_to.x", 0), F("offset_to.y", 0), F("offset_to.z", 0));
  return true;
}

namespace {

// Rates are per second: an angle rate of 30 adds 0.03 in a 1 ms step and 0.6 in the 20 ms of
// IntegrateFrame.
void IntegrateUser(RCameraUser& u, float dt) {
  for (int i = 0; i < 3; i++) {
    if (u.angleRate[i] != 0) u.angle[i] += u.angleRate[i] * dt;
    if (u.offsetRate[i] != 0) u.offset[i] += u.offsetRate[i] * dt;
  }
}

DVector3 Rotate(const DMatrix3& m, const DVector3& v) {
  const float* e = m.m;
  return DVector3(e[0] * v.x + e[1] * v.y + e[2] * v.z, e[3] * v.x + e[4] * v.y + e[5] * v.z,
                  e[6] * v.x + e[7] * v.y + e[8] * v.z);
}

}  // namespace

void RCamera::Integrate() {
  time += 0.001f;
  IntegrateUser(user, 0.001f);
  src->Update(0.001f);
  dst->Update(0.001f);
  zqCamera->shaker.Step(1);
}

// Moves only the user's adjustments; springs, shake and camera time stay where they are.
void RCamera::IntegrateFrame() {
  IntegrateUser(user, 0.02f);
}

// The offset is added along the world axes, not turned with the body, and springs and user
// adjustments are left out.
DVector3 RCamera::GetWorldPosition() const {
  const RBody* body = car ? car->GetBody() : nullptr;
  return body ? offset + body->position : offset;
}

// Jumps to the targets the springs already hold. After the car has been moved, Update must set new
// ones first, or the springs land at the old place.
void RCamera::ResetSprings() {
  src->Reset(src->target->position, &src->target->velocity);
  dst->Reset(dst->target->position, &dst->target->velocity);
}

void RCamera::Update() {
  const RBody* body = car ? car->GetBody() : nullptr;
  if (!body) return;
  DCamera_RCamera* zq = zqCamera.get();
  const DVector3& p = body->position;
  const DVector3& v = body->velocity;
  const DMatrix3& M = body->orientation;
  const DVector3 userOffset(user.offset[0], user.offset[1], user.offset[2]);
  if (springMode == 1) {
    src->SetTarget(Rotate(M, offset + userOffset) + p, &v);
    dst->SetTarget(Rotate(M, offsetTo) + p, &v);
    zq->from = src->position;
    zq->target = dst->position;
    // The same shake goes to both ends, so the picture moves up and down without tilting.
    const float s = zq->shaker.GetValue();
    zq->from.y += s;
    zq->target.y += s;
    // View direction crossed with the body's x axis: looking along z from a level car gives (0, 1,
    // 0), and a rolling car takes the horizon with it.
    if (sceneCamMode == 0) zq->up.Cross(zq->target - zq->from, Rotate(M, DVector3(1, 0, 0)));
    zq->fov = fov;
    zq->windowLeft = projectLeft;
    zq->windowRight = projectRight;
    zq->method = DCamera::METHOD_LOOKAT;
    zq->aspect = aspect;
    return;
  }
  const float* m = M.m;
  const float m00 = m[0], m01 = m[1], m10 = m[3], m11 = m[4], m12 = m[5], m20 = m[6], m22 = m[8];
  zq->method = DCamera::METHOD_PIVOT_SHEAR;
  float roll = user.angle[2] + angle.z;
  if (flags & FOLLOW_ROLL) {
    // Upside down the first pair is zero; the second row then holds the roll.
    const double r = (m10 == 0 && m11 == 0) ? std::atan2(double(m01), double(m00))
                                            : std::atan2(double(-m10), double(m11));
    roll -= static_cast<float>(r) * kDegPerRad;
  }
  float pitch = user.angle[0] + angle.x;
  if (flags & FOLLOW_PITCH) {
    // Rounding can carry the element slightly past 1, where asin would return NaN.
    const float s = m12 > 1 ? 1.0f : (m12 < -1 ? -1.0f : m12);
    pitch -= static_cast<float>(std::asin(double(s))) * kDegPerRad;
  }
  float yaw = user.angle[1] + angle.y;
  // Added where roll and pitch are subtracted: a body turned 10 degrees about y has m20 = -0.174
  // and m22 = 0.985, which lowers yaw by 10.
  if (flags & FOLLOW_YAW) yaw += static_cast<float>(std::atan2(double(m20), double(m22))) * kDegPerRad;
  zq->roll = roll;
  zq->pitch = pitch;
  zq->yaw = yaw;
  zq->fov = fov;
  zq->from = p;
  // On this path `target` holds the offset from the pivot, not a point in the world as in the
  // sprung view.
  zq->target = offset + userOffset;
}
