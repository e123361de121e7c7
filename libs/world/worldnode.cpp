#include "world/worldnode.h"

#include "world/worldscene.h"

WorldNode::WorldNode(WorldScene* s, const char* n) : nodeScene(s), nodeName(n) {}

WorldNode::~WorldNode() {
  if (nodeScene) nodeScene->RemoveNode(this);
}
