/*
 * Converts, assigns, joins and compares script text on the operand stack. Operators expect the
 * left string on top and the right operand beneath it. PopAsText is the shared route by which ints
 * and floats become text, while Compare goes the other way and reads the text as a number.
 */
#include "naxo/script/qscriptstacktypestring.h"

#include "naxo/script/qscriptcodereader.h"
#include "naxo/script/qscriptnumeric.h"

// Uses the stack without a null check, so callers must test it first.
bool QScriptStackTypeString::PopAsText(qstring* text) {
  switch (stack->GetTop()) {
    case QSCRIPT_TYPE_STRING:
      return stack->Pop(QSCRIPT_TYPE_STRING, text);
    case QSCRIPT_TYPE_FLOAT: {
      float f;
      if (!stack->Pop(QSCRIPT_TYPE_FLOAT, &f)) return false;
      *text = "";
      // The target is emptied first because callers may pass the cached value, which still holds
      // earlier text.
      qscript::AppendFloat(text, f);
      return true;
    }
    case QSCRIPT_TYPE_INT: {
      int i;
      if (!stack->Pop(QSCRIPT_TYPE_INT, &i)) return false;
      *text = "";
      qscript::AppendInt(text, i);
      return true;
    }
    default:
      return false;
  }
}

bool QScriptStackTypeString::ConvertTop() {
  if (!stack) return false;
  if (stack->GetTop() == QSCRIPT_TYPE_STRING) return true;
  return PopAsText(&value) && stack->Push(typeId, value);
}

bool QScriptStackTypeString::PushConst(QScriptCodeReader* code) {
  if (!stack || !code->ReadString(&value)) return false;
  return stack->Push(typeId, value);
}

bool QScriptStackTypeString::Assign(int id) {
  if (!Bound() || !PopAsText(&value)) return false;
  return StoreAndPush(id);
}

bool QScriptStackTypeString::OpAdd() {
  if (!stack || stack->GetTop() != typeId) return false;
  const int rightType = stack->GetSecondType();
  // The right type is checked before anything is popped, so a refused operand leaves the left
  // string in place.
  if (rightType != QSCRIPT_TYPE_STRING && rightType != QSCRIPT_TYPE_FLOAT &&
      rightType != QSCRIPT_TYPE_INT)
    return false;
  qstring left;
  qstring right;
  if (!stack->Pop(typeId, &left) || !PopAsText(&right)) return false;
  left += right;
  return stack->Push(typeId, left);
}

// The result stays 0 when text that is no number meets a number, so both == and != then yield 0.
bool QScriptStackTypeString::Compare(bool notEqual) {
  if (!stack || stack->GetTop() != typeId) return false;
  const int rightType = stack->GetSecondType();
  qstring left;
  int result = 0;
  if (rightType == QSCRIPT_TYPE_STRING) {
    qstring right;
    if (!stack->Pop(typeId, &left) || !stack->Pop(QSCRIPT_TYPE_STRING, &right)) return false;
    result = (left == right) != notEqual;
  } else if (rightType == QSCRIPT_TYPE_INT) {
    int right;
    if (!stack->Pop(typeId, &left) || !stack->Pop(QSCRIPT_TYPE_INT, &right)) return false;
    // A text that is no number is neither equal nor unequal to a number.
    if (left.IsNumber()) {
      // Stopping once the value passes INT_MAX keeps long digit strings from overflowing v. "007"
      // equals 7, while "2147483648" ends with fits false and equals no int.
      long long v = 0;
      bool fits = true;
      for (const char* p = left.cstr(); *p && fits; p++) {
        v = v * 10 + (*p - '0');
        fits = v <= INT_MAX;
      }
      const bool equal = fits && v == right;
      result = equal != notEqual;
    }
  } else if (rightType == QSCRIPT_TYPE_FLOAT) {
    float right;
    if (!stack->Pop(typeId, &left) || !stack->Pop(QSCRIPT_TYPE_FLOAT, &right)) return false;
    if (left.IsFloat()) result = (qscript::FloatTextValue(left) == right) != notEqual;
  } else {
    return false;
  }
  // A comparison yields an int, so it is pushed under the int type and not under typeId.
  return stack->Push(QSCRIPT_TYPE_INT, result);
}
