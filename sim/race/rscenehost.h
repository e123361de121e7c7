// RSceneHost: what the scene of cars asks of the program around it: the settings, the console,
// the track's timing lines, the race rules, the records, replays, robots and the services
// painted or heard once per frame. The race manager implements it; the defaults describe a
// scene with no track, race or sound, which is where the tests start. Not owned by the scene.
#pragma once

class DVector3;
class QInfo;
class RAILines;
class RCar;
class RSceneAudio;

class RProfile;

class RSceneHost {
 public:
  virtual ~RSceneHost() = default;

  // Null means every key takes its default.
  virtual const QInfo* GetMainIni() const { return nullptr; }
  virtual const QInfo* GetServerIni() const { return nullptr; }
  // The race's time profile (null: none).
  virtual RProfile* GetProfile() const { return nullptr; }
  // Text for the on-screen console.
  virtual void Print(const char* text) { (void)text; }

  // The track's timing lines.
  virtual int GetTimeLineCount() const { return 0; }
  virtual bool IsPointToPoint() const { return false; }
  virtual void UpdatePaceNotes(float distance) { (void)distance; }
  virtual void ResetMovableBodies() {}
  // The AI lines the car's driver follows; null when it has none.
  virtual const RAILines* GetAILines(const RCar* car) const {
    (void)car;
    return nullptr;
  }
  // The race manager's switches (RManager flags).
  virtual unsigned GetManagerFlags() const { return 0; }
  // The debug drawings the manager's two debug words switch on (the gfx.show_* keys, the
  // console's "show" and "hide").
  enum : unsigned { DRAW_SPLINES = 0x800, DRAW_CAR_BBOX = 0x2000, DRAW_CAR_POINTS = 0x80000 };
  enum : unsigned { DRAW2_AERO = 0x80 };
  virtual unsigned GetDebugFlags() const { return 0; }
  virtual unsigned GetDebugFlags2() const { return 0; }
  // The live environment map's flags (RManager env flags: 1 drawn once only, 2 drawn).
  virtual int GetEnvMapFlags() const { return 0; }
  virtual void SetEnvMapFlags(int flags) { (void)flags; }
  // An AI driven car's target point and the point before it; false for other cars.
  virtual bool GetAIPoints(const RCar* car, DVector3* target, DVector3* prev) const {
    (void)car;
    (void)target;
    (void)prev;
    return false;
  }
  // The full-screen fade's level (0 clear, 1 black).
  virtual float GetForegroundFade() const { return 0; }

  // The car's own 1 ms step and its post-step (RCar::Step, RCar::PostStep); a race that
  // detects its timing lines after the post-step extends PostStepCar.
  virtual void StepCar(RCar* car);
  virtual void PostStepCar(RCar* car);
  virtual void RunWheelEffects(RCar* car) { (void)car; }
  virtual void PlaceOnGrid(RCar* car, int gridSlot) {
    (void)car;
    (void)gridSlot;
  }
  virtual void ClearRaceFlags(RCar* car) { (void)car; }
  virtual void AddRaceFlag(RCar* car, int flag) {
    (void)car;
    (void)flag;
  }
  // A car joins the scene (before its body model is checked): the program
  // shows it.
  virtual void CarAdded(RCar* car) { (void)car; }
  // Shows or hides the car's models in the world scene (the mirror pass, a camera that hides
  // its own car).
  virtual void ShowCarGraphics(RCar* car, bool on) {
    (void)car;
    (void)on;
  }
  virtual bool HasBodyModel(const RCar* car) const {
    (void)car;
    return true;
  }
  // The car's race distance (lap distance plus completed laps), m.
  virtual float GetCarDistance(const RCar* car) const {
    (void)car;
    return 0;
  }
  virtual int GetCarPenalty(const RCar* car) const {
    (void)car;
    return 0;
  }

  // The race rules.
  virtual int GetGridSlot(const RCar* car) const {
    (void)car;
    return -1;
  }
  virtual void FreeGridSlot(RCar* car) { (void)car; }
  virtual void ForgetCar(RCar* car) { (void)car; }
  virtual void ClearExpectedCars() {}
  virtual void SetFastestCar(int carIndex, int lapIndex) {
    (void)carIndex;
    (void)lapIndex;
  }
  virtual void OnLap(RCar* car, int lap) {
    (void)car;
    (void)lap;
  }
  virtual void OnTimeline(RCar* car, int timeline, int timeMs) {
    (void)car;
    (void)timeline;
    (void)timeMs;
  }
  // Distance along the track from one car to another, m, positive ahead.
  virtual float GetDistance(const RCar* from, const RCar* to) const {
    (void)from;
    (void)to;
    return 0;
  }
  virtual int GetRunningPosition(const RCar* car) const {
    (void)car;
    return 0;
  }
  // 3 while the race runs.
  virtual int GetRaceState() const { return 0; }
  virtual int GetRaceStartTime() const { return 0; }
  virtual int GetRaceTime(const RCar* car) const {
    (void)car;
    return 0;
  }
  virtual int GetRacingClass() const { return 0; }
  virtual void UpdateRace() {}

  // Records: the driver profile's and then the track's lap records; written by SaveResults.
  virtual void OfferLapRecords(RCar* car, int lapTimeMs) {
    (void)car;
    (void)lapTimeMs;
  }
  virtual void SaveResults() {}
  virtual void GhostCheck(int lapTimeMs) { (void)lapTimeMs; }

  // The manager.
  virtual void BreakGame() {}
  virtual bool HasNetwork() const { return false; }
  virtual void ResetNetwork() {}
  virtual void SendSharedVariables() {}

  // Robots of the AI cars.
  virtual void UpdateRobot(RCar* car) { (void)car; }
  virtual void StepRobotLateral(RCar* car) { (void)car; }

  // Replay frames.
  virtual void AddReplayCar(RCar* car) { (void)car; }
  virtual void CloseReplayFrame() {}
  virtual void OpenReplayFrame(int timeMs) { (void)timeMs; }

  // Once per frame: graphs, sun, environment, track audio and the audio sets; after the race's
  // frame update, the console's network poll.
  virtual void UpdateFrameServices() {}
  virtual void PollConsole() {}
  virtual void UpdateCar(RCar* car) { (void)car; }
  // The camera origin, which the listener takes.
  // The 2D overlays of the frame over the picture (dashboards, minimap, graphs, counter), in
  // window pixels with y up; the scene has set that projection.
  virtual void PaintOverlays2D(int width, int height) { (void)width, (void)height; }
  virtual void GetCameraOrigin(float out[3]) const { out[0] = out[1] = out[2] = 0; }
  // Null when there is no sound system.
  virtual RSceneAudio* GetAudio() const { return nullptr; }
};
