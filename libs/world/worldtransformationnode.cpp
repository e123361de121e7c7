/*
 * Multiplies the node's two matrices into the walk's current and previous transforms on the way
 * into a subtree, and puts the saved transforms back on the way out.
 */
#include "world/worldtransformationnode.h"

#include "world/worldcullinfo.h"

WorldTransformationNode::WorldTransformationNode(WorldScene* s, const char* n)
    : WorldNode(s, n, "transformation") {
  SetFlags(GetFlags() | POST_FRAME);
}

int WorldTransformationNode::Enter(WorldCullInfo* info) {
  if (modeBits & FOLLOW_EYE) {
    matrix.SetIdentity();
    matrix.m[12] = info->eye.x;
    matrix.m[13] = info->eye.y;
    matrix.m[14] = info->eye.z;
  }
  savedCurrent = info->current;
  savedPrevious = info->previous;
  info->current.Multiply(matrix);
  info->previous.Multiply(previousMatrix);
  info->depth++;
  return 0;
}

int WorldTransformationNode::Leave(WorldCullInfo* info) {
  info->current = savedCurrent;
  info->previous = savedPrevious;
  info->depth--;
  return 0;
}

int WorldTransformationNode::PostFrameEnter(WorldCullInfo* info) {
  Enter(info);
  // Copied only after Enter, which still multiplies the old previousMatrix and may rewrite matrix
  // around the eye.
  previousMatrix = matrix;
  return 0;
}

void WorldTransformationNode::PostFrameLeave(WorldCullInfo* info) {
  Leave(info);
}
