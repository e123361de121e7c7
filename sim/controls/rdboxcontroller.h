// RDBoxController: the shell of a motion-seat device. It reads nothing from the controls file,
// so it is never enabled and every broadcast of the engine passes it by.
#pragma once

#include "sim/controls/rcontroller.h"

class RDBoxController : public RController {
 public:
  explicit RDBoxController(RControlHost* h = nullptr) : RController(h) {}
  void Load(const QInfo* info, const char* prefix) override {
    (void)info;
    (void)prefix;
  }
  void Output() override {}
};
