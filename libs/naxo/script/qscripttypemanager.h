// Maps script type ids to the value type objects that carry out the work; owns them. A host
// makes one and shares it between its compiler and all its machines.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "naxo/script/qscriptstacktypebase.h"

class QScriptStack;
class QScriptVariableStack;

class QScriptTypeManager {
 public:
  // Registers the int, float, string and file types.
  QScriptTypeManager();
  ~QScriptTypeManager();
  QScriptTypeManager(const QScriptTypeManager&) = delete;
  QScriptTypeManager& operator=(const QScriptTypeManager&) = delete;

  // Takes the object; an id already present keeps its first object (the new one is deleted).
  bool AddType(int id, QScriptStackTypeBase* type);
  QScriptStackTypeBase* Find(int id) const {
    const unsigned slot = static_cast<unsigned>(id) - static_cast<unsigned>(QSCRIPT_TYPE_NONE);
    return slot < builtIn.size() ? builtIn[slot] : FindOther(id);
  }
  // Every registered id, ascending.
  std::vector<int> GetTypeIds() const;
  // Points every type at these stacks; a null argument leaves that side as it was.
  void BindStacks(QScriptStack* operands, QScriptVariableStack* variables);

 private:
  QScriptStackTypeBase* FindOther(int id) const;

  // The built-in ids, looked up on every instruction, without the map.
  std::array<QScriptStackTypeBase*, 6> builtIn{};
  std::map<int, std::unique_ptr<QScriptStackTypeBase>> types;
};
