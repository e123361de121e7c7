// The script bindings of the simulator: the four pointer types (physics bodies, cars,
// movable track objects, scene nodes), the description table of the application functions
// with their callbacks, and the documentation writers.
//
// A pointer value is checked before use: its kind by the stack's type id, and the object
// itself against what the race still holds (a car must be one of the scene's cars, a body
// the body of one of them), so a value kept from before a car went away finds nothing.
#pragma once

#include <vector>

#include "naxo/core/qstring.h"

class QScriptExFuncInterpreter;
class QScriptExFuncTable;
class QScriptTypeManager;

enum RScriptPointerType { RSCRIPT_PBODY = 1, RSCRIPT_RCAR = 2, RSCRIPT_RMOVABLE = 3, RSCRIPT_RNODE = 4 };

bool tvGetScriptFunctionDesc(int id, qstring* pattern, int* returnType, std::vector<int>* args,
                             qstring* comment);
// Every id of the description table, in the table's order.
const std::vector<int>& tvScriptFunctionIds();
void tvRegisterScriptCallbacks(QScriptExFuncTable* table);
void tvRegisterScriptFunctions(QScriptExFuncInterpreter* interpreter);
bool tvRegisterScriptFunction(QScriptExFuncInterpreter* interpreter, int id, bool withWait);
void tvRegisterScriptTypes(QScriptTypeManager* types);
bool tvWriteScriptFuncDoc(const char* fileName, QScriptTypeManager* types);
bool tvWriteScriptTypeDoc(const char* fileName, QScriptTypeManager* types);
