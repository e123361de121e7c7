// The two external functions every script host has: opening a file for writing
// ("open.$.at.$") and writing a string into it ("write.$.in.$"). Files are written only
// inside the file type's base folder.
#pragma once

#include <vector>

#include "naxo/core/qstring.h"
#include "naxo/script/qscriptexfuncinterpreter.h"

class QScriptExFuncTable;
class QScriptStack;

enum QScriptFileFunctionId { QSCRIPT_FILE_OPEN = 1000000000, QSCRIPT_FILE_WRITE = 1000000001 };

bool QScriptDescribeFileFunction(int id, qstring* pattern, int* returnType,
                                 std::vector<int>* paramTypes, qstring* description);
bool QScriptRegisterFileFunction(QScriptExFuncInterpreter* interpreter, int id,
                                 QScriptExFuncExpansion expansion);
// The compiled forms: open stores the new file into its variable argument; write takes the
// file from its variable argument. Both refuse another kind of argument there.
bool QScriptExpandFileOpen(int id, QScriptCompBlocks::FunctionCall* block,
                           std::vector<QScriptCompBlocks::BaseBlock*>* arguments);
bool QScriptExpandFileWrite(int id, QScriptCompBlocks::FunctionCall* block,
                            std::vector<QScriptCompBlocks::BaseBlock*>* arguments);
void QScriptRegisterFileFunctions(QScriptExFuncInterpreter* interpreter);
void QScriptRegisterFileCallbacks(QScriptExFuncTable* table);

bool QScriptFileOpen(QScriptStack* stack, void* owner);
bool QScriptFileWrite(QScriptStack* stack, void* owner);
