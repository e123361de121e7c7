#include "world/worldcallbacknode.h"

#include "world/worldcullinfo.h"
#include "world/worldrenderblock.h"

WorldCallbackNode::WorldCallbackNode(WorldScene* s, const char* n, Callback cb, void* cbData)
    : WorldGraphicsNode(s, n, "callback"), callback(cb), data(cbData) {
  SetFlags(GetFlags() | PAINTS_ITSELF);
}

int WorldCallbackNode::Enter(WorldCullInfo* info) {
  WorldRenderBlock* block = ReserveRenderBlock();
  if (block && info->depth > 0) {
    modelMatrix = info->current;
    block->modelMatrix = &modelMatrix;
  }
  return 0;
}

int WorldCallbackNode::Paint(WorldRenderer* renderer) {
  (void)renderer;
  if (callback) callback(data);
  return 0;
}
