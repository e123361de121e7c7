// Writes the block tree of a parsed script as a compiled script file in one walk. Jump
// targets not yet known are written as placeholders and patched when the target is reached.
// The code is built in memory and lands in the destination by a rename, so a failed
// compile never leaves a partial file behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "naxo/script/qscriptcompblocks.h"
#include "naxo/script/qscripttypeid.h"

// Writes all the bytes to the descriptor; false when any could not be written.
bool QScriptWriteAll(int fd, const std::vector<unsigned char>& bytes);

class QScriptCodeGenerator {
 public:
  explicit QScriptCodeGenerator(const QScriptSignature& sig) : signature(sig) {}

  bool Generate(const char* path, QScriptCompBlocks::Scope* root);
  // The code of the last Generate (also when it failed).
  const std::vector<unsigned char>& GetCode() const { return code; }

 private:
  bool WalkScope(QScriptCompBlocks::Scope* scope);
  bool Emit(QScriptCompBlocks::BaseBlock* block, int* counter);
  void Word(std::int32_t w);
  void Patch(int at, std::int32_t w);
  bool WriteFile(const char* path) const;

  QScriptSignature signature;
  std::vector<unsigned char> code;
};
