/*
 * Registers the built-in value types and hands out their objects by id. The map owns every object;
 * a small array holds plain pointers to those whose ids lie close to QSCRIPT_TYPE_NONE, so that
 * Find can skip the map.
 */
#include "naxo/script/qscripttypemanager.h"

#include "naxo/script/qscriptstack.h"
#include "naxo/script/qscriptstacktypefile.h"
#include "naxo/script/qscriptstacktypefloat.h"
#include "naxo/script/qscriptstacktypeint.h"
#include "naxo/script/qscriptstacktypestring.h"

QScriptTypeManager::QScriptTypeManager() {
  AddType(QSCRIPT_TYPE_INT, new QScriptStackTypeInt);
  AddType(QSCRIPT_TYPE_FLOAT, new QScriptStackTypeFloat);
  AddType(QSCRIPT_TYPE_STRING, new QScriptStackTypeString);
  AddType(QSCRIPT_TYPE_FILE, new QScriptStackTypeFile);
}

QScriptTypeManager::~QScriptTypeManager() = default;

bool QScriptTypeManager::AddType(int id, QScriptStackTypeBase* type) {
  // Ownership is taken before the checks, so a refused object is deleted and the caller must not
  // use it after false.
  std::unique_ptr<QScriptStackTypeBase> owned(type);
  if (!owned || types.count(id)) return false;
  // The unsigned difference needs one range test: id 10003 gives slot 3, while an id below 10000
  // wraps to a huge number and stays in the map alone.
  const unsigned slot = static_cast<unsigned>(id) - static_cast<unsigned>(QSCRIPT_TYPE_NONE);
  if (slot < builtIn.size()) builtIn[slot] = owned.get();
  types[id] = std::move(owned);
  return true;
}

QScriptStackTypeBase* QScriptTypeManager::FindOther(int id) const {
  auto it = types.find(id);
  return it == types.end() ? nullptr : it->second.get();
}

// Each type object holds one binding per side, so the latest call decides which stacks it works
// on.
void QScriptTypeManager::BindStacks(QScriptStack* operands, QScriptVariableStack* variables) {
  if (operands) operands->SetTypeManager(this);
  for (auto& [id, type] : types) {
    if (operands) type->SetOperandStack(operands);
    if (variables) type->SetVariableStack(variables);
  }
}

std::vector<int> QScriptTypeManager::GetTypeIds() const {
  std::vector<int> ids;
  for (const auto& [id, type] : types)
    ids.push_back(id);
  return ids;
}
