// WorldVarNode: binds a float to a scene variable while the cull walk visits
// the node, so a subtree can set, for instance, the "heat" of its programs:
// the blocks taken under it carry the value, so each subtree keeps its own.
#pragma once

#include "world/worldnode.h"

class WorldVarNode : public WorldNode {
 public:
  // Looks the variable up in the scene; an unknown one leaves the node inert.
  WorldVarNode(WorldScene* scene, const char* varName);

  const char* GetClassName() const override { return "var"; }
  int Enter(WorldCullInfo* info) override;
  // Gives the binding back to the one above.
  int Leave(WorldCullInfo* info) override;

  const qstring& GetVarName() const { return varName; }
  int GetVarIndex() const { return varIndex; }
  float value = 0.0f;

 private:
  qstring varName;
  int varIndex = -1;
  int outerIndex = -1;
  float outerValue = 0.0f;
};
