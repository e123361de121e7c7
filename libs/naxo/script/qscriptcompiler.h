// Turns a script source file (.rsx, with its imports) into a compiled script (.rcx) that the
// virtual machine runs. A host keeps one compiler over its signature and tables.
#pragma once

#include <memory>

#include "naxo/core/qstring.h"
#include "naxo/script/qscripttypeid.h"

class QScript;
class QScriptCodeGenerator;
class QScriptExFuncInterpreter;
class QScriptExFuncTable;
class QScriptTypeManager;

class QScriptCompiler {
 public:
  QScriptCompiler(const QScriptSignature& signature, QScriptExFuncInterpreter* interpreter,
                  QScriptExFuncTable* functions, QScriptTypeManager* types);
  ~QScriptCompiler();
  QScriptCompiler(const QScriptCompiler&) = delete;
  QScriptCompiler& operator=(const QScriptCompiler&) = delete;

  bool Compile(const char* source, const char* destination);
  // The parse errors of the last compile, one line each.
  void GetErrorText(qstring* out) const;
  QScript* GetParseState() const { return parse.get(); }
  const QScriptSignature& GetSignature() const { return signature; }

 private:
  QScriptSignature signature;
  QScriptExFuncTable* functions;
  QScriptTypeManager* types;
  QScriptExFuncInterpreter* interpreter;
  std::unique_ptr<QScript> parse;
  std::unique_ptr<QScriptCodeGenerator> generator;
};
