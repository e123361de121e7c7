// The block tree of a script between parsing and code generation. A block is a plain record
// with a type number; the code generator and the type queries switch on it. Blocks delete
// what they own (see each type) and never what they only refer to.
#pragma once

#include <string>
#include <vector>

#include "naxo/core/qstring.h"

namespace QScriptCompBlocks {

enum BlockType {
  kVariableDef = 0,
  kOperator = 1,
  kConstant = 2,
  kArrayDecl = 3,
  kVariableCall = 4,
  kFunctionCall = 5,
  kCopyTopStack = 6,
  kConvert = 7,
  kSwizzle = 8,
  kExternalFunc = 9,
  kVariableRemove = 10,
  kPopTop = 11,
  kStackObjToTop = 12,
  kGoto = 13,
  kVarLock = 14,
  kVarUnLock = 15,
  kPushMemWriter = 16,
  kPushMemAddress = 17,
  kInterrupt = 18,
  kScope = 19
};

enum OperatorKind {
  kOpMod = 0,
  kOpMul = 1,
  kOpDiv = 2,
  kOpAdd = 3,
  kOpSub = 4,
  kOpEqual = 5,
  kOpNotEqual = 6,
  kOpLess = 7,
  kOpGreater = 8,
  kOpLessEqual = 9,
  kOpGreaterEqual = 10,
  kOpOr = 11,
  kOpAnd = 12,
  kOpAssign = 13
};

struct BaseBlock {
  explicit BaseBlock(int t, BaseBlock* c = nullptr) : type(t), child(c) {}
  virtual ~BaseBlock() { delete child; }
  BaseBlock(const BaseBlock&) = delete;
  BaseBlock& operator=(const BaseBlock&) = delete;
  // A deep copy of an expression block; null for the blocks that have none.
  virtual BaseBlock* Clone() const { return nullptr; }

  int type;
  int level = 0;
  BaseBlock* child;

 protected:
  BaseBlock* CloneChild() const { return child ? child->Clone() : nullptr; }
};

struct VariableDef : BaseBlock {
  VariableDef(int typeId_, const char* name_, int arraySize_)
      : BaseBlock(kVariableDef), name(name_), typeId(typeId_), arraySize(arraySize_) {}
  explicit VariableDef(const char* name_) : VariableDef(10000, name_, 0) {}
  std::string name;
  int section = 0;
  int typeId;
  int variableId = 0;
  int arraySize;
};

struct Operator : BaseBlock {
  explicit Operator(int kind_) : BaseBlock(kOperator), kind(kind_) {}
  ~Operator() override {
    delete left;
    delete right;
  }
  BaseBlock* Clone() const override;
  int kind;
  BaseBlock* left = nullptr;
  BaseBlock* right = nullptr;
  int resultType = 10000;
  int width = 0;
};

struct Constant : BaseBlock {
  Constant(int typeId_, const char* text_) : BaseBlock(kConstant), typeId(typeId_), text(text_) {}
  BaseBlock* Clone() const override;
  int typeId;
  std::string text;
};

struct ArrayDecl : BaseBlock {
  explicit ArrayDecl(int elementType_) : BaseBlock(kArrayDecl), elementType(elementType_) {}
  ~ArrayDecl() override { delete items[0]; }
  BaseBlock* Clone() const override;
  // Takes the block when no item is stored yet; otherwise refuses (the caller keeps it).
  bool Add(BaseBlock* block);
  int elementType;
  int itemCount = 0;
  BaseBlock* items[1] = {nullptr};
};

struct VariableCall : BaseBlock {
  explicit VariableCall(VariableDef* def) : BaseBlock(kVariableCall), definition(def) {}
  ~VariableCall() override { delete indexes[0]; }
  BaseBlock* Clone() const override;
  // Only an array variable takes one index.
  bool AddIndex(BaseBlock* block);
  VariableDef* definition;
  BaseBlock* indexes[1] = {nullptr};
  int indexCount = 0;
};

struct FunctionCall : BaseBlock {
  FunctionCall(int resultType_, int second_, const char* name_)
      : BaseBlock(kFunctionCall), resultType(resultType_), second(second_), name(name_) {}
  ~FunctionCall() override {
    for (BaseBlock* b : blocks)
      delete b;
  }
  BaseBlock* Clone() const override;
  int resultType;
  int second;
  std::string name;
  std::vector<BaseBlock*> blocks;
};

struct CopyTopStack : BaseBlock {
  CopyTopStack(BaseBlock* operand, int count_) : BaseBlock(kCopyTopStack, operand), count(count_) {}
  BaseBlock* Clone() const override { return new CopyTopStack(CloneChild(), count); }
  int count;
};

struct Convert : BaseBlock {
  Convert(int target_, BaseBlock* operand) : BaseBlock(kConvert, operand), target(target_) {}
  BaseBlock* Clone() const override { return new Convert(target, CloneChild()); }
  int target;
};

struct Swizzle : BaseBlock {
  Swizzle() : BaseBlock(kSwizzle) {}
  // Owns its source and its elements: nothing else refers to the index blocks, and leaving
  // them to the caller lost them.
  ~Swizzle() override {
    for (BaseBlock* e : elements)
      delete e;
  }
  int swizzleType = 10000;
  void* reserved = nullptr;
  std::vector<BaseBlock*> elements;
  int reserved2 = 0;
};

struct ExternalFunc : BaseBlock {
  explicit ExternalFunc(int id_) : BaseBlock(kExternalFunc), id(id_) {}
  BaseBlock* Clone() const override { return new ExternalFunc(id); }
  int id;
};

struct VariableRemove : BaseBlock {
  explicit VariableRemove(VariableDef* def) : BaseBlock(kVariableRemove), definition(def) {}
  VariableDef* definition;
};

struct PopTop : BaseBlock {
  PopTop(BaseBlock* operand, int count_) : BaseBlock(kPopTop, operand), count(count_) {}
  int count;
};

struct StackObjToTop : BaseBlock {
  StackObjToTop(int position_, BaseBlock* operand_)
      : BaseBlock(kStackObjToTop), position(position_), operand(operand_) {}
  ~StackObjToTop() override { delete operand; }
  int position;
  BaseBlock* operand;
};

struct Goto : BaseBlock {
  Goto() : BaseBlock(kGoto) {}
};
struct VarLock : BaseBlock {
  VarLock() : BaseBlock(kVarLock) {}
};
struct VarUnLock : BaseBlock {
  VarUnLock() : BaseBlock(kVarUnLock) {}
};
struct Interrupt : BaseBlock {
  Interrupt() : BaseBlock(kInterrupt) {}
};

struct PushMemAddress;

struct PushMemWriter : BaseBlock {
  explicit PushMemWriter(int tag_) : BaseBlock(kPushMemWriter), tag(tag_) {}
  int wordPosition = -1;
  int tag;
  PushMemAddress* target = nullptr;
};

struct PushMemAddress : BaseBlock {
  PushMemAddress() : BaseBlock(kPushMemAddress) {}
  std::vector<PushMemWriter*> writers;
  int address = -1;
};

struct Scope : BaseBlock {
  Scope(const char* name_, Scope* enclosing_, int kind_, BaseBlock* closing_)
      : BaseBlock(kScope), enclosing(enclosing_), closing(closing_), kind(kind_), name(name_) {}
  ~Scope() override;
  std::vector<BaseBlock*> blocks;
  Scope* enclosing;
  BaseBlock* closing;
  int kind;
  std::string name;
};

// Points the writer at the label and enters it in the label's list.
void Target(PushMemWriter* writer, PushMemAddress* label);

}  // namespace QScriptCompBlocks

// The source form of an operator kind; "undefined" for any other value.
const char* QScriptOperatorName(int kind);
// The opcode of an operator kind; 31 for an unknown kind.
int QScriptOperatorOpcode(int kind);
const char* QScriptBlockName(int type);
// A debugging dump of the block (and what it holds) through the debug output.
void QScriptDumpBlock(const QScriptCompBlocks::BaseBlock* block, std::string* indent,
                      const char* label);
