// RCarProjShadow: the car's projected shadow, its shadow model ("graphics.shadow" of car.ini)
// flattened from the light onto the ground plane under the wheels and drawn dark over the
// road (the node "prjShadow", under the scene's root: it works in world coordinates).
#pragma once

#include <memory>

#include "sim/vehicle/rcar.h"
#include "zq/math/dmatrix4.h"
#include "zq/math/dplane3.h"
#include "zq/math/dvector3.h"

class QInfo;
class RModel;
class WorldNode;
class WorldProjectedShadowNode;
class WorldScene;

class RCarProjShadow {
 public:
  // The shadow model, loaded in the car's folder under parent and never shown itself; null
  // when car.ini names none or it does not load. intensity: the node's darkness at load.
  static std::unique_ptr<RCarProjShadow> Create(WorldScene* scene, RCar* car, WorldNode* parent,
                                                const char* carFolder, float intensity);
  ~RCarProjShadow();
  RCarProjShadow(const RCarProjShadow&) = delete;
  RCarProjShadow& operator=(const RCarProjShadow&) = delete;

  // Where the light comes from (a direction towards it) and how dark the shadow is.
  void SetLight(const DVector3& towardsLight, float intensity);
  // Per frame, with the car's ground plane of this frame: hidden when not shown or without a
  // plane under the wheels (fewer than three wheels down); otherwise the body's pose flattened
  // onto that plane.
  void Update(bool shown, const RCar::SimpleShadow& ground);
  // Places the shadow by hand: the body's rotation and position and the receiving plane.
  void Place(const DMatrix4& rotation, const DVector3& position, const DPlane3& ground);

  WorldProjectedShadowNode* GetNode() const { return node.get(); }
  const DVector3& GetLightDirection() const { return light; }

 private:
  RCarProjShadow() = default;

  RCar* car = nullptr;
  std::unique_ptr<RModel> model;
  std::unique_ptr<WorldProjectedShadowNode> node;
  DVector3 light{0.57735f, 0.57735f, 0.57735f};
  float intensity = 0.5f;
};
