#include "world/worldrainnode.h"

bool WorldRainNode::AddTexture(int handle) {
  if (textureCount >= kMaxTextures) return false;
  textures[textureCount++] = handle;
  return true;
}
