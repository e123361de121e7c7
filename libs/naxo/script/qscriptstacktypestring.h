// The script's "string" type: 8-bit text. + appends a string, an int or a float ("%f");
// == and != compare with strings byte for byte and with numbers through the text's value
// when the text is a number. A string has no truth value.
#pragma once

#include "naxo/script/qscriptstacktypevalue.h"

class QScriptStackTypeString : public QScriptStackTypeValue<qstring> {
 public:
  QScriptStackTypeString() : QScriptStackTypeValue<qstring>(QSCRIPT_TYPE_STRING) {}

  qstring GetName() const override { return "string"; }
  bool IsShareable() const override { return true; }
  qstring GetDescription() const override { return "Basic string type."; }
  bool ConvertTop() override;
  bool PushConst(QScriptCodeReader* code) override;
  bool Assign(int id) override;
  bool OpAdd() override;
  bool OpEqual() override { return Compare(false); }
  bool OpNotEqual() override { return Compare(true); }

 private:
  // Pops a string, float or int from the top into text; false for another type.
  bool PopAsText(qstring* text);
  bool Compare(bool notEqual);
};
