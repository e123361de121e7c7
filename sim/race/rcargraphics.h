// RCarGraphics: a car's body model in the world scene: a transformation node
// that follows the car's body at every simulation step (it is on the scene's
// update list) with the model's geode node under it. The race manager makes
// one when a car joins the scene of cars and deletes it when the car leaves,
// before the world scene goes.
#pragma once

#include <memory>

class RCar;
class WorldGeodeNode;
class WorldScene;
class WorldTransformationNode;

class RCarGraphics {
 public:
  RCarGraphics(WorldScene* scene, RCar* car);
  ~RCarGraphics();
  RCarGraphics(const RCarGraphics&) = delete;
  RCarGraphics& operator=(const RCarGraphics&) = delete;

  // The model "body.model.file" of the car's car.ini from the car's folder,
  // with its level-of-detail distances "body.model.lod0_z" .. "lod9_z".
  // False (with a warning) when there is none or it cannot be read.
  bool Load();
  bool IsLoaded() const { return loaded; }
  // The transformation from the body's position and orientation.
  void Update();

  RCar* GetCar() const { return car; }
  WorldGeodeNode* GetGeodeNode() const { return geodeNode.get(); }
  WorldTransformationNode* GetTransform() const { return transform.get(); }

 private:
  WorldScene* scene;
  RCar* car;
  bool loaded = false;
  std::unique_ptr<WorldTransformationNode> transform;
  std::unique_ptr<WorldGeodeNode> geodeNode;
};
