/*
 * Turns a clip matrix into six normalised planes with corner codes, then tests spheres and boxes
 * against them. The tests rely on zqFrustumFromMatrix having filled both arrays, with six entries
 * each. A positive distance is inside, and a box is judged per plane by its farthest corner along
 * the normal and the opposite one, 7 minus the code.
 */
#include "zq/camera/zqfrustumplanes.h"

#include "naxo/core/qdebug.h"

void zqFrustumFromMatrix(const DMatrix4& clip, DPlane3* planes, int* selectors) {
  // Plane = row 3 + sign * row axis, in the table order.
  static constexpr int kAxis[ZQ_FRUSTUM_PLANES] = {0, 0, 1, 1, 2, 2};
  static constexpr dfloat kSign[ZQ_FRUSTUM_PLANES] = {-1, 1, 1, -1, -1, 1};
  for (int p = 0; p < ZQ_FRUSTUM_PLANES; p++) {
    const int r = kAxis[p];
    const dfloat s = kSign[p];
    DPlane3& plane = planes[p];
    plane.normal =
        DVector3(clip.Get(3, 0) + s * clip.Get(r, 0), clip.Get(3, 1) + s * clip.Get(r, 1),
                 clip.Get(3, 2) + s * clip.Get(r, 2));
    // Clip space keeps x <= w, so the right plane is w - x >= 0, row 3 minus row 0.
    plane.distance = clip.Get(3, 3) + s * clip.Get(r, 3);
    // Sphere tests compare distances with a radius, so normals need unit length.
    plane.Normalize();
    selectors[p] =
        (plane.normal.x > 0 ? 1 : 0) | (plane.normal.y > 0 ? 2 : 0) | (plane.normal.z > 0 ? 4 : 0);
  }
}

int zqFrustumTestSphere(const DPlane3* planes, const DVector3& centre, dfloat radius) {
  for (int p = 0; p < ZQ_FRUSTUM_PLANES; p++) {
    if (planes[p].Distance(centre) <= -radius) return -1;
  }
  return 0;
}

int zqFrustumClassifyBox(const DPlane3* planes, const int* selectors, const DBox& box) {
  bool crossed = false;
  DVector3 corner;
  for (int p = 0; p < ZQ_FRUSTUM_PLANES; p++) {
    box.GetCorner(selectors[p], corner);
    // The farthest corner is behind, so the whole box is.
    if (planes[p].Distance(corner) < 0) return -1;
    box.GetCorner(7 - selectors[p], corner);
    if (planes[p].Distance(corner) < 0) crossed = true;
  }
  return crossed ? 0 : 1;
}

bool zqFrustumIsBoxVisible(const DPlane3* planes, const int* selectors, const DBox& box) {
  DVector3 corner;
  for (int p = 0; p < ZQ_FRUSTUM_PLANES; p++) {
    box.GetCorner(selectors[p], corner);
    if (planes[p].Distance(corner) < 0) return false;
    box.GetCorner(7 - selectors[p], corner);
    // Returns before later planes are tested, so a box they would reject still counts as visible.
    if (planes[p].Distance(corner) < 0) return true;
  }
  return true;
}

void zqFrustumPrintPlanes(const DPlane3* planes) {
  static constexpr int kOrder[ZQ_FRUSTUM_PLANES] = {ZQ_PLANE_RIGHT,  ZQ_PLANE_LEFT, ZQ_PLANE_TOP,
                                                    ZQ_PLANE_BOTTOM, ZQ_PLANE_FAR,  ZQ_PLANE_NEAR};
  static constexpr const char* kNames[ZQ_FRUSTUM_PLANES] = {"right",  "left", "top",
                                                            "bottom", "far",  "near"};
  for (int i = 0; i < ZQ_FRUSTUM_PLANES; i++) {
    qdbg("  ");
    planes[kOrder[i]].DbgPrint(kNames[i]);
  }
}
