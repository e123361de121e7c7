// RCarEffects: what a car's wheels throw and leave: skid marks through the race's skid-mark
// node, and tyre smoke, dust, gravel, grass and spray through the car's six particle systems
// of the race's particle manager. Strips and smoke are reported to a recorder (the replay).
#pragma once

#include "zq/math/dvector3.h"

class RCar;
class RParticleManager;
class RWheel;
class WorldParticleEmitter;
class WorldSkidmarkNode;

// What the wheels report to the replay recorder.
class RWheelEffectsRecorder {
 public:
  virtual ~RWheelEffectsRecorder() = default;
  virtual void RecordSkidStart(int strip) = 0;
  virtual void RecordSkidPoint(int strip, const DVector3& position, float intensity) = 0;
  virtual void RecordSkidEnd(int strip) = 0;
  virtual void RecordSmoke(RCar* car, const DVector3& position, const DVector3& velocity,
                           float factor) = 0;
};

class RCarEffects {
 public:
  enum System { SMOKE, SMOKE_HEAVY, GRAVEL, GRAVEL_SMOKE, SPRAY, GRASS, SYSTEMS };
  // Surface types the effects tell apart.
  enum { SURFACE_ROAD = 0, SURFACE_GRASS = 1, SURFACE_GRAVEL = 2, SURFACE_SAND = 8,
         SURFACE_DIRT = 9 };

  RCarEffects(RCar* car, RParticleManager* particles, WorldSkidmarkNode* skids);
  ~RCarEffects();
  RCarEffects(const RCarEffects&) = delete;
  RCarEffects& operator=(const RCarEffects&) = delete;

  // The systems "smoke", "smoke_heavy", "gravel", "gravel_smoke", "spray" and "grass", each
  // named after the car and its type.
  void CreateParticles();
  void SetRecorder(RWheelEffectsRecorder* r) { recorder = r; }
  // Once per painted frame: each wheel's skid strip end follows the wheel, then its skid
  // intensities (what the marks, the smoke and the skid sounds use).
  void UpdateGraphics();
  // At the scene's effect tick during the steps: each wheel adds its skid-mark point and
  // throws its particles.
  void Emit();
  // One wheel's skid mark; physicsPass adds a point, otherwise the strip's end follows.
  void SkidMarks(RWheel* wheel, bool physicsPass);
  void EmitParticles(RWheel* wheel);
  WorldParticleEmitter* GetSystem(int i) const { return i >= 0 && i < SYSTEMS ? systems[i] : nullptr; }

 private:
  RCar* car;
  RParticleManager* particles;
  WorldSkidmarkNode* skids;
  RWheelEffectsRecorder* recorder = nullptr;
  WorldParticleEmitter* systems[SYSTEMS] = {};
};
