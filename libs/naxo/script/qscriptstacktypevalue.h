// The variable and stack operations that every built-in value type shares: a type object
// keeps one cached value of its own type and moves it between the stacks. Reading a missing
// variable, or one of another type, fails instead of pushing a stale value.
#pragma once

#include "naxo/script/qscriptstack.h"
#include "naxo/script/qscriptstacktypebase.h"
#include "naxo/script/qscriptvariablestack.h"

template <class T>
class QScriptStackTypeValue : public QScriptStackTypeBase {
 public:
  explicit QScriptStackTypeValue(int id) : QScriptStackTypeBase(id) {}

  bool AddVar(int id, int section) override {
    value = T{};
    return vars && vars->AddVariable(id, typeId, value, section);
  }
  bool KillVar(int id) override {
    return vars && vars->GetVariableType(id) == typeId && vars->RemoveStackSection(id);
  }
  bool PushVar(int id) override {
    return vars && stack && vars->GetVariable(id, typeId, &value) && stack->Push(typeId, value);
  }
  bool Pop() override { return stack && stack->Pop(typeId, &value); }
  bool Push() override { return stack && stack->Push(typeId, value); }

  const T& GetValue() const { return value; }

 protected:
  // Pops the value on top (of this type) and stores it into variable id, then pushes it
  // again: an assignment is an expression whose value stays on the stack.
  bool StoreAndPush(int id) {
    return vars->SetVariable(id, typeId, value) && stack->Push(typeId, value);
  }
  bool Bound() const { return stack && vars; }

  T value{};
};
