// RRobot: the AI driver of one car. It follows the car's AI lines (a racing-line position and a
// target speed per spline line), gets out of the way of the other cars, recovers a car that is
// off the ground and can record the lines from a lap driven by anyone. Its output is the
// ordinary car controls record. The race calls Update and ApplyControls at every AI tick and
// StepLateral at every 1 ms step, on the thread that steps the cars.
#pragma once

#include "physics/rpid.h"
#include "sim/race/railines.h"
#include "zq/math/dvector3.h"

class RCar;
class RManager;

struct RRobotOpponent {
  RCar* car = nullptr;
  float lateralGap = 0;  // m; positive: the other car is on the low-u side
  float trackGap = 0;    // m along the track, positive ahead
  float otherU = 0.5f;
  float distance = 0;       // m between the bodies
  float closingSpeed = 0;   // m/s
  float timeToReach = 100;  // s; 100 = not within 5 s
  bool alongside = false;
  bool near = false;
};

class RRobot {
 public:
  enum State { STATE_START, STATE_DRIVING, STATE_AIRBORNE, STATE_RECOVER, STATE_LEARN };
  enum Substate { SUBSTATE_CLEAR, SUBSTATE_OBSTACLE };
  static constexpr int kMaxOpponents = 50;
  static constexpr int kRecoverMs = 5000;

  // `manager` (not owned) gives the track, the race and the settings; null drives nothing.
  RRobot(RCar* car, RManager* manager);
  RRobot(const RRobot&) = delete;
  RRobot& operator=(const RRobot&) = delete;

  void ReloadLines();
  void SetLearning(bool on);
  // Writes a freshly learned lap to the car's AI file; false when there is none or it fails.
  bool SaveLines();
  void Update();
  void ApplyControls();
  void Learn();
  void StepLateral();

  static const char* GetStateName(int state);
  static const char* GetSubstateName(int substate);

  int GetState() const { return state; }
  int GetSubstate() const { return substate; }
  float GetTargetSpeed() const { return targetSpeed; }
  float GetSteerTarget() const { return steerTarget; }
  // The steering the driver hands the car (-1..1), by reference for a live graph.
  const float& GetSteeringOutput() const { return steering; }
  float GetUActual() const { return uActual; }
  float GetUDesired() const { return uDesired; }
  const RRobotOpponent* GetThreat() const { return threat; }
  const RRobotOpponent* GetLowSideCar() const { return lowSideCar; }
  const RRobotOpponent* GetHighSideCar() const { return highSideCar; }
  // The racing-line points the car drives between: lateral position and speed of the last
  // one passed and of the next one.
  float GetLastU() const { return uFrom; }
  float GetLastSpeed() const { return speedFrom; }
  float GetNextU() const { return uTo; }
  float GetNextSpeed() const { return speedTo; }
  // The point the car steers at and the one before it (world coordinates).
  const DVector3& GetTargetPoint() const { return targetPoint; }
  const DVector3& GetPrevPoint() const { return prevPoint; }
  RAILines& GetDriveLines() { return driveLines; }
  RAILines& GetLearnLines() { return learnLines; }
  RCar* GetCar() const { return car; }
  // Added to the racing line's lateral position (0 left edge, 1 right edge).
  void SetUOffset(float u) { uOffset = u; }
  float GetUOffset() const { return uOffset; }

 private:
  void CheckAirborne();
  void CheckRecovery();
  void ScanOpponents();
  void UpdateTarget();
  bool AvoidCars();
  void UpdateTargetPoint();
  void Steer();
  void UpdateOutputs();
  bool AnyWheelOnGround() const;
  // Lying on another car (its wheels may touch that car).
  bool IsOnAnotherCar() const;
  // No wheel on the ground, off the road, on another car or stuck.
  bool IsStranded() const;
  // Watches the race distance: no progress for a while while racing makes the car stuck.
  void UpdateProgress();
  // Puts the car back on the road where it left it (where) or a little further on, at the
  // first place on from there where no other car stands.
  void PutBack(bool where);
  float MeanWheelU() const;
  static float BoundingRadius(const RCar* c);
  // The race is over for this car: it has done its laps while the finish flag is out.
  bool HasFinished() const;
  // Finished: how far on (m) the car stops by the side of the road, its place in the order
  // home counted; within the pull-over distance of it the car keeps to the side.
  float DistanceToStop() const;
  bool IsPullingOver() const;
  // The pit side of the road as a lateral position.
  float SideU() const;
  // Disqualified, in trouble or pulling over: it keeps to the pit side of the road.
  bool KeepsToTheSide() const;
  float LateralTarget(const RAILine& l) const;
  float AIInterval() const;

  float performance = 1.0f;
  float uOffset = 0.0f;
  float targetUCorrect = 1.0f;
  int state = STATE_START;
  int substate = SUBSTATE_CLEAR;
  RAILines driveLines, learnLines;
  RRobotOpponent opponent[kMaxOpponents];
  RRobotOpponent *lowSideCar = nullptr, *highSideCar = nullptr, *threat = nullptr;
  int lineIndex = 0;
  int targetIndex = -1;  // index of targetLine, -1 for none
  const RAILine *targetLine = nullptr, *nextLine = nullptr, *currentLine = nullptr;
  float uActual = 0.4f, uCorrection = 0, uBase = 0.4f, uDesired = 0.4f;
  DVector3 targetPoint, nextPoint, prevPoint;
  int recoverStart = 0;
  float uFrom = 0.4f, speedFrom = 0, uTo = 0.4f, speedTo = 0;
  float carU = 0.4f;
  float lineFraction = 0;
  DVector3 lineDir;
  float lineWidth = 0;
  DVector3 lastPos;
  bool lastPosKnown = false;
  bool distanceWarned = false;
  int finishPlace = -1;  // 0 for the first car home; -1 while racing
  float progressMark = 0;
  int progressTime = -1;  // ms when the car was last at progressMark; -1 for unknown
  bool stuck = false;
  float steerTarget = 0, targetSpeed = 0, steering = 0, clutch = 0, throttle = 0;
  RPID pidAccelerate, pidSteering;
  RCar* car;
  RManager* manager;
};
