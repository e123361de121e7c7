// WorldCullInfo: the context of one walk over the scene tree (cull or
// post-frame pass): the camera, where the eye is, and the model matrices of
// the path walked so far. The scene builds it on the stack per walk.
#pragma once

#include "zq/math/dmatrix4.h"
#include "zq/math/dvector3.h"

class DCamera;

struct WorldCullInfo {
  DCamera* camera = nullptr;
  DVector3 eye;
  // Viewing direction; the third component is the camera's negated z axis.
  float forward[3] = {};
  DMatrix4 current;   // product of the transformation nodes entered
  DMatrix4 previous;  // the same product from the previous frame's matrices
  int depth = 0;      // transformation nodes entered on the current path
};
