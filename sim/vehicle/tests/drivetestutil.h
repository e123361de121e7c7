// The headless drive of the car tests and the car benchmark: the demo car on a flat floor in a
// physics world, stepped at 1 ms in the order of the race (controls, car step, world update,
// post-step), with no window.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "cartestutil.h"
#include "physics/pnewtonworld.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarcontrols.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgearbox.h"

namespace drivetest {

// Copies the demo car and the default car into data/cars of the working folder.
inline void CopyDemoCar() {
  namespace fs = std::filesystem;
  const fs::path cars = fs::path(TOVIK_SOURCE_DIR) / "data" / "cars";
  fs::create_directories("data/cars");
  fs::copy(cars / "default", "data/cars/default", fs::copy_options::recursive);
  fs::copy(cars / "tovik_r1", "data/cars/tovik_r1", fs::copy_options::recursive);
}

inline const char* kMainIni =
    "dbg_car\n{\n  max_force=20000\n}\n"
    "assist\n{\n  auto_shift=1\n  auto_clutch=1\n}\n"
    "ini\n{\n  ff_damping=1\n}\n";

// Height of the demo car's body origin with its tyres just touching a floor at y = 0.
constexpr float kTouchHeight = 0.30f + 0.313f;

struct Drive {
  cartest::TestHost host;
  PNewtonWorld world;
  std::unique_ptr<RCar> car;
  RCarControls controls;

  // The kit freezes bodies that leave the world's box; the floor is endless.
  Drive() { world.SetWorldSize(DVector3(-50000, -1000, -50000), DVector3(50000, 1000, 50000)); }

  bool Load(const std::string& mainIni = kMainIni) {
    host.SetMainIni(mainIni);
    host.time = 1;
    car = std::make_unique<RCar>("tovik_r1", 0u, &host);
    if (!car->Load()) return false;
    car->SetPosition(DVector3(0, kTouchHeight + 0.005f, 0));
    return true;
  }
  void Step() {
    host.time++;
    car->SetControls(controls);
    car->Step();
    world.Update(0.001f);
    car->PostStep();
  }
  // The step of a car whose controls never arrive.
  void StepWithoutControls() {
    host.time++;
    car->Step();
    world.Update(0.001f);
    car->PostStep();
  }
  void Run(int ms) {
    for (int i = 0; i < ms; i++)
      Step();
  }
  // One press of the shift-up control, held until the box takes it.
  void ShiftUp() {
    car->GetGearBox()->SetControlValue(RGearBox::CONTROL_SHIFT_UP, 1);
    Step();
    car->GetGearBox()->SetControlValue(RGearBox::CONTROL_SHIFT_UP, 0);
  }
  float Speed() const { return car->GetBody()->velocity.Length(); }
  float Height() const { return car->GetBody()->position.y; }
};

}  // namespace drivetest
