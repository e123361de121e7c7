// RKeyboardController: the keyboard as a controller. Its controls read keys of the program's
// key-down table, and nothing while the console's input line takes the keyboard.
#pragma once

#include "sim/controls/rcontroller.h"

class RKeyboardController : public RController {
 public:
  explicit RKeyboardController(RControlHost* h = nullptr) : RController(h) {}
  const char* GetTypeName() const override { return "keyboard"; }
  int GetKey(int code) override;
};
