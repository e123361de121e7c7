// The editor camera's building blocks: ray-triangle and ray-sphere tests, and the timed flight
// driven by the key-down table on a clock the test gives.
#include <gtest/gtest.h>

#include <cmath>

#include "apps/pelvo/pecamera.h"
#include "apps/pelvo/peditor.h"
#include "naxo/app/qevent.h"

namespace {
// A row's distance matters only when hit is true; rows that miss carry 0 as filler.
struct TriangleCase {
  const char* name;
  DVector3 origin, d;
  bool hit;
  float distance;
};
}  // namespace

TEST(EditorPicking, RayTriangleTable) {
  // The triangle (0,0,0) (1,0,0) (0,0,1) on the ground.
  const DVector3 a(0, 0, 0), b(1, 0, 0), c(0, 0, 1);
  // A hit needs u >= 0, v >= 0 and u + v <= 1: the hypotenuse row gives 0.6 + 0.6 = 1.2 and
  // misses, while the corner row sits right on the limit and must still hit.
  const TriangleCase cases[] = {
      {"down through the middle", {0.25f, 5, 0.25f}, {0, -1, 0}, true, 5},
      {"up from below (no culling)", {0.25f, -2, 0.25f}, {0, 1, 0}, true, 2},
      {"behind the origin (sign left to the caller)", {0.25f, 3, 0.25f}, {0, 1, 0}, true, -3},
      {"through the corner", {0, 1, 0}, {0, -1, 0}, true, 1},
      {"outside past the hypotenuse", {0.6f, 1, 0.6f}, {0, -1, 0}, false, 0},
      {"outside u < 0", {-0.1f, 1, 0.5f}, {0, -1, 0}, false, 0},
      {"parallel to the plane", {0.25f, 0, -1}, {0, 0, 1}, false, 0},
  };
  for (const TriangleCase& k : cases) {
    float t = 0, u = 0, v = 0;
    EXPECT_EQ(RayTriangle(k.origin, k.d, a, b, c, &t, &u, &v), k.hit) << k.name;
    if (k.hit) {
      EXPECT_NEAR(t, k.distance, 1e-5f) << k.name;
    }
  }
}

TEST(EditorPicking, RaySphereTable) {
  // With radius 2 the sphere spans z 8 to 12 on the axis, so a ray from the origin enters at z =
  // 8.
  const DVector3 centre(0, 0, 10);
  struct Case {
    const char* name;
    DVector3 origin, d;
    bool hit;
    DVector3 point;
  } cases[] = {
      {"straight at it", {0, 0, 0}, {0, 0, 1}, true, {0, 0, 8}},
      {"grazing the edge", {2, 0, 0}, {0, 0, 1}, true, {2, 0, 10}},
      {"passing beside", {2.1f, 0, 0}, {0, 0, 1}, false, {}},
      {"facing away from outside", {0, 0, 0}, {0, 0, -1}, false, {}},
      {"from inside: the exit point", {0, 0, 10}, {0, 0, -1}, true, {0, 0, 8}},
  };
  for (const Case& k : cases) {
    DVector3 p;
    EXPECT_EQ(RaySphere(k.origin, k.d, centre, 2, &p), k.hit) << k.name;
    if (k.hit) {
      EXPECT_LT(p.Distance(k.point), 1e-4f) << k.name;
    }
  }
}

TEST(EditorCamera, UpAcceleratesToTheLimitAndReleasingStopsAtHalfRate) {
  PEditor& e = Editor();
  CameraController cam;
  // Sets the clock's starting point, so that the next step measures 10 ms.
  cam.StepAt(0);
  e.keyDown[38] = 1;
  cam.StepAt(10);  // 10 ms: 0.001 m/ms
  EXPECT_NEAR(cam.speed.z, -0.001f, 1e-7f);
  // Speed grows by 0.0001 per ms: 0.011 at 110, 0.021 at 210, then 0.031 is cut to 0.03 at 310.
  // The remaining steps show that the limit holds.
  for (int t = 110; t <= 5000; t += 100)
    cam.StepAt(t);
  EXPECT_FLOAT_EQ(cam.speed.z, -0.03f);
  // A frame of 1000 ms counts as 100 ms: the camera moves at most 3 m along its forward axis.
  const float z0 = cam.transform[2];
  cam.StepAt(6000);
  EXPECT_NEAR(std::fabs(cam.transform[2] - z0), 3.0f, 1e-3f);
  // The key table belongs to the shared editor, so clearing the entry also keeps the key from
  // staying down for later tests.
  e.keyDown[38] = 0;
  cam.StepAt(6010);  // half the rate: 0.0005 back
  EXPECT_NEAR(cam.speed.z, -0.0295f, 1e-6f);
  // At 0.00005 per ms, 0.0295 lasts 590 ms; the sixth step would overshoot and must end at exactly
  // zero, not reverse.
  for (int t = 6110; t <= 20000; t += 100)
    cam.StepAt(t);
  EXPECT_EQ(cam.speed.z, 0.0f);
  EXPECT_FALSE(cam.IsMoving());
}

TEST(EditorCamera, ShiftCCyclesTheModeLabelOnly) {
  CameraController cam;
  EXPECT_STREQ(cam.GetModeName(), "Fly");
  QEvent key;
  key.type = QEVENT_KEY_PRESS;
  key.code = QKEY_SHIFT | 0x43;
  // Starts after "Fly", the initial mode, so the third press proves the wrap.
  const char* names[3] = {"Spline", "Drag", "Fly"};
  for (const char* n : names) {
    // The result is false even though the label changes.
    EXPECT_FALSE(cam.HandleKey(&key));
    EXPECT_STREQ(cam.GetModeName(), n);
  }
  key.code = 0x43;  // C without Shift
  cam.HandleKey(&key);
  EXPECT_STREQ(cam.GetModeName(), "Fly");
}
