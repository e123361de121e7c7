// WorldCallbackNode: hands drawing to a function of the host at the node's
// place in the sorted render order (the race's 3D dashboard instruments).
#pragma once

#include "world/worldbillboardnode.h"
#include "zq/math/dmatrix4.h"

class WorldCallbackNode : public WorldSelfPaintNode {
 public:
  using Callback = void (*)(int userData);

  WorldCallbackNode(WorldScene* s, const char* n, Callback cb, int userData = 0);

  const char* GetClassName() const override { return "callback"; }
  // Always reserves the node's block.
  int Enter(WorldCullInfo* info) override;
  int Paint(WorldRenderer* renderer) override;
  void SetCallback(Callback cb, int userData) {
    callback = cb;
    data = userData;
  }

 private:
  Callback callback;
  int data;
  DMatrix4 modelMatrix;  // the path's matrix when the node was entered
};
