// The common store under the script's operand, variable and shared stacks: one block of
// bytes allocated up front and a count of the bytes in use. The stacks above it keep the
// records that say which value lies where.
#pragma once

#include <memory>

class QScriptStackBase {
 public:
  static constexpr int kBlockBytes = 64000;

  explicit QScriptStackBase(int bytes = kBlockBytes);
  virtual ~QScriptStackBase();
  QScriptStackBase(const QScriptStackBase&) = delete;
  QScriptStackBase& operator=(const QScriptStackBase&) = delete;

  int GetUsedBytes() const { return usedBytes; }
  // True when `more` bytes still fit into the block; otherwise warns and refuses.
  bool CheckStackSize(int more) const;

 protected:
  int usedBytes = 0;
  int capacity = 0;
  std::unique_ptr<unsigned char[]> data;
};
