// RScene: the cars of a race (at most 50, in the order they were added) and the work over them:
// the car loop of every 1 ms step around the physics world update, effects, AI and replay
// frames, the per-frame update with the sound listener, the focus car, and the per-car lap
// timing in fixed tables (about 20 MB, so it lives on the heap), and how the race is seen: the
// camera modes with their directors and the painting of a frame. The manager owns one for the
// whole run; the scene owns its cars, the helicopter camera and the eight director cameras.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "physics/rsmd.h"
#include "zq/math/dvector3.h"

class DCameraManager;
class DFBOCubeMap;
class DFBOTexture;
class DTexture;
class WorldScene;
class DCamera_Heli;
class DDirector;
class DDirectorGoodShot;
class DRail;
class PNewtonWorld;
class RCamera;
class REditorUtilities;
class RDirectorCamera;
class RDirectorHost;
class REnvironment;
class RTrack;
class QFile;
class RCar;
class RGhost;
class RSceneHost;
class RTime;

class RScene {
 public:
  static constexpr int kMaxCars = 50;
  static constexpr int kMaxLaps = 1000;
  static constexpr int kMaxTimeLines = 50;
  // Scene flags.
  enum : unsigned { FOCUS_FRONT_CAR = 0x1 };
  // Step flags of StepCars.
  enum { STEP_CARS_ONLY = 0x1 };

  // No pointer is owned; any may be null (no world: nothing is stepped; no clock: time 0; no
  // host: defaults for every setting and service).
  RScene(PNewtonWorld* world, RTime* time, RSceneHost* host = nullptr);
  ~RScene();
  RScene(const RScene&) = delete;
  RScene& operator=(const RScene&) = delete;

  // The gizmo of the free edit camera: made in the renderer scene when on, deleted when off
  // (and with the scene). Key presses reach it while the manager is in the alternative camera
  // state.
  void SetEditorUtilities(bool on);
  REditorUtilities* GetEditorUtilities() const { return editorUtilities.get(); }

  // Takes the services and re-reads the settings from the host's main ini.
  void SetHost(RSceneHost* host);
  RSceneHost* GetHost() const { return host; }
  void Reset();

  // Cars. The scene owns what AddCar accepted.
  bool AddCar(RCar* car);
  bool RemoveCar(RCar* car);
  void RemoveAllCars();
  int GetCarIndex(const RCar* car) const;
  RCar* FindCarByClientID(int id) const;
  RCar* FindCarByID(int id) const;
  RCar* GetFirstLocalCar() const;
  void ResetCars();
  void SafetyBad();
  void SaveResults();
  void SetView();
  // The scene keeps no part of the state file: both report failure.
  bool LoadState(QFile* file) const;
  bool SaveState(QFile* file) const;
  int GetCarCount() const { return carCount; }
  RCar* GetCar(int i) const { return (i >= 0 && i < carCount) ? cars[i] : nullptr; }
  RCar* GetPaceCar() const { return paceCar; }
  void SetPaceCar(RCar* car) { paceCar = car; }

  // The ghost car, which plays the best lap beside the car whose index it carries. Not in the
  // car list and never stepped; the scene owns it and its two recordings.
  void SetGhostCar(RCar* car);
  RCar* GetGhostCar() const { return ghostCar; }
  RGhost* GetGhostPlayback() const { return ghostPlayback.get(); }
  RGhost* GetGhostRecord() const { return ghostRecord.get(); }
  // Per step: shows the ghost car at the playback's key and records the lap in progress.
  void StepGhost();

  // Focus and camera selection.
  void SetFocusCar(RCar* car);
  RCar* GetFocusCar() const { return focusCar; }
  void FocusNextCar();
  void FocusPrevCar();
  void FocusLeader();
  bool IsCameraOnCar(const RCar* car) const;

  // Camera modes: 0 the focus car's cameras, 1 the track cameras, 2 the helicopter, 3 the eight
  // director cameras, 4 none. The mode's director goes into the first frameport of the camera
  // manager (when one is set).
  enum { CAM_MODE_CAR, CAM_MODE_TRACK, CAM_MODE_HELI, CAM_MODE_DIRECTOR, CAM_MODE_NONE };
  static constexpr int kDirectorCameras = 8;
  // The world scene's camera manager and the render aspect (not owned; null: nothing is put on
  // a frameport).
  void SetCameraManager(DCameraManager* manager, float renderAspect);
  // The world scene that Paint draws, with its camera manager (not owned; may be null).
  void SetWorldScene(WorldScene* world, float renderAspect);
  // The texture mirror's target: a texture, drawn into through the frame buffer object when
  // there is one (neither owned; both may be null).
  void SetMirrorTexture(DTexture* texture, DFBOTexture* fbo) {
    mirrorTexture = texture;
    mirrorFBO = fbo;
  }
  // One frame of the simulator: the mirror, the 3D scene through the camera manager, the debug
  // drawings, then the 2D set-up with the simple mirror. A current GL context is required.
  void Paint();
  // The debug drawings the main ini and the manager's debug words switch on, in the current 3D
  // view.
  void PaintDebug() const;
  // The live environment map's target (not owned; may be null).
  void SetLiveEnvMap(DFBOCubeMap* cube) { liveEnvMap = cube; }
  // Renders the live environment map's faces of this frame from the first local car.
  void PaintLiveEnvMap();
  int GetEnvFacesRendered() const { return envFacesRendered; }
  // Bit 0: the live environment map's next faces are also written to data/dump/track_*.tga
  // ("trackmap save"); cleared once all six have been written.
  enum { DUMP_ENVMAP = 1 };
  void RequestDump(int bits) { dumpRequest |= bits; }
  int GetDumpRequest() const { return dumpRequest; }
  // Light 0 and the renderer's light record, from the track's sun or the default light.
  void SetupLighting();
  // The track's racing-line overlay around the first local car.
  void PaintRacingLine() const;
  // The texture mirror's pass; with clear the mirror turns grey instead.
  void PaintMirror(bool clear);
  int GetMirrorRenders() const { return mirrorRenders; }
  // The track whose cameras mode 1 shows (not owned; may be null).
  void SetTrack(RTrack* t);
  RTrack* GetTrack() const { return track; }
  // The weather and physical constants (owned; made with the scene and remade with a new host).
  REnvironment* GetEnvironment() const { return environment.get(); }
  void SetCamMode(int mode, int arg = -1, float value = 0);
  void NextCamMode();
  void PrevCamMode();
  void SetInitialCamMode();
  // A camera inside the current mode.
  void SetCamera(int index);
  int GetCamera() const { return cameraIndex; }
  int GetCamMode() const { return cameraMode; }
  int GetCamModeArg() const { return camModeArg; }
  int GetSavedCamera(int mode) const { return mode >= 0 && mode < 5 ? savedIndex[mode] : 0; }
  // The track camera that sees the focus car, unless the car, helicopter or director cameras
  // are on.
  void UpdateTrackCamera();
  void DetectTrackCamera();
  void UpdateHeliCamera();
  void GetCameraOrigin(DVector3* out) const;
  float GetCameraFOV() const;
  // The focus car's current car camera in mode 0; null otherwise.
  RCamera* GetCurrentCarCamera() const;
  RDirectorCamera* GetDirectorCamera(int i) const;
  DDirector* GetModeDirector(int mode) const;
  const RSMD& GetHeliSpring() const { return heliSpring; }
  unsigned GetFlags() const { return flags; }

  // Per step, inside the manager's 1 ms step.
  void StepCars(int stepFlags);
  void FindCarsAround(RCar* car);
  void UpdateEffectsAndAI();
  void RecordReplayFrame();
  // Per frame, after the steps.
  void UpdateCars();
  void Update();

  // Lap timing. Time -1 means now. The result is 1 when the crossing took the car's next
  // timeline back to 0.
  void ResetTiming();
  int CrossTimeline(RCar* car, int timeMs);
  int GetCurLapTime(const RCar* car) const;
  int GetCurLap(const RCar* car) const;
  int GetLapStartTime(const RCar* car, int lap) const;
  int GetLastSplitTime(const RCar* car) const;
  int GetBestLapTime(const RCar* car) const;
  float GetLapStartFuel(const RCar* car) const;
  int GetSplitGap(const RCar* car, const RCar* other) const;
  int GetSplitGapReverse(const RCar* car, const RCar* other) const;
  int GetLapStartGap(const RCar* car, const RCar* other) const;
  int GetRunningRaceTime() const;
  void UpdateFastestCar();

  // The same timing by car index (0..49), for a car slot whose car the caller knows by index.
  // speed is the car's speed at the line (m/s), fuelLitres its fuel; car may be null.
  int CrossTimelineOf(int b, int timeMs, float speed, float fuelLitres, RCar* car = nullptr);
  int GetCurLapTimeOf(int b) const;
  int GetCurLapOf(int b) const;
  int GetLapStartTimeOf(int b, int lap) const;
  int GetLastSplitTimeOf(int b) const;
  int GetBestLapTimeOf(int b) const;
  int GetBestLapIndexOf(int b) const;
  float GetLapStartFuelOf(int b) const;
  int GetSplitGapOf(int b, int other) const;
  int GetSplitGapReverseOf(int b, int other) const;
  int GetLapStartGapOf(int b, int other) const;
  int GetLapTimeOf(int b, int lap) const;
  int GetSplitOf(int b, int lap, int timeline) const;
  float GetSplitSpeedOf(int b, int lap, int timeline) const;
  int GetNextTimeLineOf(int b) const;

  int GetSimTime() const;
  int GetNextFxTime() const { return nextFxTime; }
  int GetNextReplayTime() const { return nextReplayTime; }
  int GetStepCount() const { return steps; }
  int GetAITickCount() const { return aiTicks; }
  int GetCollisionReportCount() const { return collisionReports; }

  // Test hook: every stage of the car loop and the timed work is appended by name. Null
  // switches it off.
  void SetTrace(std::vector<std::string>* log) { trace = log; }

 private:
  void PaintCarPoints() const;
  // Writes the live environment map's face, as it stands in the bound target, for the dump.
  void DumpEnvFace(int face);
  void ReadSettings();
  void Trace(const char* what) const;
  void Trace(const char* what, int i) const;
  void Print(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));
  void Focus(RCar* car);
  static bool ValidCar(int b) { return b >= 0 && b < kMaxCars; }
  int SplitTimeLineOf(int b) const;
  // The car that many places on from the focus car (the first when none), wrapping; null
  // (with a note) when there is none.
  RCar* CarFromFocus(int by) const;

  void CreateCameras();
  void PaintSimpleMirror() const;
  // No camera keeps following a car that leaves the scene.
  void ForgetCameraCar(const RCar* car);
  void ApplySceneState(RCar* car) const;

  PNewtonWorld* world;
  RTime* time;
  RSceneHost* host;
  RSceneHost* ownHost;

  RCar* cars[kMaxCars] = {};
  int carCount = 0;
  RCar* paceCar = nullptr;
  RCar* focusCar = nullptr;
  RCar* ghostCar = nullptr;
  std::unique_ptr<RGhost> ghostPlayback, ghostRecord;
  unsigned flags = 0;
  int cameraMode = 4;
  int cameraIndex = 0;
  int camModeArg = 4;
  int savedIndex[5] = {};
  DCameraManager* cameraManager = nullptr;
  WorldScene* worldScene = nullptr;
  std::unique_ptr<REditorUtilities> editorUtilities;
  DTexture* mirrorTexture = nullptr;
  DFBOTexture* mirrorFBO = nullptr;
  int mirrorCounter = 0;
  DFBOCubeMap* liveEnvMap = nullptr;
  int envFace = 0;
  int envFacesRendered = 0;
  int dumpRequest = 0;
  int dumpedFaces = 0;  // bit per face written for the dump request
  int mirrorRenders = 0;
  float renderAspect = 1;
  RTrack* track = nullptr;
  std::unique_ptr<REnvironment> environment;
  RSMD heliSpring{1, 0, 0};
  float heliHeight = 0, heliFov = 0;
  std::unique_ptr<DRail> heliRail, goodShotRail;
  std::unique_ptr<DCamera_Heli> heliCamera;
  std::unique_ptr<DDirector> heliDirector;
  std::unique_ptr<DDirectorGoodShot> goodShotDirector;
  std::unique_ptr<RDirectorHost> directorHost;
  std::unique_ptr<RDirectorCamera> directorCameras[kDirectorCameras];

  // Timing tables, fixed so that a crossing never allocates.
  int nextTimeline[kMaxCars] = {};
  int lapTime[kMaxCars][kMaxLaps] = {};
  int lapStart[kMaxCars][kMaxLaps] = {};
  int bestLap[kMaxCars] = {};
  int bestLapIndex[kMaxCars] = {};
  int split[kMaxCars][kMaxLaps][kMaxTimeLines] = {};
  float splitSpeed[kMaxCars][kMaxLaps][kMaxTimeLines] = {};
  int lapIndex[kMaxCars] = {};
  float lapStartFuel[kMaxCars] = {};

  int nextFxTime = 0, fxInterval = 100;
  int nextReplayTime = 0, replayInterval = 100;
  bool reportCarTrackCollision = false;
  float rolloff = 0.0f;  // the listener's roll-off factor
  int collisionReports = 0;
  int steps = 0;
  int aiTicks = 0;
  std::vector<std::string>* trace = nullptr;  // test hook; not owned
};
