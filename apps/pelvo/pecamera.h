// The editor's camera: a timed free flight driven by the arrow keys and steered by the mouse,
// the orbit camera of object mode, and picking (a mouse position in the view turned into a
// point on the track's geometry).
#pragma once

#include <memory>

#include "zq/math/dvector3.h"

class DCamera;
class DGeode;
struct QEvent;
class QTimer;

class CameraController {
 public:
  enum Mode { DRAG = 0, FLY = 1, SPLINE = 2 };

  CameraController();
  ~CameraController();
  CameraController(const CameraController&) = delete;
  CameraController& operator=(const CameraController&) = delete;

  const char* GetModeName() const;
  int GetMode() const { return mode; }
  // Shift+C cycles the mode label; no key is consumed.
  bool HandleKey(const QEvent* event);
  bool IsMoving() const { return speed.Length() > 0; }
  void Stop() { speed = DVector3(0, 0, 0); }
  // One timed step from the key-down table and the mouse position.
  void Step();
  // The same step with the time in milliseconds given (tests drive the clock).
  void StepAt(int nowMs);

  float fov = 50;
  // Position x, y, z (m) and pitch, yaw, roll (degrees).
  float transform[6] = {};
  DVector3 speed;

 private:
  std::unique_ptr<QTimer> timer;
  int mode = FLY;
  int lastTime = 0;
};

// Orbits the focus point in object mode (degrees); always true.
bool OrbitCamera(float dyaw, float dpitch);
void FocusOnSelection();
// A point on the track under window pixel (x, y) (y from the bottom), seen from the camera
// position; out stays as it was when nothing is hit.
void Pick(int x, int y, const DVector3& origin, DVector3* out);
// The nearest triangle of the model hit by the ray from origin along d: its distance in t and
// the point in hit. False when no triangle is hit.
bool PickModel(const DVector3& d, DVector3* hit, const DVector3& origin, const DGeode* model,
               float* t);
// Moller-Trumbore without back-face culling; the distance is not checked for sign.
bool RayTriangle(const DVector3& origin, const DVector3& d, const DVector3& a, const DVector3& b,
                 const DVector3& c, float* distance, float* u, float* v);
// Whether the ray meets the sphere; the entry point (exit from inside) into point when given.
bool RaySphere(const DVector3& origin, const DVector3& d, const DVector3& centre, float radius,
               DVector3* point);
// A window point (x, y from the bottom, depth z) to the world, through the view rectangle and
// the matrices of the last rendered frame.
DVector3 UnprojectPoint(const DVector3& screen);
