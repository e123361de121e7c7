/*
 * Maps function ids to callbacks and runs them by id; the built-in ones are entered first and so
 * keep their ids.
 */
#include "naxo/script/qscriptexfunctable.h"

#include "naxo/script/qscriptfilefunctions.h"

QScriptExFuncTable::QScriptExFuncTable() {
  QScriptRegisterFileCallbacks(this);
}

bool QScriptExFuncTable::Add(int id, QScriptExFuncCallback callback) {
  // Refusing null here lets Call invoke whatever entry it finds.
  if (!callback || callbacks.count(id)) return false;
  callbacks[id] = callback;
  return true;
}

bool QScriptExFuncTable::Call(int id, QScriptStack* stack, void* owner) const {
  auto it = callbacks.find(id);
  return it != callbacks.end() && it->second(stack, owner);
}
