// RCarHost: what a car asks of the race around it (the main ini, the race state, the ground,
// gravity, the network role, the simulation clock). The race manager implements it; the
// defaults describe a lone car on a running race with no track, which is what the tests and
// the benchmark start from. Not owned by the car.
#pragma once

#include "zq/math/dvector3.h"

class QInfo;
class RCar;
class RGround;
struct RStatsResult;

class RCarHost {
 public:
  virtual ~RCarHost() = default;

  // The main ini; null means every main-ini key takes its default.
  virtual const QInfo* GetMainIni() const { return nullptr; }
  // The ground the wheels are cast against; null means no ground at all.
  virtual const RGround* GetGround() const { return nullptr; }
  virtual float GetGravity() const { return 9.80665f; }
  virtual float GetAmbientTemperature() const { return 20.0f; }
  // kg/m^3; sea level at 15 degrees C unless the environment says otherwise.
  virtual float GetAirDensity() const { return 1.225f; }
  // It rains on the track (no smoke or dust then; spray instead).
  virtual bool IsRaining() const { return false; }
  virtual bool IsRaceRunning() const { return true; }
  virtual bool IsRaceActive() const { return true; }
  virtual float GetPreStartThrottleLimit() const { return 1.0f; }
  virtual bool IsMultiviewSlave() const { return false; }
  virtual bool IsNetworkServer() const { return false; }
  virtual bool IsNetworkAudience() const { return false; }
  virtual bool IsTrackEditor() const { return false; }
  virtual bool HasAudio() const { return false; }
  // Simulation time in ms.
  virtual int GetSimTime() const { return 0; }
  // The manager's car-load counter, incremented by each car load; the new value.
  virtual int NextCarLoadSerial() { return ++carLoads; }
  // Index for a newly built car: the scene's current car count.
  virtual int GetCarCount() const { return 0; }
  virtual void SendCarState(RCar* car) { (void)car; }
  // The race's time profile: work enters a numbered slot and leaves it again (no profile: no-ops).
  virtual void PushProfile(int slot) { (void)slot; }
  virtual void PopProfile() {}
  // Grip factor of the weather (rain, snow); 1 for dry.
  virtual float GetWeatherGrip() const { return 1.0f; }

  // The race around the car: the track's places and road, the timing lines, the other cars,
  // the race rules and the screen. The defaults are a race without a track.
  // Grid (kind 0) and pit (kind 1) places of the track.
  virtual int GetPlaceCount(int kind) const {
    (void)kind;
    return 0;
  }
  virtual bool GetPlace(int kind, int slot, DVector3* from, DVector3* to) const {
    (void)kind, (void)slot, (void)from, (void)to;
    return false;
  }
  virtual bool HasTrack() const { return false; }
  virtual float GetTrackLength() const { return 0; }
  // Start distance, length (m) and flags of a road node; false when there is no such node.
  virtual bool GetRoadNode(int node, float* start, float* length, int* flags) const {
    (void)node, (void)start, (void)length, (void)flags;
    return false;
  }
  // The lateral position (0..1) of the AI line at a road node; false without an AI line.
  virtual bool GetAILineLateral(int node, float* lateral) const {
    (void)node, (void)lateral;
    return false;
  }
  // The scene's lap index of the car (-1 before its first crossing).
  virtual int GetLapIndex(const RCar* car) const {
    (void)car;
    return -1;
  }
  // The first wheel's timing point moved from `from` to `to` in this step: the timeline the car
  // heads for, then the trigger lines.
  virtual void CheckTimeline(RCar* car, const DVector3& from, const DVector3& to) {
    (void)car, (void)from, (void)to;
  }
  virtual void CheckTriggerLines(RCar* car, const DVector3& from, const DVector3& to) {
    (void)car, (void)from, (void)to;
  }
  // Lap distance to the nearest other car, m (bit 0 of flags: skip disqualified cars and cars
  // with a problem); 9999999 when there is none.
  virtual float GetNearestCarDistance(const RCar* car, int flags) const {
    (void)car, (void)flags;
    return 9999999.0f;
  }
  virtual bool IsFocusCar(const RCar* car) const {
    (void)car;
    return false;
  }
  // A console line, and the info line's localized text of a language key.
  virtual void Print(const char* text) { (void)text; }
  // The value of a control of the controller engine (index as RControllerEngine numbers
  // them); false when the host has no controls, so the car's own values stand.
  virtual bool GetControlValue(int index, float* value) const {
    (void)index;
    (void)value;
    return false;
  }
  // The other cars of the race as a partial physics plug-in sees them: at most `max` of them,
  // in the race's order; the count.
  struct Opponent {
    int index = 0;
    int flags = 0;  // 1 AI, 2 network car
    float lon = 0, lat = 0;
    float position[3] = {}, velocity[3] = {}, rotation[4] = {1, 0, 0, 0};
  };
  virtual int GetOpponents(const RCar* car, Opponent* out, int max) const {
    (void)car;
    (void)out;
    (void)max;
    return 0;
  }
  // The 18 motion cues of a physics plug-in for a motion platform that takes them.
  virtual void SetMotionCues(const float* cues) { (void)cues; }
  virtual void ShowInfo(const char* key) { (void)key; }
  // The screen fades for a car problem (on the focus car).
  virtual void ProblemFade() {}
  virtual float GetAIPerformance(const RCar* car) const {
    (void)car;
    return 1.0f;
  }
  // Grip and torque factors of driving level `index` (level 0 when out of range); false when
  // there are no levels.
  virtual bool GetLevel(int index, float* grip, float* torque) const {
    (void)index, (void)grip, (void)torque;
    return false;
  }
  virtual void SetPaceCar(RCar* car) { (void)car; }
  // Shows or hides the car's models.
  virtual void SetCarVisible(RCar* car, bool visible) { (void)car, (void)visible; }
  // The race result: whether this car reports, what the race knows of it, and the hand-over.
  virtual bool ReportsRaceResult(const RCar* car) const {
    (void)car;
    return false;
  }
  virtual bool IsQualifying() const { return false; }
  virtual int GetEventType() const { return 2; }
  virtual int GetBestLapTime(const RCar* car) const {
    (void)car;
    return 0;
  }
  virtual int GetCarLaps(const RCar* car) const {
    (void)car;
    return 0;
  }
  virtual int GetRaceTime() const { return 0; }
  virtual int GetLapStartTime(const RCar* car, int lap) const {
    (void)car, (void)lap;
    return 0;
  }
  virtual const char* GetTrackName() const { return ""; }
  virtual void SendRaceResult(const RStatsResult& result) { (void)result; }

 private:
  int carLoads = 0;
};
