// The base of every script value type. The virtual machine knows no value rules of its own:
// for each instruction that touches a value it calls one of these operations on the type
// object of the value's type id. One set of type objects serves all machines of a host, one
// machine at a time; the machine binds its stacks before it runs.
#pragma once

#include "naxo/core/qstring.h"
#include "naxo/script/qscripttypeid.h"

class QScriptStack;
class QScriptVariableStack;
class QScriptCodeReader;

class QScriptStackTypeBase {
 public:
  explicit QScriptStackTypeBase(int id) : typeId(id) {}
  virtual ~QScriptStackTypeBase() = default;
  QScriptStackTypeBase(const QScriptStackTypeBase&) = delete;
  QScriptStackTypeBase& operator=(const QScriptStackTypeBase&) = delete;

  virtual qstring GetName() const = 0;
  int GetTypeID() const { return typeId; }
  virtual bool IsShareable() const { return false; }
  virtual qstring GetDescription() const = 0;
  virtual bool AddVar(int id, int section) = 0;
  virtual bool KillVar(int id) = 0;
  virtual bool PushVar(int id) = 0;
  virtual bool Pop() = 0;
  virtual bool Push() = 0;
  virtual bool ConvertTop() { return false; }
  virtual bool PushConst(QScriptCodeReader* /*code*/) { return false; }
  // A type without a truth value refuses to be a condition (the instruction fails), so that
  // the operand stack never goes out of step.
  virtual bool PopCondition(bool* out) {
    *out = false;
    return false;
  }
  virtual bool Assign(int /*id*/) { return false; }
  virtual bool OpAdd() { return false; }
  virtual bool OpSub() { return false; }
  virtual bool OpMul() { return false; }
  virtual bool OpDiv() { return false; }
  virtual bool OpMod() { return false; }
  virtual bool OpEqual() { return false; }
  virtual bool OpNotEqual() { return false; }
  virtual bool OpLess() { return false; }
  virtual bool OpGreater() { return false; }
  virtual bool OpLessEqual() { return false; }
  virtual bool OpGreaterEqual() { return false; }
  virtual bool OpOr() { return false; }
  virtual bool OpAnd() { return false; }

  void SetOperandStack(QScriptStack* s) { stack = s; }
  void SetVariableStack(QScriptVariableStack* v) { vars = v; }

 protected:
  QScriptStack* stack = nullptr;
  QScriptVariableStack* vars = nullptr;
  int typeId;
};
