// The plane layout and the box and sphere tests that DFrustum and DCuller
// share: six inward-facing unit planes (right, left, bottom, top, far, near)
// taken from a clip matrix, and for each the code of the box corner
// farthest along its normal, so that a box test looks at two corners a plane.
#pragma once

#include "zq/math/dbox.h"
#include "zq/math/dmatrix4.h"
#include "zq/math/dplane3.h"

enum { ZQ_PLANE_RIGHT, ZQ_PLANE_LEFT, ZQ_PLANE_BOTTOM, ZQ_PLANE_TOP, ZQ_PLANE_FAR, ZQ_PLANE_NEAR };
constexpr int ZQ_FRUSTUM_PLANES = 6;

// Extracts and normalises the planes of clip and computes the corner codes.
void zqFrustumFromMatrix(const DMatrix4& clip, DPlane3* planes, int* selectors);
// -1 outside (a plane with distance <= -radius), else 0.
int zqFrustumTestSphere(const DPlane3* planes, const DVector3& centre, dfloat radius);
// -1 outside, 0 crossing a plane, 1 fully inside.
int zqFrustumClassifyBox(const DPlane3* planes, const int* selectors, const DBox& box);
// False only when a plane is passed before any plane is crossed and has the
// box wholly behind it; stops at the first crossed plane.
bool zqFrustumIsBoxVisible(const DPlane3* planes, const int* selectors, const DBox& box);
// "  " and the plane's listing, for right, left, top, bottom, far, near.
void zqFrustumPrintPlanes(const DPlane3* planes);
