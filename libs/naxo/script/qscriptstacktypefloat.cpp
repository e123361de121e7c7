/*
 * Carries out the script's float operations on the operand stack. The operators take two operands
 * through PopOperands, compute, and push a float for arithmetic or an int 0 or 1 for comparisons
 * and logic.
 */
#include "naxo/script/qscriptstacktypefloat.h"

#include "naxo/script/qscriptcodereader.h"

bool QScriptStackTypeFloat::ConvertTop() {
  if (!stack) return false;
  switch (stack->GetTop()) {
    case QSCRIPT_TYPE_FLOAT:
      return true;
    case QSCRIPT_TYPE_INT: {
      int i;
      return stack->Pop(QSCRIPT_TYPE_INT, &i) && stack->Push(typeId, static_cast<float>(i));
    }
    case QSCRIPT_TYPE_STRING: {
      qstring s;
      if (!stack->Pop(QSCRIPT_TYPE_STRING, &s)) return false;
      // Text that does not read as a float becomes 0.0; the conversion itself still succeeds.
      return stack->Push(typeId, s.IsFloat() ? qscript::FloatTextValue(s) : 0.0f);
    }
    default:
      return false;
  }
}

bool QScriptStackTypeFloat::PushConst(QScriptCodeReader* code) {
  float v;
  if (!stack || !code->ReadFloat(&v)) return false;
  value = v;
  return stack->Push(typeId, value);
}

bool QScriptStackTypeFloat::PopCondition(bool* out) {
  if (!Pop()) return false;
  *out = value != 0.0f;
  return true;
}

bool QScriptStackTypeFloat::Assign(int id) {
  if (!Bound()) return false;
  const int top = stack->GetTop();
  if (top == QSCRIPT_TYPE_FLOAT) {
    if (!stack->Pop(typeId, &value)) return false;
  } else if (top == QSCRIPT_TYPE_INT) {
    int i;
    if (!stack->Pop(QSCRIPT_TYPE_INT, &i)) return false;
    value = static_cast<float>(i);
  } else {
    // A string is not converted here: it stays on the stack and the assignment fails.
    return false;
  }
  return StoreAndPush(id);
}

bool QScriptStackTypeFloat::PopOperands(float* left, float* right) {
  // The left operand lies on top: for 7.0 - 2 the int 2 is below the float 7.0, giving left 7.0
  // and right 2.0. Both types are checked before anything is popped, so a mismatch leaves the
  // stack as it was.
  if (!stack || stack->GetTop() != typeId) return false;
  const int rightType = stack->GetSecondType();
  if (rightType == QSCRIPT_TYPE_FLOAT)
    return stack->Pop(typeId, left) && stack->Pop(QSCRIPT_TYPE_FLOAT, right);
  if (rightType == QSCRIPT_TYPE_INT) {
    int i;
    if (!stack->Pop(typeId, left) || !stack->Pop(QSCRIPT_TYPE_INT, &i)) return false;
    *right = static_cast<float>(i);
    return true;
  }
  return false;
}

bool QScriptStackTypeFloat::Arithmetic(qscript::Arith op) {
  float left, right;
  if (!PopOperands(&left, &right)) return false;
  value = qscript::FloatArith(op, left, right);
  return stack->Push(typeId, value);
}

bool QScriptStackTypeFloat::Relation(qscript::Compare op) {
  float left, right;
  if (!PopOperands(&left, &right)) return false;
  return stack->Push(QSCRIPT_TYPE_INT, qscript::Relation(op, left, right));
}

bool QScriptStackTypeFloat::Logic(bool both) {
  float left, right;
  if (!PopOperands(&left, &right)) return false;
  // Both operands are already off the stack, so no evaluation is skipped here; NaN differs from
  // 0.0 and counts as true.
  const int r = both ? (left != 0.0f && right != 0.0f) : (left != 0.0f || right != 0.0f);
  return stack->Push(QSCRIPT_TYPE_INT, r);
}
