// DCamera_RCamera: the zq camera of a car camera. The zq camera system only knows DCamera
// objects; this one forwards its per-frame update, activation, good-shot test and step to the
// RCamera that owns it.
#pragma once

#include "zq/camera/dcameraanimated.h"

class RCamera;

class DCamera_RCamera : public DCameraAnimated {
 public:
  explicit DCamera_RCamera(RCamera* owner) : camera(owner) {}
  void Update() override;
  void Activate() override;
  bool IsGoodShot() override;
  // The owner always advances by one millisecond, whatever dt is.
  void Step(dfloat dt) override;

  RCamera* GetRCamera() const { return camera; }

 private:
  RCamera* camera;
};
