// WorldTransformationNode: places its children with a model matrix that its
// owner writes every step. The post-frame pass keeps the matrix of the frame
// just drawn as the previous one, for the next frame's velocity pass.
#pragma once

#include "world/worldnode.h"
#include "zq/math/dmatrix4.h"

class WorldTransformationNode : public WorldNode {
 public:
  // modeBits
  enum { FOLLOW_EYE = 0x1 };  // centred on the viewer (a sky)

  WorldTransformationNode(WorldScene* scene, const char* name);

  const char* GetClassName() const override { return "transformation"; }
  int Enter(WorldCullInfo* info) override;
  int Leave(WorldCullInfo* info) override;
  int PostFrameEnter(WorldCullInfo* info) override;
  void PostFrameLeave(WorldCullInfo* info) override;

  int modeBits = 0;
  DMatrix4 matrix;
  DMatrix4 previousMatrix;  // the matrix at the end of the last drawn frame

 private:
  DMatrix4 savedCurrent;
  DMatrix4 savedPrevious;
};
