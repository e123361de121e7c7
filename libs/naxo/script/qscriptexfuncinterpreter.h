// The compile side of a host's external functions: for each function id its call pattern
// (words and "$" for each parameter, joined by "."), parameter types and widths, return type
// and width, and an optional expansion that the compiler uses to build the call's code.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "naxo/core/qstring.h"

class QScriptCompBlock;

using QScriptExFuncExpansion = bool (*)(int id, QScriptCompBlock* block,
                                        std::vector<QScriptCompBlock*>* arguments);

struct QScriptExFuncDesc {
  QScriptExFuncExpansion expansion = nullptr;
  qstring pattern;
  std::vector<int> paramTypes;
  std::vector<int> paramWidths;
  int returnType = 10001;
  int returnWidth = 0;
};

class QScriptExFuncInterpreter {
 public:
  // Registers the compile side of the built-in file functions.
  QScriptExFuncInterpreter();

  bool AddExtFunc(int id, QScriptExFuncExpansion expansion, const char* pattern);
  bool SetReturnType(int id, int type, int width);
  bool SetReturnWidth(int id, int n);
  bool AddParam(int id, int type, int width);
  bool HasPatternPrefix(const char* text) const;
  std::vector<int> FindIdsByPattern(const char* text) const;
  std::vector<int> FindIdsByPrefix(const char* text) const;
  qstring GetPattern(int id) const;
  std::vector<int> GetParamTypes(int id) const;
  std::vector<int> GetParamWidths(int id) const;
  int GetReturnType(int id) const;
  int GetReturnWidth(int id) const;
  QScriptExFuncExpansion GetExpansion(int id) const;

 private:
  const QScriptExFuncDesc* Find(int id) const;
  QScriptExFuncDesc* Find(int id);

  std::map<int, std::unique_ptr<QScriptExFuncDesc>> functions;
};
