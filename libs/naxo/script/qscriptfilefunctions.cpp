/*
 * Ties two script functions to both the compiler and the run time. Registration gives the
 * interpreter each call's pattern and types, expansion turns a parsed call into blocks, and the
 * callbacks do the work on the script stack. The same id must be used in all three, since the
 * compiled call carries only that. The order in which an expansion lays out its arguments must
 * also fit the order in which the callback pops them.
 */
#include "naxo/script/qscriptfilefunctions.h"

#include "naxo/core/qdebug.h"
#include "naxo/script/qscriptcompblocks.h"
#include "naxo/script/qscriptexfunctable.h"
#include "naxo/script/qscriptstack.h"
#include "naxo/script/qscriptstacktypefile.h"
#include "naxo/script/qscripttypemanager.h"

// Parameter types are listed in the order of the "$" marks in the pattern. Both functions return
// void, as open hands back its file through the variable argument. An unknown id leaves an empty
// pattern and no parameters, and does not touch description.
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
  // The lookup comes before any call on the interpreter, so an unknown id registers nothing.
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

bool QScriptExpandFileOpen(int id, QScriptCompBlocks::FunctionCall* block,
                           std::vector<QScriptCompBlocks::BaseBlock*>* arguments) {
  using namespace QScriptCompBlocks;
  // Checked before anything is appended, so a refused call leaves the block as it was. The
  // variable must be first here because the file is assigned to it.
  if (arguments->size() != 2 || !(*arguments)[0] || (*arguments)[0]->type != kVariableCall)
    return false;
  // The order is path, external call, assignment, pop. The path is then on top when
  // QScriptFileOpen pops it, and the file which that pushes is the value assigned. The variable
  // itself is only the assignment's target and is not added as a block of its own.
  block->blocks.push_back((*arguments)[1]);
  block->blocks.push_back(new ExternalFunc(id));
  auto* store = new Operator(kOpAssign);
  store->left = (*arguments)[0];
  block->blocks.push_back(store);
  // The stored file stays on the operand stack after "="; the call has no value, so it goes
  // here, or every open would leave one entry behind.
  block->blocks.push_back(new PopTop(nullptr, 1));
  return true;
}

bool QScriptExpandFileWrite(int id, QScriptCompBlocks::FunctionCall* block,
                            std::vector<QScriptCompBlocks::BaseBlock*>* arguments) {
  using namespace QScriptCompBlocks;
  if (arguments->size() != 2 || !(*arguments)[1] || (*arguments)[1]->type != kVariableCall)
    return false;
  // Text goes first and the file second, so the file is on top; QScriptFileWrite pops them in
  // reverse. That callback pushes nothing, so no PopTop follows as it does for open.
  block->blocks.push_back((*arguments)[0]);
  block->blocks.push_back((*arguments)[1]);
  block->blocks.push_back(new ExternalFunc(id));
  return true;
}

void QScriptRegisterFileFunctions(QScriptExFuncInterpreter* interpreter) {
  QScriptRegisterFileFunction(interpreter, QSCRIPT_FILE_OPEN, QScriptExpandFileOpen);
  QScriptRegisterFileFunction(interpreter, QSCRIPT_FILE_WRITE, QScriptExpandFileWrite);
}

void QScriptRegisterFileCallbacks(QScriptExFuncTable* table) {
  table->Add(QSCRIPT_FILE_OPEN, QScriptFileOpen);
  table->Add(QSCRIPT_FILE_WRITE, QScriptFileWrite);
}

namespace {

// Gives null for a null stack, a missing type manager or a type of another class. Both callbacks
// test this before they pop, so that failure leaves the stack unchanged.
QScriptStackTypeFile* FileType(QScriptStack* stack) {
  QScriptTypeManager* types = stack ? stack->GetTypeManager() : nullptr;
  return types ? dynamic_cast<QScriptStackTypeFile*>(types->Find(QSCRIPT_TYPE_FILE)) : nullptr;
}

}  // namespace

bool QScriptFileOpen(QScriptStack* stack, void* /*owner*/) {
  QScriptStackTypeFile* files = FileType(stack);
  qstring path;
  if (!files || !stack->Pop(QSCRIPT_TYPE_STRING, &path)) return false;
  // The result of Open is pushed as it comes, without a test here.
  return stack->Push(QSCRIPT_TYPE_FILE, files->Open(path));
}

bool QScriptFileWrite(QScriptStack* stack, void* /*owner*/) {
  QScriptStackTypeFile* files = FileType(stack);
  int handle = 0;
  qstring text;
  if (!files || !stack->Pop(QSCRIPT_TYPE_FILE, &handle) || !stack->Pop(QSCRIPT_TYPE_STRING, &text))
    return false;
  // Only a missing file type or a failed pop makes the callback return false. A handle that Get
  // does not resolve, or a write that fails, is passed over and the callback still returns true.
  if (QScriptFile* f = files->Get(handle)) f->Write(text.cstr(), text.GetLength());
  return true;
}
