// DFrustum: the renderer's own view volumes. Its six planes come from the
// current OpenGL matrices (with an origin offset) or from any clip matrix;
// it tests spheres and boxes against them and can draw a wireframe preview.
// The planes are undefined until one of the Set calls.
#pragma once

#include "zq/camera/zqfrustumplanes.h"

class DFrustum {
 public:
  DFrustum() = default;
  ~DFrustum() {}

  // Copies clip (unless it is this frustum's own clip matrix) and takes the
  // planes from it.
  void SetFromMatrix(const DMatrix4& clip);
  // The planes of the current projection and modelview, the modelview moved
  // by minus the origin offset. Leaves GL_MODELVIEW as the matrix mode.
  void SetFromGL();
  void SetOrigin(const DVector3& o) { origin = o; }
  const DVector3& GetOrigin() const { return origin; }

  int TestSphere(const DVector3& centre, dfloat radius) const;
  int ClassifyBox(const DBox& box) const;
  bool IsBoxVisible(const DBox& box) const;
  // Not implemented: warns and returns 1.
  int ClassifyPoint(const DVector3& p) const;

  const DPlane3& GetPlane(int i) const { return planes[i]; }
  int GetSelector(int i) const { return selectors[i]; }
  const DMatrix4& GetClip() const { return clip; }
  const DMatrix4& GetModelview() const { return modelview; }
  const DMatrix4& GetProjection() const { return projection; }

  void DbgPrint(const char* name) const;
  // Twelve GL_LINES in the current colour: a fixed view volume mapped through
  // the clip matrix.
  void DrawPreview() const;

 private:
  DPlane3 planes[ZQ_FRUSTUM_PLANES];
  DVector3 origin;
  DMatrix4 modelview;
  DMatrix4 projection;
  DMatrix4 clip;
  int selectors[ZQ_FRUSTUM_PLANES] = {};
};
