// WorldGraphicsNode: the base of the nodes that have a bounding box and
// produce render blocks. The cull walk writes the distance from the eye and,
// while the detail factor is below 1, the projected size.
#pragma once

#include "world/worldnode.h"
#include "zq/math/dbox.h"

struct WorldRenderBlock;

class WorldGraphicsNode : public WorldNode {
 public:
  WorldGraphicsNode(WorldScene* scene, const char* name, const char* className);
  ~WorldGraphicsNode() override = default;

  // A block of the scene's pool for this node, for the caller to fill; null
  // when the pool is used up.
  WorldRenderBlock* ReserveRenderBlock();

  DBox& GetBox() { return box; }
  const DBox& GetBox() const { return box; }
  float GetDistance() const { return distance; }
  void SetDistance(float d) { distance = d; }
  float GetProjectedSize() const { return projectedSize; }
  void SetProjectedSize(float s) { projectedSize = s; }

 private:
  DBox box;  // in the node's own coordinates
  float distance = 0.0f;
  float projectedSize = 0.0f;
};
