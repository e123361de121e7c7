/*
 * Copies, frees, names and prints the blocks of a script tree. Copying goes through the virtual
 * Clone methods, which recurse into a node's operands, while a scope's contents are freed from an
 * explicit work list. Two parallel tables give an operator kind its source text and its opcode.
 * The dump walks the tree by type number and hands one shared indent string down, which is
 * restored after each child.
 */
#include "naxo/script/qscriptcompblocks.h"

#include "naxo/core/qdebug.h"

namespace QScriptCompBlocks {

namespace {

// Null stays null, so an operator that has no operands yet can be copied too. A block whose type
// has no Clone of its own also comes back as null.
BaseBlock* CloneOf(const BaseBlock* b) {
  return b ? b->Clone() : nullptr;
}

// Carries over the level only: the constructor sets the type, and the child is left to each Clone.
// A field added to BaseBlock has to be copied here as well to survive cloning.
template <class T>
T* WithHeader(T* copy, const BaseBlock& from) {
  copy->level = from.level;
  return copy;
}

// Scopes can hold scopes many levels deep; deleting them with a work list keeps the C++
// stack flat whatever the nesting.
void DeleteScopeBlocks(std::vector<BaseBlock*>* blocks) {
  std::vector<BaseBlock*> pending(blocks->begin(), blocks->end());
  blocks->clear();
  while (!pending.empty()) {
    BaseBlock* b = pending.back();
    pending.pop_back();
    if (b && b->type == kScope) {
      auto* s = static_cast<Scope*>(b);
      // The nested scope hands its blocks to the work list, and its own vector must be empty
      // before the delete below, or its destructor would free the same blocks again. With a scope
      // holding one constant, pending goes from [scope] to [constant] to empty.
      pending.insert(pending.end(), s->blocks.begin(), s->blocks.end());
      s->blocks.clear();
    }
    delete b;
  }
}

}  // namespace

BaseBlock* Operator::Clone() const {
  auto* c = WithHeader(new Operator(kind), *this);
  c->left = CloneOf(left);
  c->right = CloneOf(right);
  c->resultType = resultType;
  c->width = width;
  c->child = CloneChild();
  return c;
}

BaseBlock* Constant::Clone() const {
  return WithHeader(new Constant(typeId, text.c_str()), *this);
}

BaseBlock* ArrayDecl::Clone() const {
  auto* c = WithHeader(new ArrayDecl(elementType), *this);
  c->items[0] = CloneOf(items[0]);
  c->itemCount = itemCount;
  return c;
}

bool ArrayDecl::Add(BaseBlock* block) {
  if (itemCount >= 1) return false;
  items[0] = block;
  itemCount = 1;
  return true;
}

// The copy shares the definition, which a call refers to but does not own; the index expression is
// owned and therefore copied.
BaseBlock* VariableCall::Clone() const {
  auto* c = WithHeader(new VariableCall(definition), *this);
  c->indexes[0] = CloneOf(indexes[0]);
  c->indexCount = indexCount;
  return c;
}

// On false nothing is stored and the caller still owns the block. An arraySize of 0 marks a plain
// variable, which has nothing to index.
bool VariableCall::AddIndex(BaseBlock* block) {
  if (!definition || definition->arraySize == 0 || indexCount >= 1) return false;
  indexes[0] = block;
  indexCount = 1;
  return true;
}

BaseBlock* FunctionCall::Clone() const {
  auto* c = WithHeader(new FunctionCall(resultType, second, name.c_str()), *this);
  for (const BaseBlock* b : blocks)
    c->blocks.push_back(CloneOf(b));
  return c;
}

// The enclosing scope is a back reference and is not deleted, as it is the one that holds this
// scope.
Scope::~Scope() {
  DeleteScopeBlocks(&blocks);
  delete closing;
}

// Neither side owns the other. Both pointers are dereferenced, so neither may be null, and a
// repeated call enters the writer in the list again.
void Target(PushMemWriter* writer, PushMemAddress* label) {
  writer->target = label;
  label->writers.push_back(writer);
}

}  // namespace QScriptCompBlocks

namespace {
// Indexed by OperatorKind, so the order has to follow that enum: entry 5 is "==" for kOpEqual.
constexpr const char* kOperatorNames[] = {"%",  "*",  "/",  "+",  "-",  "==", "!=",
                                          "<",  ">",  "<=", ">=", "||", "&&", "="};
// Parallel to the names, with 14 entries in the same order: kOpMod (0) gives 22 and kOpAssign (13)
// gives 11.
constexpr int kOperatorOpcodes[] = {22, 20, 21, 18, 19, 23, 24, 25, 26, 27, 28, 29, 30, 11};
}  // namespace

const char* QScriptOperatorName(int kind) {
  // 13 is kOpAssign, the last index of both tables. A new kind needs an entry in each table and a
  // higher bound here and in QScriptOperatorOpcode.
  return kind >= 0 && kind <= 13 ? kOperatorNames[kind] : "undefined";
}

int QScriptOperatorOpcode(int kind) {
  return kind >= 0 && kind <= 13 ? kOperatorOpcodes[kind] : 31;
}

// The case numbers are BlockType values and must be kept in step with that enum by hand.
const char* QScriptBlockName(int type) {
  switch (type) {
    case 0: return "var def";
    case 1: return "operator";
    case 2: return "push const";
    case 4: return "push var";
    case 5: return "func call";
    case 7: return "converttop";
    case 9: return "ext func";
    case 10: return "var remove";
    case 11: return "poptop";
    case 12: return "stackobjtotop";
    case 13: return "goto start";
    case 14: return "var lock";
    case 15: return "var unlock";
    case 16: return "push mem write";
    case 17: return "push mem addr";
    case 18: return "interrupt";
    case 19: return "Scope";
    default: return "Unknown block";
  }
}

// The label line is printed before the null test, so an absent operand still shows up in the dump.
// The indent must not be null; it changes while children are printed and has its old value again
// on return.
void QScriptDumpBlock(const QScriptCompBlocks::BaseBlock* block, std::string* indent,
                      const char* label) {
  using namespace QScriptCompBlocks;
  // A copy is needed because printing children changes *indent and may move its buffer, while "in"
  // must stay valid and keep this block's own depth for the lines that follow a child.
  const std::string mine = *indent;
  const char* in = mine.c_str();
  qdbg("%s---- %s\n", in, label ? label : "");
  if (!block) return;
  auto deeper = [&](const BaseBlock* b, const char* l) {
    *indent += " ";
    QScriptDumpBlock(b, indent, l);
    indent->pop_back();
  };
  switch (block->type) {
    case kVariableDef: {
      auto* b = static_cast<const VariableDef*>(block);
      qdbg("%svariable definition\n%stype: %d\n%sarr: %d\n%sname: %s\n", in, in, b->typeId, in,
           b->arraySize, in, b->name.c_str());
      break;
    }
    case kOperator: {
      auto* b = static_cast<const Operator*>(block);
      qdbg("%soperator\n%stype: %s\n", in, in, QScriptOperatorName(b->kind));
      qdbg("%soperator---- L\n", in);
      deeper(b->left, "");
      qdbg("%soperator---- R\n", in);
      deeper(b->right, "");
      break;
    }
    case kConstant: {
      auto* b = static_cast<const Constant*>(block);
      qdbg("%sconstant\n%stype: %d\n%sval : %s\n", in, in, b->typeId, in, b->text.c_str());
      break;
    }
    case kArrayDecl: {
      auto* b = static_cast<const ArrayDecl*>(block);
      qdbg("%sarray decl\n", in);
      for (int i = 0; i < b->itemCount; i++) {
        std::string l = "arraydecl " + std::to_string(i);
        deeper(b->items[i], l.c_str());
      }
      break;
    }
    case kVariableCall: {
      auto* b = static_cast<const VariableCall*>(block);
      qdbg("%svariable call\n%sname: %s\n", in, in, b->definition ? b->definition->name.c_str() : "");
      for (int i = 0; i < b->indexCount; i++) {
        std::string l = "vcall swizzle " + std::to_string(i);
        deeper(b->indexes[i], l.c_str());
      }
      break;
    }
    case kFunctionCall:
      qdbg("%sfunc call\n", in);
      for (const BaseBlock* c : static_cast<const FunctionCall*>(block)->blocks)
        deeper(c, "");
      break;
    case kCopyTopStack:
      qdbg("%scopy top, %d instances\n", in, static_cast<const CopyTopStack*>(block)->count);
      deeper(block->child, "");
      break;
    case kConvert:
      qdbg("%sconvert top to %d\n", in, static_cast<const Convert*>(block)->target);
      deeper(block->child, "");
      break;
    case kExternalFunc:
      qdbg("%sext func %d\n", in, static_cast<const ExternalFunc*>(block)->id);
      break;
    case kVariableRemove: {
      auto* b = static_cast<const VariableRemove*>(block);
      qdbg("%svariable remove\n%sname: %s\n", in, in, b->definition ? b->definition->name.c_str() : "");
      break;
    }
    case kPopTop:
      qdbg("%spop top %d\n", in, static_cast<const PopTop*>(block)->count);
      deeper(block->child, "");
      break;
    case kStackObjToTop:
      qdbg("%sto top %d\n", in, static_cast<const StackObjToTop*>(block)->position);
      deeper(static_cast<const StackObjToTop*>(block)->operand, "");
      break;
    case kGoto: qdbg("%sgo to start\n", in); break;
    case kVarLock: qdbg("%svar lock\n", in); break;
    case kVarUnLock: qdbg("%svar unlock\n", in); break;
    case kPushMemWriter: qdbg("%spushmemwrite\n", in); break;
    case kPushMemAddress: qdbg("%spushmemaddres\n", in); break;
    case kInterrupt: qdbg("%sinterrupt\n", in); break;
    case kScope: {
      qdbg("%s---- SCOPESTART ----\n", in);
      for (const BaseBlock* c : static_cast<const Scope*>(block)->blocks) {
        *indent += "  ";
        QScriptDumpBlock(c, indent, "");
        indent->resize(indent->size() - 2);
      }
      qdbg("%s---- SCOPEEND ----\n", in);
      break;
    }
    default: qdbg("%s%s\n", in, QScriptBlockName(block->type)); break;
  }
}
