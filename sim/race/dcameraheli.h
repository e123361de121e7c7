// DCamera_Heli: the helicopter camera of the scene. Its per-frame update lets the scene aim it
// at the focus car; its step moves the scene's helicopter spring.
#pragma once

#include "physics/rsmd.h"
#include "zq/camera/dcameraanimated.h"

class RScene;

class DCamera_Heli : public DCameraAnimated {
 public:
  DCamera_Heli(RScene* owner, RSMD* heliSpring) : scene(owner), spring(heliSpring) {}
  void Update() override;
  void Step(dfloat dt) override { spring->Update(dt); }

 private:
  RScene* scene;
  RSMD* spring;
};
