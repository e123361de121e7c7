/*
 * Answers type questions for the compiler by building small programs and running them in one
 * private machine. GetBlockType reads the type a block already carries and turns to
 * InferOperatorType for an operator without one; CanAssign wraps its question in a temporary
 * assignment and takes the same path. InferOperatorType and CanConvert each write a program to a
 * temporary file, load and run it, delete the file and clear the machine. A run that ends with
 * QSCRIPT_VM_END means the operation exists.
 */
#include "naxo/script/qscripttypecontext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "naxo/script/qscriptcodegenerator.h"
#include "naxo/script/qscriptcompblocks.h"
#include "naxo/script/qscriptlexer.h"
#include "naxo/script/qscriptstack.h"
#include "naxo/script/qscriptstacktypebase.h"
#include "naxo/script/qscripttypemanager.h"
#include "naxo/script/qscriptvirtualmachine.h"

using namespace QScriptCompBlocks;

namespace {

// Appends the word's four bytes in the byte order of the running machine.
void PutWord(std::vector<unsigned char>* out, std::int32_t w) {
  unsigned char b[4];
  std::memcpy(b, &w, 4);
  out->insert(out->end(), b, b + 4);
}

}  // namespace

QScriptTypeContext::QScriptTypeContext(const QScriptSignature& sig, QScriptExFuncTable* functions,
                                       QScriptTypeManager* typeManager)
    : machine(std::make_unique<QScriptVirtualMachine>(sig, functions, typeManager, nullptr)),
      types(typeManager),
      signature(sig) {}

// Defined here because the header only forward-declares the machine, and unique_ptr needs the
// complete type to delete it.
QScriptTypeContext::~QScriptTypeContext() = default;

// Names lie in the current working directory, so that directory must be writable for type
// inference to work. The result is empty when the directory cannot be determined.
std::string QScriptTypeContext::TempName(int i) const {
  char cwd[1025];
  if (!getcwd(cwd, sizeof cwd)) return "";
  return std::string(cwd) + "/temp_parser" + std::to_string(i) + ".rcx";
}

// Layout: a 16-bit text length, the signature text without a terminator, then the version word.
// The program's words follow directly.
std::vector<unsigned char> QScriptTypeContext::Header() const {
  std::vector<unsigned char> out;
  const std::int16_t n = static_cast<std::int16_t>(signature.text.GetLength());
  unsigned char b[2];
  std::memcpy(b, &n, 2);
  out.insert(out.end(), b, b + 2);
  const char* t = signature.text.cstr();
  out.insert(out.end(), t, t + n);
  PutWord(&out, signature.version);
  return out;
}

// Created exclusively (never through a link, never over another program's file), readable by
// the user alone; a name in use passes to the next number.
std::string QScriptTypeContext::WriteProgram(const std::vector<unsigned char>& code) {
  for (int i = 0; i < kTempNames; i++) {
    const std::string name = TempName(i);
    if (name.empty()) return "";
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Any failure to open moves on to the next number, not just a name in use, so an unwritable
    // directory costs all kTempNames attempts before "" is returned.
    if (fd < 0) continue;
    const bool ok = QScriptWriteAll(fd, code);
    close(fd);
    if (!ok) {
      // A partly written program is removed, so the name becomes free again and the machine is not
      // given a truncated file.
      unlink(name.c_str());
      return "";
    }
    return name;
  }
  return "";
}

// May write and run programs and may store what it learns in the block, so it is more than a
// lookup. A null block has type QSCRIPT_TYPE_NONE.
int QScriptTypeContext::GetBlockType(BaseBlock* block) {
  if (!block) return QSCRIPT_TYPE_NONE;
  switch (block->type) {
    case kVariableDef: return static_cast<VariableDef*>(block)->typeId;
    case kOperator: {
      auto* op = static_cast<Operator*>(block);
      if (op->resultType != QSCRIPT_TYPE_NONE) return op->resultType;
      return InferOperatorType(op) ? op->resultType : QSCRIPT_TYPE_NONE;
    }
    case kVariableCall: {
      auto* v = static_cast<VariableCall*>(block);
      return v->definition ? v->definition->typeId : QSCRIPT_TYPE_NONE;
    }
    case kSwizzle: {
      auto* s = static_cast<Swizzle*>(block);
      if (s->elements.empty()) return QSCRIPT_TYPE_NONE;
      // The first element alone decides the type, which is then kept in the block; the other
      // elements are not compared with it.
      if (s->swizzleType == QSCRIPT_TYPE_NONE) s->swizzleType = GetBlockType(s->elements[0]);
      return s->swizzleType;
    }
    case kConstant: return static_cast<Constant*>(block)->typeId;
    case kArrayDecl: return static_cast<ArrayDecl*>(block)->elementType;
    case kFunctionCall: return static_cast<FunctionCall*>(block)->resultType;
    case kConvert: return static_cast<Convert*>(block)->target;
    default: return QSCRIPT_TYPE_NONE;
  }
}

bool QScriptTypeContext::InferOperatorType(Operator* op) {
  // Nested operators are resolved here, before this program is built, so their runs on the shared
  // machine are over when this one starts.
  const int a = GetBlockType(op->left);
  const int b = GetBlockType(op->right);
  if (a == QSCRIPT_TYPE_NONE || a == QSCRIPT_TYPE_VOID || b == QSCRIPT_TYPE_NONE ||
      b == QSCRIPT_TYPE_VOID)
    return false;
  const int k = op->kind;
  const int opcode = QScriptOperatorOpcode(k);
  if (opcode == 31) return false;
  // An assignment needs a defined variable on its left, because the definition's type is written
  // into the program below.
  if (k == kOpAssign && (!op->left || op->left->type != kVariableCall ||
                         !static_cast<VariableCall*>(op->left)->definition))
    return false;
  std::vector<unsigned char> code = Header();
  // The words for the right type b come before those for the left type a, since the value types
  // pop the left operand from the top. An assignment leaves out the left operand's push and names
  // the variable's type after the opcode.
  for (std::int32_t w : {0, a, 0, 0, 0, b, 1, 0, 3, b, 1})
    PutWord(&code, w);
  if (k != kOpAssign)
    for (std::int32_t w : {3, a, 0})
      PutWord(&code, w);
  PutWord(&code, opcode);
  if (k == kOpAssign) {
    PutWord(&code, static_cast<VariableCall*>(op->left)->definition->typeId);
    PutWord(&code, 0);
  }
  PutWord(&code, 31);
  const std::string name = WriteProgram(code);
  if (name.empty()) return false;
  machine->Load(name.c_str());
  const int result = machine->Run();
  unlink(name.c_str());
  int type = QSCRIPT_TYPE_NONE;
  if (result == QSCRIPT_VM_END) {
    // An assignment has the type of its variable; any other operator has the type its result left
    // on top, so int < float gives int. The top must be read before Clear.
    type = k == kOpAssign ? a : machine->GetStack()->GetTop();
  }
  machine->Clear();
  if (result != QSCRIPT_VM_END || type == QSCRIPT_TYPE_NONE) return false;
  // Only success is remembered. After a failure resultType stays QSCRIPT_TYPE_NONE, and the next
  // GetBlockType call tries again.
  op->resultType = type;
  return true;
}

// Both types must be registered before a program is written. The answer is not cached, so each
// call that gets past this test writes and runs a new file.
bool QScriptTypeContext::CanConvert(int target, int source) {
  if (!types || !types->Find(target) || !types->Find(source)) return false;
  std::vector<unsigned char> code = Header();
  for (std::int32_t w : {0, source, 0, 0, 3, source, 0, 15, target, 31})
    PutWord(&code, w);
  const std::string name = WriteProgram(code);
  if (name.empty()) return false;
  machine->Load(name.c_str());
  const int result = machine->Run();
  unlink(name.c_str());
  machine->Clear();
  return result == QSCRIPT_VM_END;
}

bool QScriptTypeContext::CanAssign(BaseBlock* block, int type) {
  auto* def = new VariableDef(type, "{___tvar}", 0);
  auto* op = new Operator(kOpAssign);
  op->left = new VariableCall(def);
  op->right = block;
  const bool ok = GetBlockType(op) != QSCRIPT_TYPE_NONE;
  // The block belongs to the caller, so it is detached before op is deleted. The definition goes
  // last because the variable call inside op refers to it.
  op->right = nullptr;
  delete op;
  delete def;
  return ok;
}

int QScriptTypeContext::GetTypeID(const char* name) const {
  if (!name) return QSCRIPT_TYPE_NONE;
  // Void is recognised before the registry is consulted, so it is found even without a type
  // manager.
  if (QScriptClassifyWord(name) == QSCRIPT_WORD_VOID) return QSCRIPT_TYPE_VOID;
  if (!types) return QSCRIPT_TYPE_NONE;
  for (int id : types->GetTypeIds()) {
    QScriptStackTypeBase* t = types->Find(id);
    if (t && t->GetName() == name) return id;
  }
  return QSCRIPT_TYPE_NONE;
}

qstring QScriptTypeContext::GetTypeName(int typeId) const {
  QScriptStackTypeBase* t = types ? types->Find(typeId) : nullptr;
  return t ? t->GetName() : qstring("");
}

bool QScriptTypeContext::IsShareable(int typeId) const {
  QScriptStackTypeBase* t = types ? types->Find(typeId) : nullptr;
  return t && t->IsShareable();
}
