// WorldRenderLight: a light seen in the current view, taken from the scene's
// per-view pool by the light node, with the light's world matrix this frame.
#pragma once

#include "zq/math/dmatrix4.h"

class WorldNode;

struct WorldRenderLight {
  WorldNode* node = nullptr;
  DMatrix4 matrix;
};
