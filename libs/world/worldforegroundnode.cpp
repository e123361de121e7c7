#include "world/worldforegroundnode.h"

WorldForegroundNode::WorldForegroundNode(WorldScene* s, const char* n, const QInfo* ini,
                                         const char* prefix)
    : WorldNode(s, n) {
  (void)ini;
  (void)prefix;
}
