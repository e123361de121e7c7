// RControlHost: what the controller engine and its controllers ask of the race around them:
// simulation time, the console, the main ini and file lookup, the key-down table, the window
// size, the profiler and the first local car with its force-feedback inputs. The race manager
// implements it; the defaults describe no race (time 0, no keys, no car, text to the debug
// output), which is where the tests start. Not owned by the engine.
#pragma once

#include <cstdint>

class QComm;
class QInfo;
struct RChairState;
struct RMotionCar;
struct RControlCar;

class RControlHost {
 public:
  virtual ~RControlHost() = default;

  // Simulation time in ms: controllers poll and send output by it.
  virtual int GetSimTimeMs() const { return 0; }
  // A line of text for the on-screen console.
  virtual void Print(const char* text);
  // Null means every key takes its default.
  virtual QInfo* GetMainIni() const { return nullptr; }
  // The path of a data file (name, then folder/name and so on); lives until the next call.
  virtual const char* FindFile(const char* name, const char* folder) const;
  virtual bool IsMultiviewSlave() const { return false; }
  // controls.ignore_safety: the devices' safety bits count as 0.
  virtual bool IgnoreSafety() const { return false; }
  // The program's key-down table (low 8 bits of a virtual-key code).
  virtual bool IsKeyDown(int code) const {
    (void)code;
    return false;
  }
  // True while the console's input line takes the keyboard.
  virtual bool IsConsoleTakingKeys() const { return false; }
  // The configured window size in pixels (resolution.width, resolution.height).
  virtual int GetScreenWidth() const { return 800; }
  virtual int GetScreenHeight() const { return 600; }
  // The pointer in window pixels and the application's mouse-button word.
  virtual void GetPointer(int* x, int* y, int* buttons) const;
  // Time a slot of the race's profiler.
  virtual void EnterProfile(int slot) { (void)slot; }
  virtual void LeaveProfile(int slot) { (void)slot; }
  // Paints the loading picture (a delay controller waits in front of it).
  virtual void PaintLoadingImage() {}
  // While a motion platform goes to its safe position the loading screen shows
  // "data/images/loading_safety.jpg"; off, the normal loading picture again.
  virtual void SetSafetyPicture(bool on) { (void)on; }
  // Sleeps that many ms (a delay controller's wait).
  virtual void Sleep(int ms);
  // The race's serial link, or null.
  virtual QComm* GetComm() const { return nullptr; }
  // Computes this step's force-feedback inputs from the first local car and hands them to the
  // controller engine (RControllerEngine::SetForceFeedback); nothing without a race.
  virtual void UpdateForceFeedback() {}
  // The first local car; false when there is none.
  virtual bool GetLocalCar(RControlCar* out) const {
    (void)out;
    return false;
  }
  // The first local car for the motion-seat outputs; false when there is none.
  virtual bool GetChairCar(RChairState* out) const {
    (void)out;
    return false;
  }
  // The first local car for the motion platforms; false when there is none.
  virtual bool GetMotionCar(RMotionCar* out) const {
    (void)out;
    return false;
  }
  // The force-feedback total of the last UpdateForceFeedback.
  virtual float GetForceFeedbackTotal() const { return 0.0f; }
  // The safety bits the controller engine collected from its devices (0 when ignored).
  virtual int32_t GetEngineSafety() const { return 0; }
};
