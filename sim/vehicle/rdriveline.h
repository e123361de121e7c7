// RDriveLine: the car's drive line: the root of the tree of rotating parts (the engine) and the
// clutch between the engine and the gearbox. Each 1 ms step it decides whether the clutch is
// locked or slipping and hands the input torque to the differential. Owned by the car; the
// nodes it links are the car's.
#pragma once

class QInfo;
class RCar;
class RDriveLineComp;
class RGearBox;

class RDriveLine {
 public:
  explicit RDriveLine(RCar* car);
  virtual ~RDriveLine() = default;

  void Init(RCar* car);
  void SetRoot(RDriveLineComp* c) { root = c; }
  RDriveLineComp* GetRoot() const { return root; }
  void SetGearBox(RGearBox* g) { gearbox = g; }
  RGearBox* GetGearBox() const { return gearbox; }
  void SetDifferentialCount(int n) { differentialCount = n; }
  int GetDifferentialCount() const { return differentialCount; }
  // Creates the differential (through the car) and reads the clutch and handbrake keys.
  bool Load(const QInfo* info);

  void SetClutchApplication(float x) {
    if (x < 0) x = 0;
    if (x > 1) x = 1;
    clutchApplication = x;
    clutchCurve = x * x * x * (1 - clutchLinearity) + x * clutchLinearity;
    clutchTorque = (1 - clutchCurve) * clutchMaxTorque;
  }
  // Inputs in thousandths (0..1000).
  void SetControls(int clutch, int handbrake);
  void CalcCumulativeRatios();
  void CalcEffectiveInertias();
  void CalcPreClutchInertia();
  void CalcPostClutchInertia();

  virtual void CalcForces();
  virtual void CalcAccelerations();
  virtual void Integrate();
  virtual void SyncGearboxVelocity();

  bool IsLocked() const { return locked != 0; }
  void Lock() { locked = 1; }
  void Unlock() { locked = 0; }
  bool IsAutoClutch() const { return autoClutch != 0; }
  void SetAutoClutch(bool on) { autoClutch = on ? 1 : 0; }
  bool HasDifferential() const { return differentialCount == 1; }
  void ClearLockAndAutoClutch() {
    autoClutch = 0;
    locked = 0;
  }
  void DbgPrint(const char* title) const;

  float GetClutchTorque() const { return clutchTorque; }
  float GetClutchTorqueApplied() const { return clutchTorqueApplied; }
  float GetClutchMaxTorque() const { return clutchMaxTorque; }
  void SetClutchMaxTorque(float t) { clutchMaxTorque = t; }
  float GetClutchCurve() const { return clutchCurve; }
  float GetClutchApplication() const { return clutchApplication; }
  float GetHandbrake() const { return handbrake; }
  float GetPreClutchInertia() const { return preClutchInertia; }
  float GetPostClutchInertia() const { return postClutchInertia; }
  float GetTotalInertia() const { return totalInertia; }

 private:
  void DbgPrintComp(const RDriveLineComp* c, int depth) const;

  RDriveLineComp* root = nullptr;
  RGearBox* gearbox = nullptr;
  RCar* car = nullptr;
  int differentialCount = 0;
  float preClutchInertia = 0;
  float postClutchInertia = 0;
  float totalInertia = 0;
  float clutchCurve = 0;
  float clutchApplication = 1;
  float clutchLinearity = 0.3f;
  float clutchMaxTorque = 100;
  float clutchTorque = 0;
  unsigned char autoClutch = 0;
  float handbrake = 0;
  unsigned char locked = 1;
  float clutchTorqueApplied = 0;
};
