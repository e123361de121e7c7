// WorldCallbackNode: a scene node that calls its callback when the scene draws
// it (the race's 3D dashboard and racing-line overlay).
#pragma once

#include "world/worldnode.h"

class WorldCallbackNode : public WorldNode {
 public:
  using Callback = void (*)(void* data);

  WorldCallbackNode(WorldScene* s, const char* n, Callback cb, void* cbData = nullptr)
      : WorldNode(s, n), callback(cb), data(cbData) {}

  // Drawing the node.
  void Paint() {
    if (callback) callback(data);
  }

 private:
  Callback callback;
  void* data;
};
