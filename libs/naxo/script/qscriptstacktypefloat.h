// The script's "float" type: an IEEE single. An int on the right is converted; every
// result is rounded to single precision; comparisons give an int.
#pragma once

#include "naxo/script/qscriptnumeric.h"
#include "naxo/script/qscriptstacktypevalue.h"

class QScriptStackTypeFloat : public QScriptStackTypeValue<float> {
 public:
  QScriptStackTypeFloat() : QScriptStackTypeValue<float>(QSCRIPT_TYPE_FLOAT) {}

  qstring GetName() const override { return "float"; }
  bool IsShareable() const override { return true; }
  qstring GetDescription() const override { return "Basic float type."; }
  bool ConvertTop() override;
  bool PushConst(QScriptCodeReader* code) override;
  bool PopCondition(bool* out) override;
  bool Assign(int id) override;
  bool OpAdd() override { return Arithmetic(qscript::ADD); }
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
  // Pops the left float and the right operand (float or int) as floats.
  bool PopOperands(float* left, float* right);
  bool Arithmetic(qscript::Arith op);
  bool Relation(qscript::Compare op);
  bool Logic(bool both);
};
