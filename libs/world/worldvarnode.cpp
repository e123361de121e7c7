/*
 * Stores the node's value in a scene variable and binds it on entry, then rebinds the outer pair
 * on leaving, so Enter and Leave must come in pairs.
 */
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
  if (varIndex < 0) return 0;
  WorldScene* s = GetScene();
  s->SetVarFloat(varIndex, value);
  // Read before BindVar replaces them; Leave needs this pair.
  outerIndex = s->GetBoundVar();
  outerValue = s->GetBoundValue();
  s->BindVar(varIndex, value);
  return 0;
}

int WorldVarNode::Leave(WorldCullInfo* info) {
  (void)info;
  if (varIndex >= 0) GetScene()->BindVar(outerIndex, outerValue);
  return 0;
}
