// The script's "int" type: a signed 32-bit value. Integer +, - and * wrap; with a float on
// the right, and for every division, the work is done in single precision and truncated.
#pragma once

#include "naxo/script/qscriptnumeric.h"
#include "naxo/script/qscriptstacktypevalue.h"

class QScriptStackTypeInt : public QScriptStackTypeValue<int> {
 public:
  QScriptStackTypeInt() : QScriptStackTypeValue<int>(QSCRIPT_TYPE_INT) {}

  qstring GetName() const override { return "int"; }
  bool IsShareable() const override { return true; }
  qstring GetDescription() const override { return "Basic integer type."; }
  bool ConvertTop() override;
  bool PushConst(QScriptCodeReader* code) override;
  bool PopCondition(bool* out) override;
  bool Assign(int id) override;
  bool OpAdd() override;
  bool OpSub() override { return Arithmetic(qscript::SUB); }
  bool OpMul() override { return Arithmetic(qscript::MUL); }
  bool OpDiv() override { return Arithmetic(qscript::DIV); }
  bool OpMod() override { return Arithmetic(qscript::MOD); }
  bool OpEqual() override { return Relation(qscript::EQUAL); }
  bool OpNotEqual() override { return Relation(qscript::NOT_EQUAL); }
  bool OpLess() override { return Relation(qscript::LESS); }
  bool OpGreater() override { return Relation(qscript::GREATER); }
  bool OpLessEqual() override { return Relation(qscript::LESS_EQUAL); }
  bool OpGreaterEqual() override { return Relation(qscript::GREATER_EQUAL); }
  bool OpOr() override { return Logic(false); }
  bool OpAnd() override { return Logic(true); }

 private:
  // Pops the left int and the right operand, an int or (rightIsFloat) a float.
  bool PopOperands(int* left, int* rightInt, float* rightFloat, bool* rightIsFloat);
  bool Arithmetic(qscript::Arith op);
  bool Relation(qscript::Compare op);
  bool Logic(bool both);
};
