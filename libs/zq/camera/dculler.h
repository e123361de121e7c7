// DCuller: the culler that each scene list owns. Once a frame it takes its
// planes from the current OpenGL matrices; the scene then tests bounding
// spheres and boxes against them and skips what cannot be seen.
#pragma once

#include "zq/camera/zqfrustumplanes.h"

class DCuller {
 public:
  DCuller() = default;
  virtual ~DCuller() {}

  // The planes of the current projection and modelview, as they are.
  void Update();

  int TestSphere(const DVector3& centre, dfloat radius) const;
  int ClassifyBox(const DBox& box) const;
  bool IsBoxVisible(const DBox& box) const;

  const DPlane3& GetPlane(int i) const { return planes[i]; }
  const DMatrix4& GetClip() const { return clip; }

  void DbgPrint(const char* name) const;

 private:
  DPlane3 planes[ZQ_FRUSTUM_PLANES];
  [[maybe_unused]] DVector3 offset;  // not used
  DMatrix4 modelview;
  DMatrix4 projection;
  DMatrix4 clip;
  int selectors[ZQ_FRUSTUM_PLANES] = {};
};
