/*
 * Update derives the planes from the current OpenGL matrices, and the tests use that snapshot
 * until the next Update.
 */
#include "zq/camera/dculler.h"

#include <GL/gl.h>

#include "naxo/core/qdebug.h"

void DCuller::Update() {
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview.m);
  glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
  // The modelview acts first, so spheres and boxes must be given in the space it maps from.
  clip.SetProduct(projection, modelview);
  zqFrustumFromMatrix(clip, planes, selectors);
}

int DCuller::TestSphere(const DVector3& centre, dfloat radius) const {
  return zqFrustumTestSphere(planes, centre, radius);
}

int DCuller::ClassifyBox(const DBox& box) const {
  return zqFrustumClassifyBox(planes, selectors, box);
}

bool DCuller::IsBoxVisible(const DBox& box) const {
  return zqFrustumIsBoxVisible(planes, selectors, box);
}

void DCuller::DbgPrint(const char* name) const {
  qdbg("DCuller: [%s]\n", name ? name : "");
  zqFrustumPrintPlanes(planes);
}
