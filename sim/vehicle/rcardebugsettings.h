// RCarDebugSettings: the main-ini tuning switches of the vehicle model (dbg_car.* and a few
// more), read once when a car loads so that the 1 ms step does no look-ups. Owned by the car;
// its wheels read it.
#pragma once

class QInfo;

struct RCarDebugSettings {
  float maxForce = 0;  // with 0 every tyre load is 0
  float maxTirePenetration = 1;
  float maxCamberRad = 25.0f / 57.29578f;
  int frictionCircleMethod = 0;
  bool applyFrictionCircle = false;
  float maxSlipLen = 999;
  float maxTanSA = 0.75f;
  int damperCorrectMethod = 2;
  bool wheelRoad = true;
  bool enableCamber = false;
  bool noSA = false;
  bool lateralTireForces = true;
  bool useSuspAsLoad = false;
  bool useSlip2fc = false;
  bool wheelLockAdjust = false;
  bool noJackPitch = false;
  bool noJackRoll = false;
  bool tustinTire = false;
  bool suspImplicitIntegration = true;
  bool dampVerticalVelocityReversal = false;
  bool limitArbForces = false;
  bool autoDamping = false;
  float dampSRReversal = 0;  // car.damp_sr_reversal
  float roadNoiseFactor = 0.1f;
  float wheelRotV = 0;  // dbg_car.wheel_rvx

  // Reads the keys; a null ini leaves the defaults.
  void Load(const QInfo* mainIni);
};
