// RAmbexInterface: the car's link to a full physics plug-in: the flags of the car's ambex.*
// plug-in settings, the input record filled before each plug-in step, the NaN check and the
// conversion of the plug-in's output from its axes into the car's, the motion cues, a test
// pattern and debug prints. Owned by the car.
#pragma once

class QInfo;
class RCar;
struct RCarPhysicsInput;
struct RCarPhysicsOutput;

class RAmbexInterface {
 public:
  enum Flags { DEBUG_INPUT = 2, DEBUG_OUTPUT = 4, DEBUG_OUTPUT_POST = 8, TEST_OUTPUT = 0x20 };
  // Input offsets (bytes).
  enum {
    IN_PLACEMENT = 8,
    IN_STEER = 68,
    IN_THROTTLE = 72,
    IN_BRAKES = 76,
    IN_CLUTCH = 80,
    IN_HANDBRAKE = 84,
    IN_SHIFT_DOWN = 88,
    IN_SHIFT_UP = 89,
    IN_ZERO = 100,
    IN_SIDELOAD = 168,
    IN_WHEELS = 172,
    IN_WHEEL_SIZE = 20
  };

  explicit RAmbexInterface(RCar* owner) : car(owner) {}

  // Reads ambex.debug_input, debug_output, debug_output_post and test_output.
  void LoadFlags(const QInfo* settings);
  // Fills the named fields; the other bytes stay as they were.
  void FillInput(RCarPhysicsInput* in) const;
  // True when none of the tested values is a NaN; otherwise reports it.
  bool CheckOutput(const RCarPhysicsOutput& out) const;
  // Re-orders the vectors from the plug-in's axes to the car's, turns the velocity by the last
  // placement, maps the gear, hands on the motion cues and, with the test flag, puts the test
  // pattern in. Output that fails the check is left as it is (false).
  bool ConvertOutput(RCarPhysicsOutput* out);
  void TestOutput(RCarPhysicsOutput* out) const;
  void PrintInput(const RCarPhysicsInput& in) const;
  void PrintOutput(const RCarPhysicsOutput& out) const;
  int GetFlags() const { return flags; }
  // Seconds the test pattern runs on (advanced by each conversion).
  float GetTestTime() const { return testTime; }

 private:
  RCar* car;
  int flags = 0;
  float testTime = 0;
};
