// The run-time side of a host's external functions: the callback behind each function id.
// A callback pops its arguments (last parameter first), pushes its result, if any, and
// returns false to fail the script's run.
#pragma once

#include <map>

class QScriptStack;

using QScriptExFuncCallback = bool (*)(QScriptStack* stack, void* owner);

class QScriptExFuncTable {
 public:
  // Registers the built-in file functions.
  QScriptExFuncTable();

  // An id already present keeps its first callback.
  bool Add(int id, QScriptExFuncCallback callback);
  // The callback's result; false for an id without a callback.
  bool Call(int id, QScriptStack* stack, void* owner) const;
  bool Has(int id) const { return callbacks.count(id) != 0; }

 private:
  std::map<int, QScriptExFuncCallback> callbacks;
};
