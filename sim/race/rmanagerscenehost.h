// RManagerSceneHost: the scene's view of the running race as the manager holds it: the
// settings files, the console and network, the track's timing lines, the race rules, the lap
// records and the per-frame car update. Owned by the manager, which outlives it.
#pragma once

#include <memory>
#include <vector>

#include "sim/race/rcargraphics.h"
#include "sim/race/rrobot.h"
#include "sim/race/rcareffects.h"
#include "sim/race/rscenehost.h"

class RManager;
class RMinimap;
class RViewSet;

class RManagerSceneHost : public RSceneHost, public RWheelEffectsRecorder {
 public:
  explicit RManagerSceneHost(RManager* m);
  ~RManagerSceneHost() override;

  const QInfo* GetMainIni() const override;
  const QInfo* GetServerIni() const override;
  void Print(const char* text) override;
  RProfile* GetProfile() const override;
  void PollConsole() override;
  bool HasNetwork() const override;
  void ResetNetwork() override;
  void SendSharedVariables() override;
  RSceneAudio* GetAudio() const override;
  void UpdateFrameServices() override;
  float GetForegroundFade() const override;
  unsigned GetManagerFlags() const override;
  unsigned GetDebugFlags() const override;
  unsigned GetDebugFlags2() const override;
  int GetEnvMapFlags() const override;
  void SetEnvMapFlags(int flags) override;
  bool GetAIPoints(const RCar* car, DVector3* target, DVector3* prev) const override;
  const RAILines* GetAILines(const RCar* car) const override;
  void UpdatePaceNotes(float distance) override;
  void ResetMovableBodies() override;
  void GetCameraOrigin(float out[3]) const override;

  int GetTimeLineCount() const override;
  bool IsPointToPoint() const override;
  void PlaceOnGrid(RCar* car, int gridSlot) override;
  void ClearRaceFlags(RCar* car) override;
  void AddRaceFlag(RCar* car, int flag) override;
  float GetCarDistance(const RCar* car) const override;
  int GetCarPenalty(const RCar* car) const override;
  int GetGridSlot(const RCar* car) const override;
  void FreeGridSlot(RCar* car) override;
  // Each car's body model in the world scene.
  void CarAdded(RCar* car) override;
  bool HasBodyModel(const RCar* car) const override;
  void ForgetCar(RCar* car) override;
  void ShowCarGraphics(RCar* car, bool on) override;
  void OnLap(RCar* car, int lap) override;
  void OnTimeline(RCar* car, int timeline, int timeMs) override;
  float GetDistance(const RCar* from, const RCar* to) const override;
  int GetRunningPosition(const RCar* car) const override;
  int GetRaceState() const override;
  int GetRaceStartTime() const override;
  int GetRaceTime(const RCar* car) const override;
  int GetRacingClass() const override;
  void UpdateRace() override;
  void OfferLapRecords(RCar* car, int lapTimeMs) override;
  void SaveResults() override;
  void BreakGame() override;
  void UpdateCar(RCar* car) override;
  void RunWheelEffects(RCar* car) override;
  // Per frame for the focus car: the manager's ten surface sounds by the wheels on each type.
  void UpdateSurfaceSounds(RCar* car);
  // Whether the car's dark quad and its name tag are drawn this frame.
  bool ShowsShadow(const RCar* car) const;
  bool ShowsName(const RCar* car) const;
  void UpdateRobot(RCar* car) override;
  void StepRobotLateral(RCar* car) override;
  // The car's step, then its dashboards' held values.
  void PostStepCar(RCar* car) override;
  void PaintOverlays2D(int width, int height) override;
  // Slot 1 of the focus car's views in its body space (the "dials3D" node).
  void PaintDashboard3D();
  // The dashboards of a car of the scene (null for another), and the scene's global ones.
  RViewSet* FindViews(const RCar* car) const;
  RViewSet* GetGlobalViews() const { return globalViews.get(); }
  // Loads data/gui/globalviews.ini (again).
  void LoadGlobalViews();
  // The map picture of the loaded track (a GL context current); null without a track.
  void BuildMinimap();
  RMinimap* GetMinimap() const { return minimap.get(); }
  // The AI driver of a car of the scene (null for another car).
  RRobot* GetRobot(const RCar* car) const;
  // The hot keys' learning switch and its save, on the car's robot, with their console lines.
  void ToggleAILearning(RCar* car);
  bool StoreLastLapAsLine(RCar* car);
  void SetFastestCar(int carIndex, int lapIndex) override;
  // Every car's audio sets to level 0 (the race paused).
  void SilenceCars();
  // A name tag for every car that has none yet.
  void TagCarNames();
  // What the scene draws of a car (null for a car it does not hold).
  const RCarGraphics* FindGraphics(const RCar* car) const;
  // The wheels' skid strips and smoke go into the live recording.
  void RecordSkidStart(int strip) override;
  void RecordSkidPoint(int strip, const DVector3& position, float intensity) override;
  void RecordSkidEnd(int strip) override;
  void RecordSmoke(RCar* car, const DVector3& position, const DVector3& velocity,
                   float factor) override;
  // The live recording's frames and the ghost's lap check.
  void AddReplayCar(RCar* car) override;
  void CloseReplayFrame() override;
  void OpenReplayFrame(int timeMs) override;
  void GhostCheck(int lapTimeMs) override;

 private:
  void AddRobot(RCar* car);
  void ForgetRobot(const RCar* car);
  // The car's dashboards from its views.ini; dropped with the car, and every graph that reads
  // the car lets go of it.
  void AddViews(RCar* car);
  void ForgetViews(const RCar* car);

  RManager* manager;
  std::vector<std::unique_ptr<RCarGraphics>> graphics;
  std::vector<std::unique_ptr<RRobot>> robots;
  std::vector<std::unique_ptr<RViewSet>> viewSets;
  std::unique_ptr<RViewSet> globalViews;
  std::unique_ptr<RMinimap> minimap;
};

// The "dials3D" node's drawing: the focus car's 3D dashboard.
void tvPaintDials3D(int userData);
