// WorldGroupNode: a node that only holds children; hiding it hides them all.
#pragma once

#include "world/worldnode.h"

class WorldGroupNode : public WorldNode {
 public:
  WorldGroupNode(WorldScene* s, const char* n) : WorldNode(s, n, "group") {}

  const char* GetClassName() const override { return "group"; }
  int Enter(WorldCullInfo* info) override {
    (void)info;
    return IsVisible() ? 0 : 1;
  }
};
