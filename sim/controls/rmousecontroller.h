// RMouseController: the pointer as a controller: two axes from the pointer's place in the
// window (-1..1, 0 at the centre, y growing downward) and three buttons.
#pragma once

#include "sim/controls/rcontroller.h"

class RMouseController : public RController {
 public:
  static constexpr int kButtons = 3;

  explicit RMouseController(RControlHost* h = nullptr) : RController(h) {}
  const char* GetTypeName() const override { return "mouse"; }
  void Poll() override;
  float GetAxis(int axisIndex) override;
  int GetButton(int n) override;

 private:
  float axes[2] = {};
  int buttons[kButtons] = {};
};
