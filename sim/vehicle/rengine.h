// REngine: the car's engine, the root of its drive line. It turns the throttle into torque
// through a torque curve, brakes through a second curve or a linear law, holds its idle speed,
// stalls and restarts through a starter, cuts the throttle at the rev limit, works the automatic
// clutch at low speed, applies traction control, shapes the throttle per gear and shakes the body
// with its firing rumble. Owned by the car.
#pragma once

#include <memory>

#include "physics/plut.h"
#include "physics/pshaker.h"
#include "naxo/core/qcurve.h"
#include "sim/vehicle/rdrivelinecomp.h"
#include "zq/math/dvector3.h"

class QInfo;
class RCar;

class REngine : public RDriveLineComp {
 public:
  enum Flags {
    STALLED = 1,
    HAS_STARTER = 2,
    START_STALLED = 4,
    HOLD_IDLE_THROTTLE = 8,
    TRACTION_CONTROL = 0x10,
    EXTERNAL_THROTTLE = 0x40,
    STALL_ENABLED = 0x80,
    FIXED_AUTOCLUTCH_RPM = 0x100
  };
  static constexpr int kEngineMaps = 10;
  // More cylinders than any engine has; each one is visited every step.
  static constexpr int kMaxCylinders = 64;
  static constexpr float kTwoPi = 6.28318530718f;

  explicit REngine(RCar* car);

  void SetDefaults();
  // Reads the keys of the section (default "engine"). Always true.
  virtual bool Load(const QInfo* info, const char* section = nullptr);
  void Prepare();
  void Reset() override;
  void CalcForces() override;
  void CalcAccelerations() override;
  void Integrate() override;

  void SetMaxTorque(float t);
  void SetRPM(float rpm);
  float GetRPM() const { return rotV / kTwoPi * 60.0f; }
  float GetDriveTorque(float rpm) const;
  float GetBrakingTorque(float rpm) const {
    if (brakingLut) return -brakingLut->GetValue(rpm);
    return -(rpm * brakingCoeff / 60.0f + brakingOffset);
  }
  float CalcIdleThrottle(float rpm) const;
  // Throttle input in thousandths (0..1000), once per step from the car's controls.
  void SetThrottle(int throttleThousandths);
  void SetInput(int throttleThousandths) { SetThrottle(throttleThousandths); }
  float GetNormalizedRPMWarning() const;
  void StartShiftJitter();
  void DbgPrint(const char* title) const;
  // The starter control (0..1), handed over by the car's controls.
  void SetStarterControl(float v) { starterControl = v; }

  bool IsStalled() const { return (engineFlags & STALLED) != 0; }
  int GetEngineFlags() const { return engineFlags; }
  void SetEngineFlag(int f, bool on) { engineFlags = on ? (engineFlags | f) : (engineFlags & ~f); }
  void SetHoldIdleThrottle() { engineFlags |= HOLD_IDLE_THROTTLE; }
  void SetExternalThrottle() { engineFlags |= EXTERNAL_THROTTLE; }
  void ClearHoldThrottle() { engineFlags &= ~(HOLD_IDLE_THROTTLE | EXTERNAL_THROTTLE); }
  float GetMass() const { return mass; }
  float GetMaxTorque() const { return maxTorque; }
  // The driving level's factor on the drive torque.
  void SetTorqueFactor(float f) { torqueFactor = f; }
  float GetTorqueFactor() const { return torqueFactor; }
  float GetThrottle() const { return throttle; }
  float GetIdleThrottle() const { return idleThrottle; }
  float GetIdleRPM() const { return idleRpm; }
  float GetMaxRPM() const { return maxRpm; }
  float GetStallRPM() const { return stallRpm; }
  float GetStartRPM() const { return startRpm; }
  float GetPeakTorqueRPM() const { return peakTorqueRpm; }
  float GetAutoClutchRPM() const { return autoClutchRpm; }
  float GetTorqueReaction() const { return torqueReaction; }
  int GetRevLimiterCount() const { return revLimiterCount; }
  bool IsTractionControlActive() const { return tcActive != 0; }
  int GetCylinders() const { return cylinders; }
  const DVector3& GetPosition() const { return position; }
  const PShaker& GetJitter() const { return jitter; }
  // The rumble forces of the last step on the two sides (body frame, N).
  const DVector3& GetRumbleForce(int side) const { return rumbleForce[side & 1]; }

 protected:
  void CalcTractionControl();
  void ApplyRumble(float rpm);

  RCar* car;
  float size = 0.25f;
  DVector3 position;
  float mass = 0;
  int engineFlags = 0;
  int idleMethod = 0;
  float maxRpm = 30000, idleRpm = 500, idleRampRpm = 500;
  float stallRpm = 400, startRpm = 500;
  float autoClutchRpm = 0;
  float peakTorqueRpm = 0;
  float minWarnRpm = 0, maxWarnRpm = 0;
  float brakingCoeff = 0, brakingOffset = 0;
  float idleThrottle = 0, idleThrottleKey = 0, throttleRange = 1;
  bool hasTorqueCurve = false;
  QCurve torqueCurve, brakingCurve;
  std::unique_ptr<PLut> torqueLut, brakingLut;
  float maxTorque = 340;
  float torqueFactor = 1;
  float starterTorque = 50;
  float engineMap[kEngineMaps + 1];
  float tcMaxVelocityRatio = 0, tcMinVelocityRatio = 0;
  unsigned char tcActive = 0;
  float tcMinVelocity = 0;
  float jitterAmplitude = 0;
  int jitterFrequencyMin = 0, jitterFrequencyVar = 1, jitterTimeMin = 0, jitterTimeVar = 1;
  float throttle = 0;
  float torqueReaction = 0;
  int revLimiterCount = 0;
  int revLimiterTime = 50;     // dbg_car.rev_limiter_time
  int lutSteps = 100;          // dbg_car.engine_lut_steps
  bool controlsUpdate = true;  // dbg_controls.update
  float crankAngle = 0;
  int cylinders = 4;
  float cylinderAngle = 0;
  float rumbleAmplitude = 0, rumbleMaxRpm = 20000, rumbleRpmFactor = 1;
  DVector3 rumbleDir[2];
  DVector3 rumbleForce[2];
  PShaker jitter;
  float starterControl = 0;
  int starterCountdown = 0;
};
