/*
 * Runs one compile in two stages: a fresh parse state loads the source, and only if that succeeds
 * does a fresh generator write the builder's tree to the destination.
 */
#include "naxo/script/qscriptcompiler.h"

#include "naxo/script/qscript.h"
#include "naxo/script/qscriptcodegenerator.h"

QScriptCompiler::QScriptCompiler(const QScriptSignature& sig, QScriptExFuncInterpreter* interp,
                                 QScriptExFuncTable* table, QScriptTypeManager* typeManager)
    : signature(sig),
      functions(table),
      types(typeManager),
      interpreter(interp),
      parse(std::make_unique<QScript>(sig, interp, table, typeManager)) {}

// Defined here because the header only declares QScript and QScriptCodeGenerator, and unique_ptr
// needs the complete types to delete them.
QScriptCompiler::~QScriptCompiler() = default;

bool QScriptCompiler::Compile(const char* source, const char* destination) {
  // Replacing the parse state keeps errors of an earlier compile out of GetErrorText.
  parse = std::make_unique<QScript>(signature, interpreter, functions, types);
  if (!parse->LoadScript(source)) return false;
  generator = std::make_unique<QScriptCodeGenerator>(signature);
  return generator->Generate(destination, parse->GetBuilder()->GetRoot());
}

void QScriptCompiler::GetErrorText(qstring* out) const {
  *out = "";
  if (parse) parse->GetErrors()->Report(out);
}
