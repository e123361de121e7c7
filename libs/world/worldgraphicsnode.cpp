/*
 * Takes a block from the scene's pool and marks it with its node and no paint data; without a
 * scene or free block it returns null.
 */
#include "world/worldgraphicsnode.h"

#include "world/worldrenderblock.h"
#include "world/worldscene.h"

WorldGraphicsNode::WorldGraphicsNode(WorldScene* s, const char* n, const char* className)
    : WorldNode(s, n, className) {
  // WorldLODNode reads this bit before it casts its parent.
  ownTypeBits = TYPE_GRAPHICS;
}

WorldRenderBlock* WorldGraphicsNode::ReserveRenderBlock() {
  WorldScene* s = GetScene();
  WorldRenderBlock* block = s ? s->ReserveRenderBlock() : nullptr;
  if (!block) return nullptr;
  block->node = this;
  block->paint = nullptr;
  return block;
}
