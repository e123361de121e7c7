#include "world/worldvarnode.h"

#include "naxo/core/qdebug.h"
#include "world/worldscene.h"

WorldVarNode::WorldVarNode(WorldScene* s, const char* v)
    : WorldNode(s, v, "var"), varName(v ? v : "") {
  if (s) varIndex = s->FindVar(varName.cstr());
  if (varIndex < 0) qerr("WorldVarNode: param '%s' not found in scene", varName.cstr());
}

int WorldVarNode::Enter(WorldCullInfo* info) {
  (void)info;
  if (varIndex >= 0) GetScene()->SetVarFloat(varIndex, value);
  return 0;
}
