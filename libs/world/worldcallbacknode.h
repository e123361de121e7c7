// WorldCallbackNode: a scene node that calls its callback when the renderer
// draws it (the race's 3D dashboard and racing-line overlay).
#pragma once

#include "world/worldgraphicsnode.h"
#include "zq/math/dmatrix4.h"

class WorldCallbackNode : public WorldGraphicsNode {
 public:
  using Callback = void (*)(void* data);

  WorldCallbackNode(WorldScene* s, const char* n, Callback cb, void* cbData = nullptr);

  const char* GetClassName() const override { return "callback"; }
  // Reserves the node's block for this view.
  int Enter(WorldCullInfo* info) override;
  int Paint(WorldRenderer* renderer) override;

 private:
  Callback callback;
  void* data;
  DMatrix4 modelMatrix;  // the path's matrix when the node was entered
};
