// The compile side of a host's external functions: for each function id its call pattern
// (words and "$" for each parameter, joined by "."), parameter types and widths, return type
// and width, and an optional expansion that the compiler uses to build the call's code.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "naxo/core/qstring.h"

namespace QScriptCompBlocks {
struct BaseBlock;
struct FunctionCall;
}  // namespace QScriptCompBlocks

// Fills the call's block list from the argument blocks. On success the call owns every
// argument block (the list keeps pointing at them); on failure none was taken.
using QScriptExFuncExpansion = bool (*)(int id, QScriptCompBlocks::FunctionCall* block,
                                        std::vector<QScriptCompBlocks::BaseBlock*>* arguments);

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
  // The compiled form of a call: the function's own expansion, or the default one. False
  // for an unknown id.
  bool Expand(int id, QScriptCompBlocks::FunctionCall* block,
              std::vector<QScriptCompBlocks::BaseBlock*>* arguments) const;
  // The arguments in order, then the "extfunc" of the id.
  static bool DefaultExpansion(std::vector<QScriptCompBlocks::BaseBlock*>* arguments, int id,
                               QScriptCompBlocks::FunctionCall* block);

 private:
  const QScriptExFuncDesc* Find(int id) const;
  QScriptExFuncDesc* Find(int id);

  std::map<int, std::unique_ptr<QScriptExFuncDesc>> functions;
};
