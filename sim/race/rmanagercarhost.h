// RManagerCarHost: what a car of the running race asks of the manager: the main ini, the
// track as ground and as places and road, the clock, the scene's lap timing and the race
// rules. Owned by the manager; every car the manager makes gets it.
#pragma once

#include "sim/vehicle/rcarhost.h"

class RManager;

class RManagerCarHost : public RCarHost {
 public:
  explicit RManagerCarHost(RManager* m) : manager(m) {}

  const QInfo* GetMainIni() const override;
  const RGround* GetGround() const override;
  // The scene's environment: gravity, air, temperature and the weather's grip.
  float GetGravity() const override;
  float GetAirDensity() const override;
  float GetAmbientTemperature() const override;
  float GetWeatherGrip() const override;
  bool IsRaceRunning() const override;
  bool IsRaceActive() const override;
  bool IsMultiviewSlave() const override;
  bool IsTrackEditor() const override;
  bool IsNetworkServer() const override;
  bool IsNetworkAudience() const override;
  void SendCarState(RCar* car) override;
  int GetSimTime() const override;
  int GetCarCount() const override;
  void PushProfile(int slot) override;
  void PopProfile() override;

  int GetPlaceCount(int kind) const override;
  bool GetPlace(int kind, int slot, DVector3* from, DVector3* to) const override;
  bool HasTrack() const override;
  float GetTrackLength() const override;
  bool GetRoadNode(int node, float* start, float* length, int* flags) const override;
  int GetLapIndex(const RCar* car) const override;
  void CheckTimeline(RCar* car, const DVector3& from, const DVector3& to) override;
  void CheckTriggerLines(RCar* car, const DVector3& from, const DVector3& to) override;
  float GetNearestCarDistance(const RCar* car, int flags) const override;
  bool IsFocusCar(const RCar* car) const override;
  void Print(const char* text) override;
  bool GetControlValue(int index, float* value) const override;
  void ShowInfo(const char* key) override;
  void ProblemFade() override;
  float GetAIPerformance(const RCar* car) const override;
  bool GetLevel(int index, float* grip, float* torque) const override;
  void SetPaceCar(RCar* car) override;
  bool ReportsRaceResult(const RCar* car) const override;
  bool IsQualifying() const override;
  int GetEventType() const override;
  int GetBestLapTime(const RCar* car) const override;
  int GetCarLaps(const RCar* car) const override;
  int GetRaceTime() const override;
  int GetLapStartTime(const RCar* car, int lap) const override;
  const char* GetTrackName() const override;
  void SendRaceResult(const RStatsResult& result) override;
  void SetMotionCues(const float* cues) override;
  int GetOpponents(const RCar* car, Opponent* out, int max) const override;

 private:
  RManager* manager;
};
