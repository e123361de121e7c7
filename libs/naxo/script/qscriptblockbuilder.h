// Owns the block tree of the script being compiled and turns each construct the parser
// recognises into blocks: variable definitions with their ids, scopes, jumps and labels, the
// call and return sequences of script functions, and the removal of variables at the end
// of their scope.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "naxo/script/qscriptcompblocks.h"

class QScriptTypeContext;

enum QScriptScopeKind {
  QSCRIPT_SCOPE_PLAIN = 0,
  QSCRIPT_SCOPE_FUNCTION = 1,
  QSCRIPT_SCOPE_IF = 2,
  QSCRIPT_SCOPE_ELSE = 3,
  QSCRIPT_SCOPE_ELSEIF = 4,
  QSCRIPT_SCOPE_WHILE = 5
};

struct QScriptFunctionDesc {
  ~QScriptFunctionDesc() {
    for (QScriptCompBlocks::VariableDef* p : ownedParams)
      delete p;
  }
  std::vector<QScriptCompBlocks::VariableDef*> parameters;
  // Parameters not (or not yet) handed to a scope; deleted with the descriptor.
  std::vector<QScriptCompBlocks::VariableDef*> ownedParams;
  QScriptCompBlocks::PushMemAddress* entry = nullptr;
  int returnType = 10000;
  int returnWidth = 0;
};

// The 32-bit hash that gives a shared variable its id in every script.
int QScriptSharedHash(const char* name);

class QScriptBlockBuilder {
 public:
  // The deepest nesting of scopes a script may have.
  static constexpr int kMaxScopeDepth = 256;

  explicit QScriptBlockBuilder(QScriptTypeContext* types);
  ~QScriptBlockBuilder();
  QScriptBlockBuilder(const QScriptBlockBuilder&) = delete;
  QScriptBlockBuilder& operator=(const QScriptBlockBuilder&) = delete;

  // Takes the block; false (block not taken) when a shared variable's ids are in use.
  bool AddBlock(QScriptCompBlocks::BaseBlock* block);
  void OpenScope(const char* name, int kind, QScriptCompBlocks::BaseBlock* closing);
  bool CloseScope();
  void BeginIf(QScriptCompBlocks::BaseBlock* condition);
  // Takes the condition (when given) only on success.
  bool BeginElse(QScriptCompBlocks::BaseBlock* condition);
  void BeginWhile(QScriptCompBlocks::BaseBlock* condition, QScriptCompBlocks::BaseBlock* step);
  // Takes the descriptor in every case.
  bool BeginFunction(const char* name, QScriptFunctionDesc* desc);
  bool AddReturn(QScriptCompBlocks::BaseBlock* value);
  // Takes the arguments on success.
  bool AddFunctionCall(const char* name, std::vector<QScriptCompBlocks::BaseBlock*>* args);

  QScriptFunctionDesc* FindFunction(const char* name) const;
  QScriptCompBlocks::VariableDef* FindVariable(const char* name) const;
  QScriptCompBlocks::VariableDef* FindLocal(const char* name) const;
  QScriptCompBlocks::VariableDef* FindGlobal(const char* name) const;
  bool IsNameFree(const char* name) const;
  QScriptCompBlocks::BaseBlock* TakeLastBlock();
  QScriptCompBlocks::BaseBlock* PeekLastBlock() const;

  bool RemoveVariable(const char* name, bool drop);
  void RemoveScopeVariables(QScriptCompBlocks::Scope* scope);
  void RemoveAllScopeVariables();
  void RemoveCurrentVariables() { RemoveScopeVariables(current); }
  void BeginLock();
  void EndLock();

  bool AddFunctionSkips();
  bool AddMainEntry();
  bool RemoveGlobals();

  void PrintScope(const QScriptCompBlocks::Scope* scope, std::string* indent) const;
  QScriptCompBlocks::Scope* GetRoot() const { return root; }
  QScriptCompBlocks::Scope* GetCurrentScope() const { return current; }
  QScriptFunctionDesc* GetCurrentFunction() const { return currentFunction; }
  int GetScopeDepth() const { return depth; }

 private:
  bool IdTaken(int first, int count) const;
  void AppendJump(QScriptCompBlocks::PushMemAddress* label, QScriptCompBlocks::BaseBlock* condition,
                  int tag = 0);
  void CloseFunction();

  QScriptTypeContext* types;
  QScriptCompBlocks::Scope* root;
  QScriptCompBlocks::Scope* current;
  std::vector<QScriptCompBlocks::VariableDef*> locals;
  std::vector<QScriptCompBlocks::VariableDef*> globals;
  std::vector<int> lockMarks;
  std::map<std::string, std::unique_ptr<QScriptFunctionDesc>> functions;
  QScriptFunctionDesc* currentFunction = nullptr;
  int nextId = 0;
  int depth = 0;
  // Every id a definition occupies, so that a new one is checked without walking the tree.
  std::map<int, int> usedIds;
};
