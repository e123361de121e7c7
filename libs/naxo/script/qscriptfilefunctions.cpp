#include "naxo/script/qscriptfilefunctions.h"

#include "naxo/core/qdebug.h"
#include "naxo/script/qscriptexfunctable.h"
#include "naxo/script/qscriptstack.h"
#include "naxo/script/qscriptstacktypefile.h"
#include "naxo/script/qscripttypemanager.h"

bool QScriptDescribeFileFunction(int id, qstring* pattern, int* returnType,
                                 std::vector<int>* paramTypes, qstring* description) {
  paramTypes->clear();
  *pattern = "";
  *returnType = QSCRIPT_TYPE_VOID;
  if (id == QSCRIPT_FILE_OPEN) {
    *pattern = "open.$.at.$";
    *description = "Open file at location.";
    *paramTypes = {QSCRIPT_TYPE_FILE, QSCRIPT_TYPE_STRING};
    return true;
  }
  if (id == QSCRIPT_FILE_WRITE) {
    *pattern = "write.$.in.$";
    *description = "Write string to file.";
    *paramTypes = {QSCRIPT_TYPE_STRING, QSCRIPT_TYPE_FILE};
    return true;
  }
  return false;
}

bool QScriptRegisterFileFunction(QScriptExFuncInterpreter* interpreter, int id,
                                 QScriptExFuncExpansion expansion) {
  qstring pattern, description;
  int returnType = QSCRIPT_TYPE_VOID;
  std::vector<int> params;
  if (!QScriptDescribeFileFunction(id, &pattern, &returnType, &params, &description)) {
    qerr("Function with id %d does not exist", id);
    return false;
  }
  interpreter->AddExtFunc(id, expansion, pattern.cstr());
  interpreter->SetReturnType(id, returnType, 1);
  for (int type : params)
    interpreter->AddParam(id, type, 1);
  return true;
}

void QScriptRegisterFileFunctions(QScriptExFuncInterpreter* interpreter) {
  // The compiler's expansions, which store the opened file into the script's variable, come
  // with the compiler; until then the calls expand in the default way.
  QScriptRegisterFileFunction(interpreter, QSCRIPT_FILE_OPEN, nullptr);
  QScriptRegisterFileFunction(interpreter, QSCRIPT_FILE_WRITE, nullptr);
}

void QScriptRegisterFileCallbacks(QScriptExFuncTable* table) {
  table->Add(QSCRIPT_FILE_OPEN, QScriptFileOpen);
  table->Add(QSCRIPT_FILE_WRITE, QScriptFileWrite);
}

namespace {

QScriptStackTypeFile* FileType(QScriptStack* stack) {
  QScriptTypeManager* types = stack ? stack->GetTypeManager() : nullptr;
  return types ? dynamic_cast<QScriptStackTypeFile*>(types->Find(QSCRIPT_TYPE_FILE)) : nullptr;
}

}  // namespace

bool QScriptFileOpen(QScriptStack* stack, void* /*owner*/) {
  QScriptStackTypeFile* files = FileType(stack);
  qstring path;
  if (!files || !stack->Pop(QSCRIPT_TYPE_STRING, &path)) return false;
  return stack->Push(QSCRIPT_TYPE_FILE, files->Open(path));
}

bool QScriptFileWrite(QScriptStack* stack, void* /*owner*/) {
  QScriptStackTypeFile* files = FileType(stack);
  int handle = 0;
  qstring text;
  if (!files || !stack->Pop(QSCRIPT_TYPE_FILE, &handle) || !stack->Pop(QSCRIPT_TYPE_STRING, &text))
    return false;
  if (QScriptFile* f = files->Get(handle)) f->Write(text.cstr(), text.GetLength());
  return true;
}
