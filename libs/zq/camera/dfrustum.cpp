/*
 * Builds frustum planes from a given matrix or from the current OpenGL state, and tests spheres
 * and boxes against them. Both ways go through SetFromMatrix, which keeps the clip matrix that
 * DrawPreview also uses.
 */
#include "zq/camera/dfrustum.h"

#include <GL/gl.h>

#include <cmath>

#include "naxo/core/qdebug.h"

void DFrustum::SetFromMatrix(const DMatrix4& m) {
  // SetFromGL passes clip itself, which needs no copy.
  if (&m != &clip) clip = m;
  zqFrustumFromMatrix(clip, planes, selectors);
}

// A point p is tested where the modelview would place p - origin. The matrix stack is restored,
// but the matrix mode is left at GL_MODELVIEW.
void DFrustum::SetFromGL() {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(-origin.x, -origin.y, -origin.z);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview.m);
  glPopMatrix();
  glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
  clip.SetProduct(projection, modelview);
  SetFromMatrix(clip);
}

int DFrustum::TestSphere(const DVector3& centre, dfloat radius) const {
  return zqFrustumTestSphere(planes, centre, radius);
}

int DFrustum::ClassifyBox(const DBox& box) const {
  return zqFrustumClassifyBox(planes, selectors, box);
}

bool DFrustum::IsBoxVisible(const DBox& box) const {
  return zqFrustumIsBoxVisible(planes, selectors, box);
}

int DFrustum::ClassifyPoint(const DVector3& p) const {
  (void)p;
  qwarn("DFrustum:ClassifyPoint() nyi");
  return 1;
}

void DFrustum::DbgPrint(const char* name) const {
  qdbg("DFrustum: [%s]\n", name ? name : "");
  zqFrustumPrintPlanes(planes);
}

void DFrustum::DrawPreview() const {
  const double kHalfWidthAngle = 0.6981316804885864;    // 40 degrees
  const double kHalfHeightAngle = 0.13962633907794952;  // 8 degrees
  const dfloat depths[2] = {0.1f, 10.0f};
  // Corners of the near rectangle, then of the far one, around each rectangle.
  DVector3 c[8];
  for (int r = 0; r < 2; r++) {
    const dfloat z = depths[r];
    // Half extents grow with depth: at z = 10, w is about 8.39 and h about 1.41.
    const dfloat w = static_cast<dfloat>(std::tan(kHalfWidthAngle) * z);
    const dfloat h = static_cast<dfloat>(std::tan(kHalfHeightAngle) * z);
    const DVector3 local[4] = {{-w, -h, z}, {w, -h, z}, {w, h, z}, {-w, h, z}};
    for (int i = 0; i < 4; i++)
      clip.ProjectPoint(local[i], c[4 * r + i]);
  }
  glBegin(GL_LINES);
  for (int r = 0; r < 2; r++) {
    for (int i = 0; i < 4; i++) {
      const DVector3& a = c[4 * r + i];
      // The modulo closes the rectangle: corner 3 is joined to corner 0.
      const DVector3& b = c[4 * r + (i + 1) % 4];
      glVertex3f(a.x, a.y, a.z);
      glVertex3f(b.x, b.y, b.z);
    }
  }
  // Corner i of the near rectangle and corner 4 + i of the far one share a direction, so these
  // four lines are the side edges.
  for (int i = 0; i < 4; i++) {
    glVertex3f(c[i].x, c[i].y, c[i].z);
    glVertex3f(c[4 + i].x, c[4 + i].y, c[4 + i].z);
  }
  glEnd();
}
