// RWheel: one wheel with its tyre and brake. Every 1 ms step it finds where the tyre touches the
// ground, computes the load from the tyre's penetration, the relaxed slip angle and slip ratio,
// evaluates the tyre model and the grip rules, and gives the force on the car body and the
// torque on the drive line; then it integrates its spin and its vertical motion against its
// suspension. A leaf of the drive line; owned by the car.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/vehicle/rdrivelinecomp.h"
#include "sim/vehicle/rground.h"
#include "sim/vehicle/rpacejka.h"
#include "zq/math/dvector3.h"

class QInfo;
class RCar;
class RDifferential;
class RSpringTyre;
class RSuspension;
class TustinWheelSpringDamper;

class RWheel : public RDriveLineComp {
 public:
  enum Flags {
    STEERING = 1,
    POWERED = 2,
    HANDBRAKE = 4,
    INBOARD_BRAKES = 8,
    REVERSE_STEERING = 0x10
  };

  explicit RWheel(RCar* car);
  ~RWheel() override;

  void SetIndex(int i);
  int GetIndex() const { return index; }
  // Reads the section (wheel<i>) and prepares the wheel. Always true.
  bool Load(const QInfo* info, const char* section);

  void Reset() override;
  bool LoadState(QFile*) override { return true; }
  bool SaveState(QFile*) override { return true; }
  void CalcReactionTorque() override { reactionTorque[0] = 0; }
  virtual void PreStep();
  void CalcForces() override;
  // Spin acceleration and the force in car coordinates (after the drive line's accelerations).
  void CalcAccelerations() override;
  void Integrate() override;
  void SetSteering(float angleRad);
  void DetermineDamping();
  void Scale(float factor);
  void ConvertCarToTireCoords(const DVector3& in, DVector3* out) const;
  void ConvertTireToCarCoords(const DVector3& in, DVector3* out) const;

  void SetSuspension(RSuspension* s) { suspension = s; }
  RSuspension* GetSuspension() const { return suspension; }
  void SetDifferential(RDifferential* d, int output) {
    differential = d;
    differentialSide = output;
  }
  RDifferential* GetDifferential() const { return differential; }
  int GetFlags() const { return wheelFlags; }
  void SetFlag(int f) { wheelFlags |= f; }
  bool IsSteering() const { return (wheelFlags & STEERING) != 0; }
  bool IsPowered() const { return (wheelFlags & POWERED) != 0; }
  bool IsHandbrakeWheel() const { return (wheelFlags & HANDBRAKE) != 0; }
  bool IsFront() const;
  bool IsLeft() const;
  float GetLock() const { return lock; }
  float GetRadius() const { return radius; }
  float GetMass() const { return mass; }
  float GetLoad() const { return load; }
  float GetPenetration() const { return penetration; }
  bool IsInContact() const { return (stateFlags & 1) != 0; }
  const RGroundHit& GetSurface() const { return surfaceHit; }
  RPacejka* GetPacejka() { return &pacejka; }
  const RPacejka* GetPacejka() const { return &pacejka; }
  RSpringTyre* GetSpringTyre() const { return springTyre.get(); }
  // The tyre force of the step in world coordinates, along the wheel's ground axes.
  DVector3 GetGroundForce() const { return forwardAxis * tyreForce.z + lateralAxis * tyreForce.x; }
  float GetSpin() const { return spin; }
  void SetSpin(float v) { spin = rotV = v; }

  // Configuration (car.ini, angles in radians).
  DVector3 offset;
  float mass = 20, radius = 0.25f, workingRadius = 0.25f, width = 0.3f;
  float tireRate = 140000, tireDamping = 0, loadDamping = 0;
  float staticCamber = 0;
  DVector3 travelDirection{0, 1, 0};
  float maxBraking = 2000, brakingFactor = 1, maxHandbrakeTorque = 2000;
  float brakeHeating = 1, brakeDissipation = 1, brakeMaxTemp = 1000;
  float lock = 40.0f / 57.29578f, toe = 0, ackermanFactor = 1, powerGearing = 1;
  float frictionRoad = 1, rollingCoeff = 0;
  float relaxationLengthLat = 0.91f, relaxationLengthLong = 0.091f;
  float dampingSpeed = 0, dampingCoefficientLat = 0, dampingCoefficientLong = 0;
  float dampingPredictLat = 0.5f, dampingPredictLong = 0.06f;
  float optimalSlipRatio = 0.1f, optimalSlipAngle = 0.1f, tanOptimalSlipAngle = 0;
  float slip2fcVelocityFactor = 0;
  // Position relative to the centre of gravity: lateral, vertical, longitudinal, horizontal.
  float distCGLat = 0, distCGVert = 0, distCGLong = 0, distCG = 0;

  // Per-step state, read by the car, the body and the displays.
  float rotAngle = 0;
  float steerAngle = 0, heading = 0;
  DVector3 centre, contactCar, contactWorld, contactMid;
  // World axes of the tyre on the ground: spin axis, forward and lateral in the ground plane.
  DVector3 spinAxis, forwardAxis, lateralAxis;
  RGroundHit surfaceHit;
  float penetration = 1, bumpOffset = 0, prevPenetration = 0, penetrationVelocity = 0;
  int stateFlags = 0;
  float load = 0;
  DVector3 sideReaction;  // world frame: the part of the ground's push off the car's up axis
  DVector3 velocityCar, velocityTyre;
  float slipAngle = 0, tanSlipAngle = 0, relaxedTanSlip = 0;
  float slipRatio = 0, relaxedSlip = 0, prevLongVelocity = 0, longDirection = 1;
  float prevLatVelocity = 0;
  float camber = 0, displayCamber = 0;
  float normalisedLatSlip = 0, normalisedLongSlip = 0, combinedSlip = 0;
  DVector3 slipVelocityVector;
  float slipVelocity = 0, frictionFactor = 1;
  DVector3 tyreForce, tyreForceCar;
  float roadTorque = 0, brakeTorque = 0, rollingTorque = 0, brakeForce = 0;
  DVector3 surfaceDrag, gravityForce, totalForce;
  float verticalVelocity = 0, verticalAcceleration = 0;
  DVector3 acceleration;
  float aligningTorque = 0, steeringTorque = 0, pneumaticTrail = 0, casterTorque = 0,
        kingpinTorque = 0;
  float lockBlend = 0;
  float brakeTemperature = 20;
  int skidStrip = -1;
  // Skid intensities of the last frame (lateral, longitudinal): marks, smoke and skid sounds; a
  // replay sets them when it plays.
  float skidIntensityLat = 0, skidIntensityLong = 0;
  // From the normalised slips; 0 without contact. replayPlaying: unscaled at low speed.
  void CalcSkidIntensity(bool replayPlaying);
  // The wheel centre's height in car coordinates, with the suspension length that gives it.
  void SetCentreHeight(float y);
  // The part of the tyre forces after the tyre model: the slow-speed fade of the aligning moment
  // and the surface's grip. The car calls it for a tyre it evaluated with its siblings'
  // (RCar::DefersTyreModel); otherwise the step does.
  void FinishTyreForces(bool fade = true);

 private:
  void CalcOrientation();
  // `up` is the body's up axis in world coordinates, as the step's ray was cast along it.
  void CalcLoad(const DVector3& up);
  // The surface's bump at the contact, faded in with the tyre's speed.
  float RoadBump(const RGroundSurface& ground, float noiseFactor) const;
  void CalcSlipAngle();
  // The slip angle straight from the tyre's velocity (lateral vx, forward vz).
  void SetFastSlipAngle(float vx, float vz);
  // The slips over their optimum and their combined length (friction circle methods 3 and 4).
  void CalcCombinedSlip();
  void CalcSlipRatio();
  void CalcGroundCamber();
  // The camber from the ground's normal (dbg_car.enable_camber).
  void ApplyGroundCamber();
  void CalcSlipVelocity();
  void CalcTyreForces();
  void StepSpringContact();
  void ApplyFrictionCircle();
  // Rare parts of CalcForces: the loose surface's drag (coefficient d), the anti-pitch force
  // (anti-pitch a, longitudinal force fx), the locked wheel's force blend.
  void CalcSurfaceDrag(float d);
  float AntiPitchForce(float a, float fx) const;
  void BlendLockedForce();
  // The brake and rolling torque on a wheel without a differential, given the other torques.
  float HoldingTorque(float driven) const;
  // The vertical motion through the tyre filter instead of the suspension's forces.
  void IntegrateTustin();
  void CarToTyre(const DVector3& in, DVector3* out) const;
  void TyreToCar(const DVector3& in, DVector3* out) const;
  void EvaluateModel(float loadN, float slipAngleDeg, float slipRatioPercent, float camberDeg);

  RCar* car;
  int index = 0;
  int wheelFlags = STEERING;
  RSuspension* suspension = nullptr;
  RDifferential* differential = nullptr;
  int differentialSide = 0;
  RPacejka pacejka;
  std::unique_ptr<RSpringTyre> springTyre;
  std::unique_ptr<TustinWheelSpringDamper> tyreFilter;
  float spin = 0;  // own copy of the spin; the base's rotV is what the drive line reads
  // The heading's cosine and sine and the spin axis in car coordinates, kept while the angles
  // they were made from keep their bits (a wheel that is not steered keeps them for good). They
  // start as those of a straight, upright wheel (angles +0), so the caches are always valid.
  void UpdateHeadingTrig() const;
  void UpdateAxis();
  mutable uint32_t trigHeadingBits = 0;
  mutable float headingCos = 1, headingSin = 0;
  uint32_t axisHeadingBits = 0, axisCamberBits = 0;
  DVector3 axisCar;
};
