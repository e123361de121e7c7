// RCar: one car of the running race. It owns every part of the vehicle (body, engine, gearbox,
// differentials, drive line, wheels, suspensions, steering wheel, the optional physics plug-in),
// reads the car folder and its settings chain, and is stepped once per 1 ms simulation step.
// Created with a folder name under data/cars and a flags word; Load must follow, and a car
// whose load failed is deleted by its creator.
#pragma once

#include <memory>

#include "naxo/core/qinfo.h"
#include "naxo/core/qobject.h"
#include "naxo/core/qstring.h"
#include "physics/rblinker.h"
#include "physics/rfilter.h"
#include "physics/rfuelmodel.h"
#include "physics/rpid.h"
#include "sim/vehicle/rcarcontrols.h"
#include "sim/vehicle/rcardebugsettings.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rcarnetstate.h"
#include "sim/vehicle/rcarphysicsinput.h"
#include "sim/vehicle/rcarphysicsoutput.h"
#include "sim/vehicle/rcartimer.h"
#include "sim/vehicle/rpacejkalanes.h"
#include "zq/math/dmatrix3.h"
#include "zq/math/dquat.h"
#include "zq/math/dvector3.h"

class DDirector;
class DRail;
class RAmbexInterface;
class RBody;
class RCamera;
class RCarPartFactory;
class RDifferential;
class RDriveLine;
class REngine;
class RGearBox;
class RGround;
class RPartialPhysics;
class RPhysicsPlugin;
class RSteeringWheel;
class RSuspension;
class RWheel;
class RWing;
class RWipers;
struct RStatsResult;

class RDriverProfile;

class RCar : public QObject {
 public:
  static constexpr int kMaxWheels = 8;
  static constexpr int kMaxWings = 10;
  static constexpr int kMaxDifferentials = 3;
  static constexpr int kMaxCameras = 10;
  static constexpr const char* kMinVersion = "050b6";

  enum Flags : unsigned {
    AI_DRIVEN = 0x1,
    NETWORK_CAR = 0x2,
    ABS_ON = 0x4,
    ASL_ON = 0x8,
    PACE_CAR = 0x10,
    PACE_CAR_ACTIVE = 0x20,
    HOVER = 0x80,
    WHEEL_VISIBILITY = 0x100,
    PIT_REQUESTED = 0x200,
    IN_PIT = 0x400,
    HIDDEN = 0x800,
    FINISHED = 0x1000,
    BLIP_THROTTLE = 0x2000,
    CUT_THROTTLE = 0x4000,
    AUTO_CLUTCH = 0x8000,
    FROZEN = 0x10000,
    GHOST = 0x20000,
    PROJ_SHADOW_VISIBLE = 0x40000
  };

  // `host` (not owned) is the race around the car; null gives a lone car with default
  // settings. `factory` (not owned, must outlive the car) builds the parts; null builds the
  // real ones.
  RCar(const char* folderName, unsigned flags, RCarHost* host = nullptr,
       const RCarPartFactory* factory = nullptr);
  ~RCar() override;
  RCar(const RCar&) = delete;
  RCar& operator=(const RCar&) = delete;

  const char* GetClassName() const override { return "RCar"; }

  void Setup(unsigned flags);
  bool Load();
  void Reload(const char* folderName);
  void Destroy();

  // A car folder name taken from outside (network, replay, ini) must be one path component.
  static bool IsSafeFolderName(const char* name);
  // A car id: A-Z, a-z, 0-9 and '_', 1 to 32 characters.
  static bool IsValidID(const char* id);

  void AddDifferential(std::unique_ptr<RDifferential> diff);
  std::unique_ptr<RDifferential> CreateDifferential();
  void CalcStaticProperties();
  void SetCG(const DVector3& v);
  void UpdateDriveLineInertias();

  // The step.
  void SetControls(const RCarControls& controls);
  void Step();
  void PreStep();
  void PostStep();
  void ApplySteering();
  void CalcDerivedState();
  float CalcUndersteer() const;
  float GetRearFrontSpeedRatio(float fallback) const;
  void LoadPhysicsPlugin(const char* name);
  // Takes over a plug-in (tests hand a double); null returns the car to the built-in physics.
  void SetPhysicsPlugin(std::unique_ptr<RPhysicsPlugin> plugin);
  void ApplyPhysicsOutput(const RCarPhysicsOutput& out);
  // A direction in the frame of the last placement (warp) turned into world coordinates.
  DVector3 WarpDirToWorld(const DVector3& d) const;
  // The placement last set by Warp.
  const DVector3& GetWarpPosition() const { return warpPosition; }
  const DQuat& GetWarpOrientation() const { return warpOrientation; }
  RAmbexInterface* GetPhysicsInterface() const { return physicsInterface.get(); }
  // True the first time only; the wheels report an unknown friction-circle method once.
  bool WarnFrictionCircleOnce();

  // Accessors.
  float GetMass() const;
  float GetMassWithoutWheels() const;
  float GetBrakes() const { return carControls.brakes; }
  // The brake input that the brake lights read, set by a replay or ghost that places the car.
  void SetBrakeInput(float b) { carControls.brakes = b; }
  float GetDrivelineSpeed() const;
  float GetSteeringTorque() const;
  void SetPosition(const DVector3& p);
  void SetVelocity(const DVector3& v);
  void SetAngularVelocity(const DVector3& v);
  void SetRotation(const DQuat& q);
  void SetOrientation(const DMatrix3& m);
  DVector3 BodyToWorld(const DVector3& p) const;
  DVector3 BodyDirToWorld(const DVector3& d) const;
  DVector3 WorldDirToBody(const DVector3& d) const;
  void SetNetworkCar(bool on) { SetFlag(NETWORK_CAR, on); }
  void SetHover(bool on) { SetFlag(HOVER, on); }
  void SetWheelVisibility(bool on) { SetFlag(WHEEL_VISIBILITY, on); }
  void SetLights(bool on) { headlights = on ? 1 : 0; }
  bool GetLights() const { return headlights != 0; }
  void ResetWheels();
  void Refuel() { fuel->Refill(); }
  const RFuelModel& GetFuel() const { return *fuel; }
  const RBlinker& GetFlashLights() const { return flashLights; }
  const RFilter& GetFFFilter() const { return ffFilter; }
  RFilter& GetFFFilter() { return ffFilter; }
  const RPID& GetHoverController(int i) const { return pid[i & 7]; }
  RPID* GetHoverPID(int i) { return &pid[i & 7]; }
  float GetFFValue() const { return ffValue; }
  void Scale(float factor);

  unsigned GetFlags() const { return carFlags; }
  // Race flags (0x2: the program has taken over the car).
  int GetRaceFlags() const { return raceFlags; }
  void AddRaceFlag(int f) { raceFlags |= f; }
  void SetFlag(unsigned f, bool on) { carFlags = on ? (carFlags | f) : (carFlags & ~f); }
  RCarHost* GetHost() const { return host; }
  // The pose received from the network for a network car; a local car's next send time.
  RCarNetState& GetNetState() { return netState; }
  const RCarDebugSettings& GetDebugSettings() const { return debugSettings; }
  RCarDebugSettings& GetDebugSettings() { return debugSettings; }
  float GetGravity() const { return host->GetGravity(); }
  // What every wheel reads alike within one step, read once as the step starts: the body's up
  // axis then (the wheels cast their rays along it), the host's ground, gravity, weather grip
  // and air temperature. Outside Step (a wheel stepped on its own) each call reads them anew.
  DVector3 GetStepUp() const { return inStep ? stepFrame.up : ReadUp(); }
  const RGround* GetStepGround() const { return inStep ? stepFrame.ground : host->GetGround(); }
  float GetStepGravity() const { return inStep ? stepFrame.gravity : host->GetGravity(); }
  float GetStepWeatherGrip() const {
    return inStep ? stepFrame.weatherGrip : host->GetWeatherGrip();
  }
  float GetStepAmbientTemperature() const {
    return inStep ? stepFrame.ambientTemperature : host->GetAmbientTemperature();
  }
  int GetIndex() const { return index; }
  void SetIndex(int i) { index = i; }
  int GetWheelCount() const { return wheelCount; }
  // Whether the car's first four tyres all use the Magic Formula 5.2 set, so that its step
  // evaluates them together (RPacejkaLanes).
  bool EvaluatesTyresTogether() const { return tyreLanes.IsBuilt(); }
  // Within PreStep's pass over the wheels, a wheel among the first four asks this before its
  // tyre model runs: when the car evaluates its tyres together it takes the evaluation over
  // (true), runs the four after the pass, then calls each wheel's FinishTyreForces. The results
  // are the bits of the tyre's own Calculate().
  bool DefersTyreModel(int wheelIndex) {
    if (!deferringTyres || wheelIndex < 0 || wheelIndex >= RPacejkaLanes::kLanes) return false;
    deferredTyres |= 1u << wheelIndex;
    return true;
  }
  // The simulator version the car's files were made for (car.ini's "car.version").
  const qstring& GetVersion() const { return version; }
  RWheel* GetWheel(int i) const { return wheel[i].get(); }
  RSuspension* GetSuspension(int i) const { return suspension[i].get(); }
  int GetWingCount() const { return wingCount; }
  RWing* GetWing(int i) const { return i >= 0 && i < wingCount ? wing[i].get() : nullptr; }
  RWipers* GetWipers() const { return wipers.get(); }
  // Brakes above 0.1, or the ABS working.
  bool IsBraking() const;
  // Which lamps are lit this frame.
  struct LightState {
    bool headlights = false, flashLights = false, brakeLights = false, reverseLights = false;
    bool projectedLight = false;
  };
  LightState GetLightState() const;
  bool GetHeadlights() const { return headlights != 0; }
  // The simple shadow under the wheels: the plane through the ground points of wheels 0, 2
  // and 1 and the quad's four corners (all zero when the car stands on fewer than three
  // wheels); false without a plane.
  struct SimpleShadow {
    DVector3 corner[4];
    DVector3 planePoint, planeNormal;
    bool hasPlane = false;
  };
  SimpleShadow ComputeSimpleShadow() const;
  int GetDifferentialCount() const { return differentialCount; }
  RDifferential* GetDifferential(int i) const { return differential[i].get(); }
  RBody* GetBody() const { return body.get(); }
  REngine* GetEngine() const { return engine.get(); }
  RGearBox* GetGearBox() const { return gearbox.get(); }
  RDriveLine* GetDriveLine() const { return driveLine.get(); }
  RSteeringWheel* GetSteeringWheel() const { return steer.get(); }
  RPhysicsPlugin* GetPhysicsPlugin() const { return physicsPlugin.get(); }
  // The car's ten cameras (camera0 .. camera9 of car.ini) on their rail, and the director that
  // holds the current one; null outside 0..9.
  RCamera* GetCamera(int i) const;
  DRail* GetCameraRail() const { return cameraRail.get(); }
  DDirector* GetDirector() const { return director.get(); }
  RCamera* GetCurrentCamera() const;
  const QInfo* GetInfo() const { return info.get(); }
  const char* GetCarDir() const { return carDir.cstr(); }
  // The partial physics plug-in (engine and/or aerodynamics), null without one.
  RPartialPhysics* GetPartialPhysics() const { return partialPhysics.get(); }
  const char* GetCarName() const { return carName.cstr(); }
  const char* GetCarId() const { return carId.cstr(); }
  const char* GetFolderName() const { return folderName.cstr(); }
  void SetSetupName(const char* n) { setupName = n; }
  const DVector3& GetCG() const { return cg; }
  float GetWheelBase() const { return wheelBase; }
  float GetTrackWidth() const { return trackWidth; }
  float GetStaticLoadFront() const { return staticLoadFront; }
  float GetStaticLoadRear() const { return staticLoadRear; }
  float GetMaxLatGrip() const { return maxLatGrip; }
  float GetMaxLongGrip() const { return maxLongGrip; }
  float GetEffectiveGrip() const { return effectiveGrip; }
  float GetAbsBrakingFactor() const { return absBrakingFactor; }
  float GetSpeed() const { return speed; }
  int GetSkin() const { return skin; }
  int GetLoadSerial() const { return loadSerial; }
  const RCarControls& GetControls() const { return carControls; }
  bool IsAbsActive() const { return absActive != 0; }
  float GetBlipThrottle() const { return blipThrottle; }
  float GetUndersteerCorrect() const { return understeerCorrect; }
  float GetOversteerCorrect() const { return oversteerCorrect; }
  float GetAIMaxVelocity() const { return aiMaxVelocity; }
  float GetAIGripFactor() const { return aiGripFactor; }
  float GetFFFactor() const { return ffFactor; }
  float GetAccFactor() const { return accFactor; }
  const DVector3& GetAcceleration() const { return acceleration; }
  const DVector3& GetRotAcceleration() const { return rotAcceleration; }
  // A reference, so that a live graph can follow it.
  const float& GetAligningMoment() const { return aligningMoment; }
  const DVector3& GetPrevAcceleration() const { return prevAcceleration; }
  float GetLoadFront() const { return loadFront; }
  float GetLoadRear() const { return loadRear; }
  float GetLoadLeft() const { return loadLeft; }
  float GetLoadRight() const { return loadRight; }
  float GetRideHeight() const { return rideHeight; }
  float GetOdometer() const { return odometer; }
  const RCarPhysicsOutput& GetPhysicsOutput() const { return physicsOutput; }
  RCarPhysicsOutput& GetPhysicsOutput() { return physicsOutput; }

  // The car in the race: placing it, its race state, flags, pit stop, penalty and level.
  enum RaceFlags { RACE_DISQUALIFIED = 1, RACE_CAR_PROBLEM = 2, RACE_WRONG_DIRECTION = 4 };
  enum PlaceKind { PLACE_GRID = 0, PLACE_PIT = 1 };
  // Where the car last stood safely on the road, for putting it back on the track.
  struct SafePosition {
    DVector3 position, offset;
    float nodeStart = 0, nodeLength = 1.0f;
  };
  // Stands the car with its front at `from`, facing away from `to`, and resets every part.
  void Warp(const DVector3& from, const DVector3& to);
  void WarpToSlot(int kind, int slot);
  void ResetState();
  void AddRaceFlags(int bits);
  void ClearRaceFlags(int bits) { raceFlags &= ~bits; }
  void GetRaceFlagsText(qstring* out) const;
  void RequestPitStop();
  void UpdatePitStop();
  void Hide();
  void Show();
  // Debug drawing (OpenGL, world coordinates): the body's collision box, translucent green with
  // its edges and corners.
  void PaintCollisionBox() const;
  void AddPenalty(int n);
  int GetPenalty() const { return penalty; }
  // Fills the race result for the statistics server; false when this car does not report.
  bool MakeRaceResult(RStatsResult* out);
  void OutRaceResult();
  void EnableAI();
  void DisableAI();
  void ApplyRaceLevel();
  void SetGripFactor(float g);
  float GetGripFactor() const { return gripFactor; }
  void MakePaceCar();
  float GetAIPerformance() const { return aiPerformance; }
  void SetAIPerformance(float p) { aiPerformance = p; }
  int GetRaceLevel() const { return raceLevel; }
  // Once per frame (local cars): wrong direction every 16 ms step, the safe position.
  void UpdateRaceState(bool every16ms);
  float GetRoll() const;
  float GetPitch() const;
  float GetTrackBanking() const;
  float GetTrackSlope() const;
  float GetRacingLineDelta() const;
  float GetLapDistance() const { return lapDistance; }
  float GetRaceDistance() const { return raceDistance; }
  float GetTrackLength() const { return trackLength; }
  int GetTrackNode() const { return trackNode; }
  const SafePosition& GetSafePosition() const { return safePosition; }
  const RCarTimer& GetNoWheelTimer() const { return noWheelTimer; }
  const RCarTimer& GetOffRoadTimer() const { return offRoadTimer; }
  const RCarTimer& GetNoVelocityTimer() const { return noVelocityTimer; }
  RCarTimer& GetNoWheelTimer() { return noWheelTimer; }
  RCarTimer& GetOffRoadTimer() { return offRoadTimer; }
  RCarTimer& GetNoVelocityTimer() { return noVelocityTimer; }
  RCar* carAhead = nullptr;
  RCar* carBehind = nullptr;
  // The driver of the car: name and customer id.
  void SetDriver(const char* driver, const char* cid) {
    driverName = driver ? driver : "";
    customerId = cid ? cid : "";
  }
  const char* GetDriverName() const { return driverName.cstr(); }
  const char* GetCustomerId() const { return customerId.cstr(); }
  // The driver profile the race attached (not owned); kept across reloads.
  void SetDriverProfile(RDriverProfile* p) { driverProfile = p; }
  RDriverProfile* GetDriverProfile() const { return driverProfile; }

  // Identity and network.
  int clientId = -1;
  int networkId = -1;

 private:
  void ClearState();
  // The race parts of the step: the road state and stopwatches before it, the timing lines
  // after it, the lap and race distance of the derived state.
  void UpdateRoadState();
  void UpdateTiming();
  void CalcRaceDistance();
  DVector3 GetTimingPoint() const;
  // The body's up axis in world coordinates.
  DVector3 ReadUp() const;

  struct StepFrame {
    DVector3 up;
    const RGround* ground = nullptr;
    float gravity = 0, weatherGrip = 1, ambientTemperature = 20;
  };
  StepFrame stepFrame;
  bool inStep = false;  // stepFrame holds this step's values
  // The four tyres' coefficients in lanes, built at load when all four use the 5.2 set; the
  // wheels whose tyre evaluation PreStep holds back (bit i for wheel i).
  RPacejkaLanes tyreLanes;
  bool deferringTyres = false;
  unsigned deferredTyres = 0;
  void EvaluateDeferredTyres();

  RCarHost* host;
  std::unique_ptr<RCarHost> ownHost;
  const RCarPartFactory* factory;
  std::unique_ptr<RCarPartFactory> ownFactory;
  RCarDebugSettings debugSettings;
  bool frictionCircleWarned = false;
  bool badFolderName = false;

  int index = 0;
  qstring carId;
  qstring version;
  int penalty = 0;
  int raceFlags = 0;
  std::unique_ptr<RWheel> wheel[kMaxWheels];
  int wheelCount = 0;
  std::unique_ptr<RSuspension> suspension[kMaxWheels];
  int wingCount = 0;
  std::unique_ptr<RWing> wing[kMaxWings];
  std::unique_ptr<RWipers> wipers;
  float shadowWidth = 0, shadowLength = 0, shadowOffsetZ = 0;
  std::unique_ptr<RSteeringWheel> steer;
  std::unique_ptr<REngine> engine;
  std::unique_ptr<RGearBox> gearbox;
  std::unique_ptr<RDifferential> differential[kMaxDifferentials];
  int differentialCount = 0;
  std::unique_ptr<RBody> body;
  std::unique_ptr<RDriveLine> driveLine;
  std::unique_ptr<RPhysicsPlugin> physicsPlugin;
  std::unique_ptr<RAmbexInterface> physicsInterface;
  std::unique_ptr<RCamera> cameras[kMaxCameras];
  std::unique_ptr<DRail> cameraRail;
  std::unique_ptr<DDirector> director;
  RCarPhysicsInput physicsInput{};
  RCarPhysicsOutput physicsOutput{};
  DVector3 acceleration, rotAcceleration;
  float loadFront = 0, loadRear = 0, rideHeight = 0, slipFront = 0, slipRear = 0;
  float loadLeft = 0, loadRight = 0;
  float speed = 0, ffValue = 0;
  // The aligning moments of the wheels on the ground, summed after each step (N m).
  float aligningMoment = 0;
  DVector3 prevAcceleration;
  float prevSpeed = 0, prevFFValue = 0;
  unsigned carFlags = 0;
  float understeerCorrect = 99999, oversteerCorrect = 99999, aiMaxVelocity = 50, aiGripFactor = 1;
  float gripFactor = 1, effectiveGrip = 1;
  float ffFactor = 1, accFactor = 1;
  float distFront = 0, distRear = 0, wheelBase = 0, trackWidth = 0;
  float staticLoadFront = 0, staticLoadRear = 0;
  DVector3 cg;
  float maxLatGrip = 0, maxLongGrip = 0;
  float absMaxRatio = 1.1f, absMinRatio = 1.0f;
  unsigned char absActive = 0;
  float absMinVelocity = 0, absBrakingFactor = 0.5f;
  unsigned char aslActive = 0;
  RCarControls carControls;
  RFilter ffFilter;
  std::unique_ptr<RFuelModel> fuel;
  RBlinker flashLights;
  RPID pid[kMaxWheels];
  DVector3 warpPosition;
  DQuat warpOrientation;
  DMatrix3 warpMatrix3;
  int skin = 1;
  int loadSerial = 0;
  float extent[3] = {0, 0, 0};
  float odometer = 0, lastX = 0, lastY = 0, lastZ = 0;
  std::unique_ptr<QInfo> info;
  QInfo* infoSecondary = nullptr;  // owned by info as its fallback
  qstring carDir;
  std::unique_ptr<RPartialPhysics> partialPhysics;
  qstring carName;
  qstring folderName;
  qstring setupName;
  RCarNetState netState;
  int raceLevel = 0;
  qstring driverName, customerId;
  RDriverProfile* driverProfile = nullptr;
  float aiPerformance = 1.0f;
  float lapDistance = 0, raceDistance = 0, prevRaceDistance = 0, trackLength = 0;
  bool raceDistanceKnown = false;  // raceDistance holds the last step's value
  int trackNode = 0;
  SafePosition safePosition;
  RCarTimer noWheelTimer, offRoadTimer, noVelocityTimer;
  DVector3 prevTimingPoint, timingPoint;
  unsigned char headlights = 0;
  float blipThrottle = 0;
};
