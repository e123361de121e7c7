/*
 * Converts, assigns and computes script integers on the operand stack. A binary operator expects
 * its left operand, an int, on top and the right one directly beneath. Except for int plus string,
 * operators take both through PopOperands, leave the result in the cached value and push that.
 */
#include "naxo/script/qscriptstacktypeint.h"

#include "naxo/script/qscriptcodereader.h"

// A string that IsNumber rejects becomes 0 instead of failing, so only a type other than int,
// float or string makes the conversion fail.
bool QScriptStackTypeInt::ConvertTop() {
  if (!stack) return false;
  switch (stack->GetTop()) {
    case QSCRIPT_TYPE_INT:
      return true;
    case QSCRIPT_TYPE_FLOAT: {
      float f;
      return stack->Pop(QSCRIPT_TYPE_FLOAT, &f) && stack->Push(typeId, qscript::Truncate(f));
    }
    case QSCRIPT_TYPE_STRING: {
      qstring s;
      if (!stack->Pop(QSCRIPT_TYPE_STRING, &s)) return false;
      return stack->Push(typeId, s.IsNumber() ? qscript::DigitsValue(s) : 0);
    }
    default:
      return false;
  }
}

bool QScriptStackTypeInt::PushConst(QScriptCodeReader* code) {
  std::int32_t v;
  if (!stack || !code->ReadInt(&v)) return false;
  value = v;
  return stack->Push(typeId, value);
}

bool QScriptStackTypeInt::PopCondition(bool* out) {
  if (!Pop()) return false;
  *out = value != 0;
  return true;
}

// Unlike ConvertTop this refuses a string, and does so before popping. A float loses its fraction:
// 2.9 is stored, and left on the stack, as 2.
bool QScriptStackTypeInt::Assign(int id) {
  if (!Bound()) return false;
  const int top = stack->GetTop();
  if (top == QSCRIPT_TYPE_INT) {
    if (!stack->Pop(typeId, &value)) return false;
  } else if (top == QSCRIPT_TYPE_FLOAT) {
    float f;
    if (!stack->Pop(QSCRIPT_TYPE_FLOAT, &f)) return false;
    value = qscript::Truncate(f);
  } else {
    return false;
  }
  return StoreAndPush(id);
}

bool QScriptStackTypeInt::OpAdd() {
  // An int followed by a string joins as text: 5 + "a" pushes the string "5a". The cached int is
  // not touched.
  if (stack && stack->GetTop() == typeId && stack->GetSecondType() == QSCRIPT_TYPE_STRING) {
    int left;
    qstring right;
    if (!stack->Pop(typeId, &left) || !stack->Pop(QSCRIPT_TYPE_STRING, &right)) return false;
    qstring text;
    qscript::AppendInt(&text, left);
    text += right;
    return stack->Push(QSCRIPT_TYPE_STRING, text);
  }
  return Arithmetic(qscript::ADD);
}

// Both types are checked before the first pop, so an unsupported pair leaves the stack as it was.
bool QScriptStackTypeInt::PopOperands(int* left, int* rightInt, float* rightFloat,
                                      bool* rightIsFloat) {
  if (!stack || stack->GetTop() != typeId) return false;
  const int rightType = stack->GetSecondType();
  *rightIsFloat = rightType == QSCRIPT_TYPE_FLOAT;
  if (rightType == QSCRIPT_TYPE_INT)
    return stack->Pop(typeId, left) && stack->Pop(QSCRIPT_TYPE_INT, rightInt);
  if (rightType == QSCRIPT_TYPE_FLOAT)
    return stack->Pop(typeId, left) && stack->Pop(QSCRIPT_TYPE_FLOAT, rightFloat);
  return false;
}

bool QScriptStackTypeInt::Arithmetic(qscript::Arith op) {
  int left = 0, right = 0;
  float rightFloat = 0;
  bool isFloat = false;
  if (!PopOperands(&left, &right, &rightFloat, &isFloat)) return false;
  // With a float on the right the result still becomes an int: 7 + 0.9 is 7.9, pushed as 7.
  value = isFloat ? qscript::Truncate(qscript::FloatArith(op, static_cast<float>(left), rightFloat))
                  : qscript::IntArith(op, left, right);
  return stack->Push(typeId, value);
}

bool QScriptStackTypeInt::Relation(qscript::Compare op) {
  int left = 0, right = 0;
  float rightFloat = 0;
  bool isFloat = false;
  if (!PopOperands(&left, &right, &rightFloat, &isFloat)) return false;
  // The int is rounded to single precision first, so 16777217 is compared with a float as
  // 16777216.
  value = isFloat ? qscript::Relation(op, static_cast<float>(left), rightFloat)
                  : qscript::Relation(op, left, right);
  return stack->Push(typeId, value);
}

bool QScriptStackTypeInt::Logic(bool both) {
  int left = 0, right = 0;
  float rightFloat = 0;
  bool isFloat = false;
  if (!PopOperands(&left, &right, &rightFloat, &isFloat)) return false;
  // Both operands are already off the stack here, so the right one is consumed even when the left
  // decides the result.
  const bool r = isFloat ? rightFloat != 0.0f : right != 0;
  value = both ? (left != 0 && r) : (left != 0 || r);
  return stack->Push(typeId, value);
}
