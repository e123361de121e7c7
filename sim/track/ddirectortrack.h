// DDirector_Track: the track's camera director. Its step hands the choice of the track camera
// to the scene (the function it was given), which follows the focus car from camera to camera.
#pragma once

#include "zq/camera/ddirector.h"

class DDirector_Track : public DDirector {
 public:
  using StepFn = void (*)(void* user);
  void SetStepFunction(StepFn fn, void* user) {
    stepFn = fn;
    stepUser = user;
  }
  void Step(dfloat) override {
    if (stepFn) stepFn(stepUser);
  }

 private:
  StepFn stepFn = nullptr;
  void* stepUser = nullptr;
};
