// RCarProjLight: the car's projected headlight, a light node "carPrjLight" that throws the
// car's headlight picture onto the road ahead. Loaded from a "lights.light<N>" section of
// car.ini, placed from the body's matrix every frame and switched with the headlights.
#pragma once

#include <memory>

#include "zq/math/dmatrix4.h"

class QInfo;
class WorldLightNode;
class WorldNode;
class WorldScene;

class RCarProjLight {
 public:
  // The node goes under parent (null: the scene's root), dark until Show.
  RCarProjLight(WorldScene* scene, WorldNode* parent);
  ~RCarProjLight();
  RCarProjLight(const RCarProjLight&) = delete;
  RCarProjLight& operator=(const RCarProjLight&) = delete;

  // "<prefix>.fov" (20 degrees), ".aspect" (5), ".z" (2 m ahead), ".pitch" (7 degrees down),
  // ".far" (defaultFar) and ".texture", a picture in the car's folder. Without a picture the
  // light adds nothing. A far plane that is not beyond the near one keeps the node's own.
  void Load(const QInfo* info, const char* prefix, const char* carFolder, float defaultFar);
  // body: the body's world matrix (car frame: x sideways, y up, z forward). The light sits z
  // ahead of the body's origin and looks forward, pitched down.
  void Update(const DMatrix4& body);
  void Show();
  void Hide();
  static DMatrix4 LightMatrix(const DMatrix4& body, float z, float pitchDegrees);

  WorldLightNode* GetNode() const { return node.get(); }
  float GetFov() const { return fov; }
  float GetAspect() const { return aspect; }
  float GetZ() const { return z; }
  float GetPitch() const { return pitch; }
  bool HasTexture() const { return textureRef != 0; }

 private:
  float fov = 30, aspect = 5, z = 2, pitch = 7;
  std::unique_ptr<WorldLightNode> node;
  int textureRef = 0;
};
