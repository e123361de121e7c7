// The compiler's type questions. There is no table of operator signatures: whether an
// operator exists for two types, and what it yields, is found by running a tiny compiled
// program in a private machine, so the value types (and a host's own types) decide.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qstring.h"
#include "naxo/script/qscripttypeid.h"

class QScriptExFuncTable;
class QScriptTypeManager;
class QScriptVirtualMachine;
namespace QScriptCompBlocks {
struct BaseBlock;
struct Operator;
}  // namespace QScriptCompBlocks

class QScriptTypeContext {
 public:
  static constexpr int kTempNames = 100;

  QScriptTypeContext(const QScriptSignature& signature, QScriptExFuncTable* functions,
                     QScriptTypeManager* types);
  ~QScriptTypeContext();
  QScriptTypeContext(const QScriptTypeContext&) = delete;
  QScriptTypeContext& operator=(const QScriptTypeContext&) = delete;

  int GetBlockType(QScriptCompBlocks::BaseBlock* block);
  bool GetBlockType(QScriptCompBlocks::BaseBlock* block, int* out) {
    *out = GetBlockType(block);
    return *out != QSCRIPT_TYPE_NONE;
  }
  bool InferOperatorType(QScriptCompBlocks::Operator* op);
  bool CanConvert(int target, int source);
  bool CanAssign(QScriptCompBlocks::BaseBlock* block, int type);
  int GetTypeID(const char* name) const;
  qstring GetTypeName(int typeId) const;
  bool IsShareable(int typeId) const;
  // The temporary program's name for number i.
  std::string TempName(int i) const;

 private:
  // Writes the program to the first temporary name that can be created afresh; its name, or
  // "" when none could be.
  std::string WriteProgram(const std::vector<unsigned char>& code);
  // The header of a temporary program.
  std::vector<unsigned char> Header() const;

  std::unique_ptr<QScriptVirtualMachine> machine;
  QScriptTypeManager* types;
  QScriptSignature signature;
};
