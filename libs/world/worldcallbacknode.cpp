/*
 * Hands drawing to a host function: Enter reserves a block during the cull walk, and Paint resets
 * the renderer to the node's shader before the call.
 */
#include "world/worldcallbacknode.h"

#include "world/worldcullinfo.h"
#include "world/worldrenderblock.h"
#include "world/worldrenderer.h"

WorldCallbackNode::WorldCallbackNode(WorldScene* s, const char* n, Callback cb, int userData)
    : WorldSelfPaintNode(s, n, "callback", nullptr, 1500), callback(cb), data(userData) {}

int WorldCallbackNode::Enter(WorldCullInfo* info) {
  WorldRenderBlock* block = ReserveSelfBlock();
  if (block && info && info->depth > 0) {
    // The block keeps a pointer, so the matrix is copied into the node; the walk's info is gone by
    // painting.
    modelMatrix = info->current;
    block->modelMatrix = &modelMatrix;
  }
  return 0;
}

int WorldCallbackNode::Paint(WorldRenderer* renderer) {
  if (!callback) return 0;
  if (renderer) renderer->ResetShader(shader);
  callback(data);
  return 0;
}
