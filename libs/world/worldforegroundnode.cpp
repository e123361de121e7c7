#include "world/worldforegroundnode.h"

WorldForegroundNode::WorldForegroundNode(WorldScene* s, const char* n, const QInfo* ini,
                                         const char* prefix)
    : WorldGraphicsNode(s, n, "fgr") {
  SetFlags(GetFlags() | UPDATE | PAINTS_ITSELF);
  (void)ini;
  (void)prefix;
}
