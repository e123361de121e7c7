// RAmbexInterface: the car's link to a full physics plug-in: the flags of the main ini's
// ambex.* debug keys, the input record filled before each plug-in step, and the check and
// conversion of the plug-in's output from its axes into the car's. Owned by the car.
#pragma once

class QInfo;
class RCar;
struct RCarPhysicsInput;
struct RCarPhysicsOutput;

class RAmbexInterface {
 public:
  enum Flags { DEBUG_INPUT = 2, DEBUG_OUTPUT = 4, DEBUG_OUTPUT_POST = 8, TEST_OUTPUT = 0x20 };

  explicit RAmbexInterface(RCar* owner) : car(owner) {}

  void LoadFlags(const QInfo* mainIni);
  void FillInput(RCarPhysicsInput* in) const;
  // True when no value the car applies is a NaN; otherwise reports it.
  bool CheckOutput(const RCarPhysicsOutput& out) const;
  // Re-orders the vectors from the plug-in's axes (longitudinal, lateral, vertical) to the
  // car's, turns the velocity by the last placement and maps the gear to a gear index. Output
  // that fails the check is left as it is.
  bool ConvertOutput(RCarPhysicsOutput* out) const;
  int GetFlags() const { return flags; }

 private:
  RCar* car;
  int flags = 0;
};
