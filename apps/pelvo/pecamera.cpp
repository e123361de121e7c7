/*
 * Moves the editor camera and turns screen points into points on the track. CameraController steps
 * a position and angles in degrees from held keys and the mouse, while OrbitCamera writes the same
 * transform to circle the focus that FocusOnSelection sets. Pick builds a ray through
 * UnprojectPoint, rejects nodes by their bounding sphere and lets PickModel test the triangles of
 * the others. The mode, focus and selection are shared through Editor(), and picking changes them
 * in some modes.
 */
#include "apps/pelvo/pecamera.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "apps/pelvo/peditor.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qtimer.h"
#include "sim/race/rmanager.h"
#include "sim/track/rsplinerep.h"
#include "sim/track/rtracknode.h"
#include "sim/track/rtrackvrml.h"
#include "world/worldscene.h"
#include "zq/camera/dcamera.h"
#include "zq/math/dbox.h"
#include "zq/math/dmatrix4.h"
#include "zq/math/dquat.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"

namespace {
constexpr float kRadPerDeg = 1.0f / 57.29578f;
// Indexes into the editor's keyDown table, like the next constant.
constexpr int kUpKey = 38;
constexpr int kDownKey = 40;
constexpr float kMaxSpeed = 0.03f;  // m/ms
constexpr int kSkyFlag = 1;

// The first row of the rotation R = FromEuler(yaw, pitch, 0), and its third row.
void EulerRows(float yawDeg, float pitchDeg, DVector3* first, DVector3* third) {
  // Takes degrees; either output may be null when the caller needs one row.
  DMatrix4 r;
  r.FromEuler(yawDeg * kRadPerDeg, pitchDeg * kRadPerDeg, 0);
  if (first) *first = DVector3(r.Get(0, 0), r.Get(0, 1), r.Get(0, 2));
  if (third) *third = DVector3(r.Get(2, 0), r.Get(2, 1), r.Get(2, 2));
}
// In the keyframe and spline modes a pick lands on the nearest corner of the triangle hit, and
// the spline line that starts or ends there becomes current.
void SnapToVertex(const DVector3& a, const DVector3& b, const DVector3& c, DVector3* hit) {
  const float da = hit->SquaredDistance(a), db = hit->SquaredDistance(b),
              dc = hit->SquaredDistance(c);
  // On equal distances a wins over b, and both win over c because the last test is strict.
  DVector3 v = da <= db ? a : b;
  const float dv = da <= db ? da : db;
  if (dc < dv) v = c;
  *hit = v;
  PEditor& e = Editor();
  // Cleared first, so a corner where no spline line starts or ends leaves -1 and not the line of
  // an earlier pick. When several lines meet there, the lowest index wins.
  e.currentSpline = -1;
  RTrackVRML* track = EditorTrack();
  if (!track) return;
  const RSplineRep& s = track->GetSplines();
  for (int i = 0; i < s.GetLineCount(); i++)
    if (s.GetLine(i)->cp0 == v || s.GetLine(i)->cp1 == v) {
      e.currentSpline = i;
      break;
    }
  if (e.mode == 2) KeyframePicked();
}

}  // namespace

CameraController::CameraController() : timer(std::make_unique<QTimer>()) {
  timer->Reset();
  timer->Start();
}

CameraController::~CameraController() = default;

const char* CameraController::GetModeName() const {
  switch (mode) {
    case DRAG: return "Drag";
    case FLY: return "Fly";
    default: return "Spline";
  }
}

bool CameraController::HandleKey(const QEvent* event) {
  if (event && event->code == (QKEY_SHIFT | 0x43)) mode = (mode + 1) % 3;
  return false;
}

void CameraController::Step() {
  StepAt(timer->GetMilliSeconds());
}

void CameraController::StepAt(int now) {
  int dt = now - lastTime;
  // Limiting the step to 0..100 ms keeps a long pause from throwing the camera far ahead, and a
  // clock that runs backwards from reversing the motion.
  if (dt > 100) dt = 100;
  if (dt < 0) dt = 0;
  lastTime = now;
  // The speed change for this step. A 20 ms step adds 0.002, so full speed takes 300 ms from rest;
  // after release the speed falls at half that rate and needs 600 ms to reach zero.
  const float a = static_cast<float>(dt) * 0.0001f;
  const unsigned char* keys = Editor().keyDown;
  if (keys[kUpKey]) {
    speed.z = std::fmax(speed.z - a, -kMaxSpeed);
  } else if (speed.z < 0) {
    speed.z = std::fmin(speed.z + a / 2, 0.0f);
  }
  if (keys[kDownKey]) {
    speed.z = std::fmin(speed.z + a, kMaxSpeed);
  } else if (speed.z > 0) {
    speed.z = std::fmax(speed.z - a / 2, 0.0f);
  }
  if (IsMoving()) {
    QApp* app = QCurrentApp();
    QShell* shell = app ? app->GetShell() : nullptr;
    if (shell && shell->GetWidth() > 0 && shell->GetHeight() > 0) {
      const float hw = static_cast<float>(shell->GetWidth()) / 2;
      const float hh = static_cast<float>(shell->GetHeight()) / 2;
      // Mouse offset from the window centre, -1 to 1 after clamping. In an 800-wide window x = 600
      // gives 0.5, and a 20 ms step then turns the yaw by 1 degree. The size test above prevents a
      // division by zero.
      float nx = (static_cast<float>(app->GetMouseX()) - hw) / hw;
      float ny = (static_cast<float>(app->GetMouseY()) - hh) / hh;
      nx = std::fmax(-1.0f, std::fmin(1.0f, nx));
      ny = std::fmax(-1.0f, std::fmin(1.0f, ny));
      transform[4] += static_cast<float>(dt) * nx * 0.1f;
      transform[3] += static_cast<float>(dt) * ny * 0.05f;
    }
  }
  DVector3 side, forward;
  EulerRows(transform[4], transform[3], &side, &forward);
  forward.Normalize();
  DVector3 move = forward * (static_cast<float>(dt) * speed.z);
  // Damps climbing and diving to 40 percent of the forward motion; it comes before the sideways
  // part is added, so that part is not damped.
  move.y *= 0.4f;
  move += side * (static_cast<float>(dt) * speed.x);
  transform[0] += move.x;
  transform[1] += move.y;
  transform[2] += move.z;
}

bool OrbitCamera(float dyaw, float dpitch) {
  PEditor& e = Editor();
  float* t = e.camera->transform;
  // fmod keeps the sign, so 370 becomes 10 and -370 becomes -10; the angles stay within a turn
  // either way.
  t[4] = std::fmod(t[4] + dyaw, 360.0f);
  t[3] = std::fmod(t[3] + dpitch, 360.0f);
  t[5] = 0;
  DQuat q;
  q.FromEuler(t[3], t[4], 0);
  DMatrix4 m;
  m.FromQuat(q);
  m.InvertRigid();
  DMatrix4 back;
  // Steps back from the focus along the rotated z axis. A distanceFactor of 2 and an orbitRadius
  // of 10 put the camera 20 units from the focus.
  back.AddTranslation(DVector3(0, 0, e.distanceFactor * e.orbitRadius));
  DMatrix4 moved;
  moved.SetProduct(m, back);
  t[0] = e.focus.x + moved.m[12];
  t[1] = e.focus.y + moved.m[13];
  t[2] = e.focus.z + moved.m[14];
  return true;
}

void FocusOnSelection() {
  PEditor& e = Editor();
  e.distanceFactor = 2.0f;
  // In the model mode the camera circles the selected model's box (the animated-object mode's
  // selection comes with that mode).
  RTrackVRML* track = EditorTrack();
  // Leaving here keeps the former focus and radius; just the distance factor has been reset.
  if (e.mode != 3 || !track || e.selectedNode < 0 || e.selectedNode >= track->GetNodeCount()) return;
  RTrackNode* node = track->GetNode(e.selectedNode);
  if (!node || !node->model) return;
  const DBox box = node->model->GetBoundingBox();
  // Together with the factor of 2 set above, the camera ends up four box radii from the centre.
  e.orbitRadius = 2 * box.GetRadius();
  e.focus = (box.min + box.max) * 0.5f;
}

// Möller-Trumbore test: u and v are the hit's weights along the edges to b and c, and each failed
// range ends the test early. Triangles are hit from both sides. distance is measured in lengths of
// d and is negative for a triangle behind the origin. The outputs may be null and are written on a
// hit alone.
bool RayTriangle(const DVector3& origin, const DVector3& d, const DVector3& a, const DVector3& b,
                 const DVector3& c, float* distance, float* u, float* v) {
  const DVector3 e1 = b - a, e2 = c - a;
  DVector3 p;
  p.Cross(d, e2);
  const float det = e1.Dot(p);
  // Near zero the ray runs parallel to the triangle or the triangle has no area, and the division
  // below would blow up.
  if (det > -0.00001f && det < 0.00001f) return false;
  const float inv = 1.0f / det;
  const DVector3 s = origin - a;
  const float uu = s.Dot(p) * inv;
  if (uu < 0.0f || uu > 1.0f) return false;
  DVector3 q;
  q.Cross(s, e1);
  const float vv = d.Dot(q) * inv;
  if (vv < 0.0f || uu + vv > 1.0f) return false;
  if (distance) *distance = e2.Dot(q) * inv;
  if (u) *u = uu;
  if (v) *v = vv;
  return true;
}

// d must have length 1, or b is no distance along the ray. With the centre 10 ahead and a radius
// of 3, b is 10, m2 is 0, root is 3 and the near point lies at 7. From inside the sphere the far
// point is given instead.
bool RaySphere(const DVector3& origin, const DVector3& d, const DVector3& centre, float radius,
               DVector3* point) {
  const DVector3 c = centre - origin;
  const float b = c.Dot(d);
  const float cc = c.SquaredLength();
  const bool inside = cc <= radius * radius;
  if (b < 0 && !inside) return false;
  const float m2 = cc - b * b;
  if (m2 > radius * radius) return false;
  const float root = std::sqrt(radius * radius - m2);
  const float t = inside ? b + root : b - root;
  if (point) *point = origin + d * t;
  return true;
}

bool PickModel(const DVector3& d, DVector3* hit, const DVector3& origin, const DGeode* model,
               float* t) {
  if (!model) return false;
  // Also the reach of a pick: a hit at this distance or beyond is ignored.
  float best = 100000;
  bool any = false;
  for (int g = 0; g < model->GetGeobCount(); g++) {
    const DGeob* geob = model->GetGeob(g);
    if (!geob || geob->GetVertexCount() <= 0 || !geob->GetVertices() || !geob->GetIndices())
      continue;
    const float* v = geob->GetVertices();
    const std::uint16_t* idx = geob->GetIndices();
    const int vertices = geob->GetVertexCount();
    for (int i = 0; i + 2 < geob->GetIndexCount(); i += 3) {
      // An index past the vertex list (a damaged model) is skipped rather than read.
      if (idx[i] >= vertices || idx[i + 1] >= vertices || idx[i + 2] >= vertices) continue;
      const DVector3 a(v[idx[i] * 3], v[idx[i] * 3 + 1], v[idx[i] * 3 + 2]);
      const DVector3 b(v[idx[i + 1] * 3], v[idx[i + 1] * 3 + 1], v[idx[i + 1] * 3 + 2]);
      const DVector3 c(v[idx[i + 2] * 3], v[idx[i + 2] * 3 + 1], v[idx[i + 2] * 3 + 2]);
      float s = 0;
      if (!RayTriangle(origin, d, a, b, c, &s, nullptr, nullptr) || s >= best) continue;
      *t = s;
      *hit = origin + d * s;
      best = s;
      any = true;
      // Snapping moves *hit but leaves *t as the true distance, so nodes are still compared by
      // where the ray met them. A nearer triangle found later snaps again and replaces the earlier
      // corner.
      const int mode = Editor().mode;
      if (mode == 2 || mode == 4) SnapToVertex(a, b, c, hit);
    }
  }
  return any;
}

DVector3 UnprojectPoint(const DVector3& screen) {
  PEditor& e = Editor();
  QApp* app = QCurrentApp();
  const int shellHeight = app && app->GetShell() ? app->GetShell()->GetHeight() : 0;
  // OpenGL measures from the bottom edge and the view from the top. With a shell height of 600, a
  // view y of 50 and a view height of 500, the viewport starts at 50.
  glViewport(e.view.x, shellHeight - e.view.y - e.view.height, e.view.width, e.view.height);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  RManager* m = e.manager;
  const DCamera* cam = m && m->GetWorldScene() ? m->GetWorldScene()->GetCamera() : nullptr;
  if (!cam) return DVector3(0, 0, 0);
  GLdouble model[16], proj[16];
  for (int i = 0; i < 16; i++) {
    // GLU takes doubles, so the camera's matrices are copied element by element.
    model[i] = cam->modelview.m[i];
    proj[i] = cam->projection.m[i];
  }
  GLdouble x = 0, y = 0, z = 0;
  if (gluUnProject(screen.x, screen.y, screen.z, model, proj, viewport, &x, &y, &z) != GL_TRUE) {
    qwarn("Unproject failed");
    return DVector3(0, 0, 0);
  }
  GLdouble sx = 0, sy = 0, sz = 0;
  if (gluProject(x, y, z, model, proj, viewport, &sx, &sy, &sz) != GL_TRUE) qwarn("Project failed");
  return DVector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void Pick(int x, int y, const DVector3& origin, DVector3* out) {
  RTrackVRML* track = EditorTrack();
  if (!track || !out) return;
  if (QCurrentApp() && QCurrentApp()->GetShell()) QCurrentApp()->GetShell()->GetCanvas();
  // y goes to gluUnProject unchanged, so the caller must give it counted from the bottom edge.
  const DVector3 w = UnprojectPoint(DVector3(static_cast<float>(x), static_cast<float>(y), 0.1f));
  DVector3 d = w - origin;
  // A zero direction can't be normalized; *out is left as it was, just as when nothing is hit.
  if (d.SquaredLength() == 0) return;
  d.Normalize();
  float best = 999999;
  for (int i = 0; i < track->GetNodeCount(); i++) {
    const RTrackNode* node = track->GetNode(i);
    if (!node || !node->model || (node->flags & kSkyFlag)) continue;
    DVector3 h;
    float t = 0;
    if (!RaySphere(origin, d, node->center, node->radius, &h)) continue;
    // The sphere test is a cheap filter, and its point in h is overwritten when a triangle is hit.
    // t > 0 rejects what lies behind the origin.
    if (PickModel(d, &h, origin, node->model.get(), &t) && t > 0 && t < best) {
      *out = h;
      best = t;
      // Runs for each nearer node as it is found, so the last selection is the nearest one.
      if (Editor().mode == 3) SelectNodeByIndex(i);
    }
  }
}
