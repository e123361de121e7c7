// RManager: the one central object of a running race. It holds the main ini and
// two further settings files, reads the race settings into fields and flag
// words, builds and owns the runtime objects of the race in a fixed order, and
// advances simulation time in fixed 1 ms steps. Every subsystem reaches it
// through GetInstance(); whoever deletes it clears the instance.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qrect.h"
#include "naxo/core/qstring.h"
#include "sim/vehicle/rstatsresult.h"

class DCamera;
class DFBOCubeMap;
class DFBOTexture;
class DTexture;
class DTexFont;
class DFrameLock;
class DWorld;
class PNewtonWorld;
class QComm;
class QFont;
class QInfo;
class QLanguage;
class QPMD;
class QThread;
class RAudio;
class RBestLaps;
class RCar;
class RCarDriver;
class RCarHost;
class RSun;
class RTrack;
class RTrackGround;
class RTrackVRML;
struct RStatsResult;
class RAudioProducer;
class RAudioset;
class RAutoJoin;
class RConsole;
class RControlHost;
class RControllerEngine;
class RDriverProfile;
class RDspCounter;
class RGraph;
class RLevels;
class RLog;
class RLogStats;
class RMotionLink;
class RMultiview;
class RMusicManager;
class RNetwork;
class RPluginGroup;
class RProfile;
class RQuickLog;
class RRace;
class RReplay;
class RReplayHost;
class RScene;
class RScriptManager;
class RSimThread;
class RStatsClient;
class RTelemetryRT;
class RTime;
class RTireAnalysis;
class RParticleManager;
class RPhysMatMgr;
class RSceneHost;
class WorldCallbackNode;
class WorldForegroundNode;
class WorldRainNode;
class WorldScene;
class WorldSkidmarkNode;

class RManager {
 public:
  static constexpr int kMaxDriverProfiles = 50;
  static constexpr int kSurfaceSounds = 10;
  static constexpr int kImpactSounds = 4;
  static constexpr int kGraphs = 4;

  // Manager flags.
  enum : unsigned {
    NO_CONTROLLERS = 0x1,
    NO_AUDIO = 0x2,
    THREAD_ENGAGE = 0x4,
    NO_ENVMAP = 0x8,
    SHOW_NAMES = 0x10,
    AUTO_LIGHTS = 0x20,
    AUTO_CLUTCH = 0x40,
    AUTO_SHIFT = 0x80,
    PROJECT_SHADOWS = 0x100,
    LIVE_ENVMAP = 0x200,
    INCAR_SOUND_CAMERA = 0x400,
    GHOST = 0x800,
    TEXTURE_MIRROR = 0x1000,
    NO_KEYBOARD = 0x2000,
    CONSTRUCTED = 0x4000,
    MINIMAP = 0x8000,
    DIRECTOR_TRACK_CAMS = 0x10000,
    TRACTION_CONTROL = 0x20000,
    ABS = 0x40000,
    SPEED_LIMITER = 0x80000,
    AUDIENCE = 0x100000,
    SIMPLE_MIRROR = 0x200000
  };
  // The debug flags that the frame reads.
  enum : unsigned {
    DBG_NO_CONTROLS_UPDATE = 0x10,
    DBG_DRAW_EVERY_STEP = 0x400,
    DBG_SHOW_SPLINES = 0x800,            // the track's spline triangles
    DBG_SHOW_CAR_BBOX = 0x2000,          // the first local car's collision box
    DBG_SHOW_CAR_POINTS = 0x80000,       // the cars' wheel, body and wing points
    DBG_WIREFRAME_PHYSICS = 0x80000000u  // the physics geometry drawn as wireframe
  };
  // Second debug word: controls.ignore_safety.
  enum : unsigned { DBG2_IGNORE_SAFETY = 0x2, DBG2_SHOW_AERO = 0x80 /* the cars' draft cones */ };
  // The car's race flag that says the program has taken over its controls.
  enum { RACE_TAKEN_OVER = 0x2 };
  // Step flags: the simulation time is a multiple of 16, 128, 1024 ms.
  enum { STEP_16 = 0x1, STEP_128 = 0x2, STEP_1024 = 0x4 };
  // Load states of the loading screen.
  enum { LOAD_LOADED = 0x10000000, LOAD_ALT_CAMERA = 0x11000000, LOAD_UNLOADING = 0x11000001 };

  explicit RManager(int editorMode);
  ~RManager();
  RManager(const RManager&) = delete;
  RManager& operator=(const RManager&) = delete;

  static RManager* GetInstance() { return instance; }
  // True when this object became the instance (a second manager does not).
  bool IsInstance() const { return instance == this; }

  bool Create();

  bool OpenInis();
  void CloseInis();
  void ReloadSettings();
  void ReloadRaceSettings();
  void ReadAssistFlags();
  void SetNoControllers(bool on);
  void SetNoAudio(bool on);
  void ResetFPS() { minFPS = maxFPS = 0.0f; }
  bool IsFlagSet(unsigned mask) const { return (flags & mask) != 0; }
  // The hot keys switch the 2D dials (0x4000) and the F6 view (0x8000).
  void ToggleFlag(unsigned mask) { flags ^= mask; }
  // The driver names over the cars; turned on, the cars already in the race get their tags.
  void SetShowNames(bool on);
  // Set, the program's outer loop ends the race.
  int GetExitRace() const { return exitRace; }
  void SetExitRace(int on) { exitRace = on; }

  // The race frame.
  void Update();
  int Simulate();
  void StepControls();
  void UpdateControls();
  void SampleGraphs(bool perStep);
  // Ends every graph that reads a value of `owner` (an object about to go away).
  void DetachGraphs(const void* owner);
  // End of a painted frame: the renderer's swap, the frame-rate extremes, slow motion.
  void SwapBuffers();
  // The frame-rate extremes for a frame shown at fps.
  void RecordFrameRate(float fps);
  void TraceStability();
  // True on the slave machine of a multiview set-up.
  bool IsMultiviewSlave() const;

  // Race services.
  // Loads data/tracks/<name> (again only when another track is loaded); false with an error.
  using LoadProgressFn = bool (*)(int remaining, int total, const char* file);
  bool LoadTrack(const char* name, LoadProgressFn progress = nullptr);
  // Drops the loaded track (the editor loads its track again from disk).
  void UnloadTrack();
  // What the sun's time of day changes outside the track: sky, fog, night, car lights.
  void ApplyTimeOfDay(const RSun& sun);
  // The marks kept in the track's folder (saved there when the manager goes).
  void LoadSkidMarks(const char* track);
  // The track's compiled scripts into the script host: paint scripts into group 1, physics
  // scripts into group 2.
  void LoadTrackScripts();
  RTrackVRML* GetTrack() const { return track.get(); }
  RTrackGround* GetTrackGround() const { return trackGround.get(); }
  RBestLaps* GetTrackBestLaps() const { return trackBestLaps.get(); }
  RCarHost* GetCarHost() const { return carHost.get(); }
  RRace* GetRace() const { return race.get(); }
  void Pause(bool on);
  bool IsPaused() const;
  void BreakGame();
  void ResetRace();
  void ResetRaceEvent();
  // The state file (null: "tovik.sav"): the clock's part, then the scene's.
  bool SaveState(const char* fileName = nullptr);
  bool LoadState(const char* fileName = nullptr);
  static bool IsValidID(const char* id);
  void NextMirrorMode();
  void CheckStrictExit();
  // Puts the car (null: the focus car) on the middle of the road at `distance` m; a negative
  // distance takes the car's safe position (its own node with useOwn, else 20 m on).
  void PlaceCarOnTrack(RCar* car, float distance, bool useOwn);
  // Where a car with this safe road node is put back: the node's start with useOwn, else
  // max(20, node length + 1) m on, wrapped at the track's length.
  static float RestartDistance(float nodeStart, float nodeLength, float trackLength, bool useOwn);
  bool EngageControllers();
  // Waits up to 10 s of real time for the controllers; false (with an error) after that.
  bool WaitForEngage();
  void SendControllerOutputs();
  // The controls file becomes `name` (".ini" added when missing) and a new engine is made.
  bool SetControlsFile(const char* name);
  void UpdateMusic();
  // The texts of data/locale/texts_<lang>.txt; a file that does not open keeps the old ones.
  void LoadLanguage(const char* lang);
  QLanguage* GetLanguageUC() const { return languageUC.get(); }
  bool AreControllersEngaged() const { return controllersEngaged.load() != 0; }
  // Loads a car into the race as the server does for a car request: a free grid slot, the
  // scene, the grid, the place for the session. Null when it cannot.
  // With a network session the request goes to the race server instead and the car arrives
  // later (null here).
  RCar* RequestCar(const char* folder, int requestFlags, int wantedSlot, const char* driver,
                   const char* cid, int objectId, const char* setup);
  // Builds a car on an assigned grid slot: loaded, given its role (a network car when
  // `networkCar`, else the client's player car or, when `owner` already has one, an AI car),
  // added to the scene and the grid and put in its start place. Null (the slot freed) when the
  // car does not load.
  RCar* EnterCar(const char* folder, int owner, int objectId, int slot, const char* driver,
                 const char* cid, const char* setup, bool networkCar);
  // The first object id of this host's batch (0 when it has none yet).
  int GetObjectIdBatch() const;
  // True when this host decides the race: the network server, or a race without network.
  bool IsRaceServer() const;
  // Runs one race command ("trigger lights", "race end", "racestats <n>", "echo <text>",
  // "penalty <n>", "pause", "reset race"); anything else is refused with a warning.
  bool RunRaceCommand(const char* line);
  // "pacenotes edit", "pacenotes exit" and "pacenotes save" for the loaded track's notes.
  bool RunPaceNotesCommand(const char* line);
  // The info line's text (shown over the race).
  void SetInfoText(const char* text);
  const qstring& GetInfoText() const { return infoText; }
  bool IsForcedExit() const { return (exitFlags & 1) != 0; }
  // The results handed in at the end of the race, and short_term.ini's roster.
  const std::vector<RStatsResult>& GetRaceResults() const { return raceResults; }
  void AddRaceResult(const RStatsResult& result);
  void WriteLastRace() const;
  // The track's start-light models by the lights' mask (0 none, 1..3 the first n).
  void ShowStartLightModels(int n);
  // Paints the race display under the simulation lock.
  void PaintRace();
  // What drives the AI cars each step (not owned; null: nothing does).
  void SetCarDriver(RCarDriver* d) { carDriver = d; }
  RCarDriver* GetCarDriver() const { return carDriver; }
  float GetPaceCarTurnOffDistance() const { return paceCarTurnOffDistance; }

  // Test hook: every object the manager builds or deletes, and every stage of
  // the 1 ms step it runs, is appended to the log by name. Null switches it off.
  void SetBuildLog(std::vector<std::string>* log) { buildLog = log; }

  // Accessors.
  int GetEditorMode() const { return editorMode; }
  unsigned GetFlags() const { return flags; }
  unsigned GetDebugFlags() const { return debugFlags; }
  void SetDebugFlag(unsigned mask, bool on) { debugFlags = on ? (debugFlags | mask) : (debugFlags & ~mask); }
  unsigned GetDebugFlags2() const { return debugFlags2; }
  void SetDebugFlag2(unsigned mask, bool on) {
    debugFlags2 = on ? (debugFlags2 | mask) : (debugFlags2 & ~mask);
  }
  int GetStepFlags() const { return stepFlags; }
  QInfo* GetMainIni() const { return mainIni.get(); }
  QInfo* GetParticlesIni() const { return particlesIni.get(); }
  QInfo* GetServerIni() const { return serverIni.get(); }
  RTime* GetTime() const { return time.get(); }
  RScene* GetScene() const { return scene.get(); }
  RSceneHost* GetSceneHost() const { return sceneHost.get(); }
  RPhysMatMgr* GetMaterials() const { return materials.get(); }
  RConsole* GetConsole() const { return console.get(); }
  RControllerEngine* GetControllerEngine() const { return controllerEngine.get(); }
  QComm* GetMessageChannel() const { return messageChannel.get(); }
  RAudio* GetAudio() const { return audio.get(); }
  RMusicManager* GetMusic() const { return music.get(); }
  RProfile* GetProfile() const { return profile.get(); }
  RLog* GetDataLog() const { return dataLog.get(); }
  RLogStats* GetStatsLog() const { return statsLog.get(); }
  RQuickLog* GetQuickLog() const { return quickLogs.get(); }
  RTelemetryRT* GetTelemetryRT() const { return telemetryRT.get(); }
  RAutoJoin* GetAutoJoin() const { return autoJoin.get(); }
  RMotionLink* GetMotionLink() const { return motionLink.get(); }
  // The data-acquisition board: set from outside, never created or deleted by the manager.
  // Graphs of the board's channels end when another board (or none) is set.
  QPMD* GetBoard() const { return board; }
  void SetBoard(QPMD* b);
  // Remote slave control: tells every configured slave machine's spawner to change to its
  // folder and run its command, or to end the simulator and the dashboard program.
  void StartSlaves();
  void KillSlaves();
  RNetwork* GetNetwork() const { return network.get(); }
  RScriptManager* GetScripts() const { return scripts.get(); }
  RSimThread* GetSimThread() const { return simThread.get(); }
  RLevels* GetLevels() const { return levels.get(); }
  RGraph* GetGraph(int i) const { return (i >= 0 && i < kGraphs) ? graphs[i].get() : nullptr; }
  RTireAnalysis* GetTireAnalysis() const { return tireAnalysis.get(); }
  RDspCounter* GetDspCounter() const { return dspCounter.get(); }
  RReplay* GetReplay() const { return replay.get(); }
  RReplay* GetReplayLoaded() const { return replayLoaded.get(); }
  RReplay* GetReplayExtra() const { return replayExtra.get(); }
  // The track of the last loaded replay; the main ini keeps its own until the user saves.
  void SetReplayTrack(const char* name);
  const char* GetReplayTrack() const { return replayTrack.cstr(); }
  // Ghost laps: a lap of the shadowed car ended; the ghost car of a new local car; the
  // console's "ghost save NAME" and "ghost load NAME" (files in the track's ghosts folder).
  void CheckGhostLap(int lapTime);
  void MakeGhostCar(const RCar* shadowed);
  bool RunGhostCommand(const char* verb, const char* name);
  RDriverProfile* GetDriverProfile(int i) const {
    return (i >= 0 && i < kMaxDriverProfiles) ? driverProfiles[i].get() : nullptr;
  }
  RAudioset* GetSurfaceSound(int i) const {
    return (i >= 0 && i < kSurfaceSounds) ? surfaceSounds[i].get() : nullptr;
  }
  RAudioProducer* GetImpactSound(int i) const {
    return (i >= 0 && i < kImpactSounds) ? impactSounds[i].get() : nullptr;
  }
  DTexFont* GetTexFont() const { return texFont.get(); }
  DFBOCubeMap* GetLiveEnvMap() const { return liveEnvMap.get(); }
  DTexture* GetEnvMapTexture() const { return envMapTexture; }
  DFBOTexture* GetMirrorFBO() const { return mirrorFBO.get(); }
  // The texture that the mirror view draws into: the render target's, else the bitmap one.
  DTexture* GetMirrorTexture() const { return mirrorFBOTexture ? mirrorFBOTexture : mirrorTexture; }
  int GetRainTexture() const { return rainTexture; }
  DTexture* GetReplayButtons() const { return replayButtons; }
  QFont* GetFontLarge() const { return fontLarge.get(); }
  QFont* GetFontSmall() const { return fontSmall.get(); }
  QFont* GetFontDefault() const { return fontDefault.get(); }
  QLanguage* GetLanguage() const { return language.get(); }
  QLanguage* GetLanguageBase() const { return languageBase.get(); }
  RMultiview* GetMultiview() const { return multiview; }
  PNewtonWorld* GetPhysicsWorld() const { return physicsWorld.get(); }
  DFrameLock* GetFrameLock() const { return frameLock.get(); }
  DCamera* GetCamera() const { return camera.get(); }
  DWorld* GetWorld() const { return world.get(); }
  WorldScene* GetWorldScene() const { return worldScene.get(); }
  WorldRainNode* GetRainNode() const { return rainNode.get(); }
  WorldForegroundNode* GetForegroundNode() const { return foregroundNode.get(); }
  // The race's particle systems and skid marks, for the wheels, exhausts and
  // impacts. They spawn and add points from the simulation step, which holds
  // the simulation mutex; the frame steps and paints them under the same lock.
  RParticleManager* GetParticleManager() const { return particles.get(); }
  WorldSkidmarkNode* GetSkidNode() const { return skidNode.get(); }
  // Reopens the particle settings file and reloads every system from it.
  void ReloadParticles();
  int GetHeatVar() const { return heatVar; }

  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  float GetAspect() const { return aspect; }
  float GetPixelAspect() const { return pixelAspect; }
  float GetRenderAspect() const { return renderAspect; }
  int GetMonitors() const { return monitors; }
  float GetGamma() const { return gamma; }
  const QRect& GetMinimapRect() const { return minimapRect; }
  float GetLineAdjust() const { return lineAdjust; }
  float GetLineAdjustDistance() const { return lineAdjustDistance; }
  int GetMaxSimTimePerFrame() const { return maxSimTimePerFrame; }
  // The visibility distance: the far plane of the race camera.
  float GetVisibility() const { return fxVisibility; }
  void SetVisibility(float v);
  int GetEnvSidesPerFrame() const { return envSidesPerFrame; }
  // Bit 0: the live environment map is drawn once (envmap.live_track.render_once); bit 1: that
  // drawing has been done (the sun's light changing, or "envmap render", clears it).
  int GetEnvFlags() const { return envFlags; }
  void SetEnvFlags(int f) { envFlags = f; }
  // Assist limits: offroad, nowheel, novelocity, pit-stop auto-hide distance, reset distance.
  int GetAssistLimit(int i) const { return (i >= 0 && i < 5) ? assistLimits[i] : 0; }
  float GetMinFPS() const { return minFPS; }
  float GetMaxFPS() const { return maxFPS; }
  int GetSlomo() const { return slomo; }
  const qstring& GetMachineRole() const { return machineRole; }
  const qstring& GetDefaultFontName() const { return defaultFontName; }
  const qstring& GetLanguageName() const { return languageName; }
  int GetLoadState() const { return loadState; }
  void SetLoadState(int s) { loadState = s; }
  int GetNextTraceTime() const { return nextTraceTime; }
  float GetMaxForce() const { return maxForce; }
  float GetMaxCamber() const { return maxCamber; }
  float GetFFDampingThreshold2() const { return ffDampingThreshold2; }
  // The steering wheel's centre: squeeze of small inputs, its floor and the speed above which
  // it acts.
  float GetCenterSqueeze() const { return centerSqueeze; }
  float GetCenterMinFactor() const { return centerMinFactor; }
  float GetCenterVelocityThreshold() const { return centerVelocityThreshold; }
  float GetPaceCarDisappearDistance() const { return paceCarDisappearDistance; }
  const float* GetPovFollow() const { return povFollow; }
  int GetShowLiveEnvMap() const { return showLiveEnvMap; }
  int GetDamperCorrectMethod() const { return damperCorrectMethod; }

 private:
  // The loaded track's weather goes to the scene's environment; its sun's time of day to the
  // scene.
  void ApplyTrackWeather();
  friend class RSimThread;

  void Log(const char* what) const;
  void ReadSettings();
  void DeleteAll();
  void CreateMirror(const QInfo* ini, bool gl);
  template <class T>
  void Drop(std::unique_ptr<T>& p, const char* what);

  static RManager* instance;

  int editorMode = 0;
  std::unique_ptr<RScene> scene;
  // What the scene asks of the race; built before the scene and deleted after it.
  std::unique_ptr<RSceneHost> sceneHost;
  std::unique_ptr<RConsole> console;
  // What the engine asks of the race; lives as long as the manager, beyond the engine.
  std::unique_ptr<RControlHost> controlHost;
  std::unique_ptr<RControllerEngine> controllerEngine;
  // Written by the engage worker, read by the race.
  std::atomic<int> controllersEngaged{0};
  std::unique_ptr<QThread> engageThread;
  std::unique_ptr<int[]> controllerRecord;
  std::unique_ptr<RAudio> audio;
  std::unique_ptr<RTime> time;
  std::unique_ptr<RProfile> profile;
  std::unique_ptr<RLog> dataLog;
  std::unique_ptr<RLogStats> statsLog;
  std::unique_ptr<RTelemetryRT> telemetryRT;
  std::unique_ptr<RStatsClient> statsClient;
  std::unique_ptr<RReplayHost> replayHost;
  std::unique_ptr<RReplay> replay;
  std::unique_ptr<RReplay> replayLoaded;
  std::unique_ptr<RReplay> replayExtra;
  std::unique_ptr<RNetwork> network;
  std::unique_ptr<RScriptManager> scripts;
  std::unique_ptr<RPhysMatMgr> materials;
  RMultiview* multiview = nullptr;  // the program's; not owned
  std::unique_ptr<RAutoJoin> autoJoin;
  std::unique_ptr<RSimThread> simThread;
  int stepFlags = 0;
  float maxLinearVelocity = 999.0f, maxAngularVelocity = 999.0f;
  std::unique_ptr<PNewtonWorld> physicsWorld;
  std::unique_ptr<RMotionLink> motionLink;
  QPMD* board = nullptr;  // not owned
  qstring defaultFontName;
  std::unique_ptr<DTexFont> texFont;
  std::unique_ptr<QFont> fontLarge, fontSmall, fontDefault;
  // Textures are shared by reference count: the manager holds one reference to each.
  DTexture* envMapTexture = nullptr;
  DTexture* replayButtons = nullptr;
  std::unique_ptr<DFBOCubeMap> liveEnvMap;
  std::unique_ptr<DFBOTexture> mirrorFBO;
  DTexture* mirrorFBOTexture = nullptr;
  DTexture* mirrorTexture = nullptr;
  std::unique_ptr<WorldScene> worldScene;
  std::unique_ptr<DWorld> world;
  std::unique_ptr<DCamera> camera, frameCamera;
  int trackLoadFlags = 0;
  std::unique_ptr<WorldRainNode> rainNode;
  std::unique_ptr<WorldSkidmarkNode> skidNode;
  qstring skidTrack;  // the track whose marks the node holds, saved at the end
  std::unique_ptr<WorldForegroundNode> foregroundNode;
  std::unique_ptr<WorldCallbackNode> dialsNode;
  int rainTexture = 0;
  std::unique_ptr<RDspCounter> dspCounter;
  std::unique_ptr<DFrameLock> frameLock;
  std::unique_ptr<RParticleManager> particles;
  int heatVar = -1;
  float rolloffFactor = 0.0f;
  std::unique_ptr<RMusicManager> music;
  std::unique_ptr<RAudioset> surfaceSounds[kSurfaceSounds];
  std::unique_ptr<RAudioProducer> impactSounds[kImpactSounds];
  std::unique_ptr<RPluginGroup> motionPlugins;
  std::unique_ptr<QInfo> particlesIni, mainIni, serverIni;
  qstring machineRole;
  std::unique_ptr<RLevels> levels;
  int exitRace = 0;
  unsigned flags = 0;
  int width = 1, height = 1;
  float aspect = 1.0f;
  float pixelAspect = 1.0f;
  float renderAspect = 1.0f;
  int monitors = 1;
  float gamma = 1.0f;
  int hideCursor = 1;
  float lowSpeed = 0.0f, dampSRReversal = 0.0f;
  int maxSimTimePerFrame = 0;
  float maxForce = 0.0f, maxTorque = 0.0f, maxCamber = 0.0f, maxTirePenetration = 1.0f;
  int frictionCircleMethod = 0;
  float maxSlipLen = 999.0f, maxTanSA = 0.75f;
  int damperCorrectMethod = 2;
  float ffDampingThreshold2 = 0.0f;
  float roadNoiseFactor = 0.1f;
  std::unique_ptr<QLanguage> language, languageBase, languageUC;
  qstring languageName;
  int revLimiterTime = 50;
  float collisionCFM = 0.01f, collisionERP = 0.9f, collisionMu = 0.1f;
  float collisionRestitution = 0.1f, collisionRestitutionNetwork = 1.0f;
  float fxVisibility = 0.0f;
  float mirrorX = 0, mirrorY = 0, mirrorWid = 0, mirrorHgt = 0, mirrorFov = 60;
  int mirrorUpdateRate = 1;
  float mirrorVisibility = 100, mirrorExtinction = 1, mirrorLodFactor = 1;
  float mirrorOffset[3] = {0, 0, 0};
  float mirrorAngle = 0, mirrorTcXStart = 0, mirrorTcXEnd = 1;
  QRect minimapRect;
  float spareFloats[3] = {-3.0f, 1.0f, -2.0f};
  qstring gpuShaderPath, fullscreenShaderPath;
  int envSidesPerFrame = 3;
  int envFlags = 0;
  float povFollow[4] = {0, 0, 1, 0};
  float centerSqueeze = 1, centerMinFactor = 1, centerVelocityThreshold = 0, maxStartThrottle = 1;
  int timePerUpdate = 1000;
  float dampTorqueThreshold = 0, dampVelThreshold = 0;
  float lineAdjust = 2.0f, lineAdjustDistance = 20.0f;
  float paceCarMinDistance = 10, paceCarMinDistanceTime = 5, paceCarMaxDistance = 100;
  float paceCarTurnOffDistance = 0, paceCarDisappearDistance = -100;
  std::unique_ptr<RDriverProfile> driverProfiles[kMaxDriverProfiles];
  int loadState = 0;
  int exitFlags = 0;
  std::unique_ptr<RRace> race;
  int assistLimits[5] = {0, 0, 0, 100, 0};
  std::unique_ptr<RGraph> graphs[kGraphs];
  std::unique_ptr<RTireAnalysis> tireAnalysis;
  unsigned debugFlags = 0, debugFlags2 = 0;
  int slomo = 0;
  int showLiveEnvMap = -1;
  std::unique_ptr<RQuickLog> quickLogs;
  std::unique_ptr<QComm> messageChannel;
  int nextTraceTime = 0;
  float minFPS = 0.0f, maxFPS = 0.0f;

  std::unique_ptr<RTrackVRML> track;
  std::unique_ptr<RTrackGround> trackGround;
  std::unique_ptr<RBestLaps> trackBestLaps;
  std::unique_ptr<RCarHost> carHost;
  qstring infoText;
  qstring replayTrack;
  // data/tracks/<track>/ghosts/<name>.ghost for a valid id on a loaded track.
  bool GhostFileName(const char* name, char* out, int size) const;
  std::vector<RStatsResult> raceResults;
  RCarDriver* carDriver = nullptr;

  std::vector<std::string>* buildLog = nullptr;  // test hook; not owned
};
