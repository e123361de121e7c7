/*
 * Reads a compiled script into memory, checks it and interprets it one opcode at a time on a value
 * stack and a variable stack. Load compares the file's header with the host's signature and, when
 * they agree, has CheckCode walk the instructions; Run executes only in the READY state. Run
 * fetches each opcode and hands it to Execute, which reads the operands from the same reader and
 * leaves typed work to the type objects. The read position and both stacks outlast an interrupt,
 * so the next Run continues behind it, while a failed run empties both stacks.
 */
#include "naxo/script/qscriptvirtualmachine.h"

#include <algorithm>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qsystem.h"
#include "naxo/script/qscriptexfunctable.h"
#include "naxo/script/qscriptstacktypebase.h"
#include "naxo/script/qscripttypemanager.h"

namespace {

// The index is the opcode as stored in the file, so the order must match both the operand table
// below and the cases in Execute.
constexpr const char* kNames[QScriptVirtualMachine::kOpcodeCount] = {"addvar",
                                                                     "killvar",
                                                                     "pushconst",
                                                                     "pushvar val",
                                                                     "lock vars",
                                                                     "unlock vars",
                                                                     "extfunc",
                                                                     "interrupt",
                                                                     "goto",
                                                                     "set cur width",
                                                                     "compress width",
                                                                     "=",
                                                                     "pop",
                                                                     "stackobj to top",
                                                                     "copy top",
                                                                     "convert",
                                                                     "pushvar offset",
                                                                     "assign offset",
                                                                     "+",
                                                                     "-",
                                                                     "*",
                                                                     "/",
                                                                     "%",
                                                                     "==",
                                                                     "!=",
                                                                     "<",
                                                                     ">",
                                                                     "<=",
                                                                     ">=",
                                                                     "||",
                                                                     "&&",
                                                                     "end"};

// Operand words after each opcode; opcode 2's constant is counted separately.
constexpr int kOperandWords[QScriptVirtualMachine::kOpcodeCount] = {
    3, 2, 1, 2, 0, 0, 1, 0, 0, 1, 1, 2, 0, 1, 0, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

const char* QScriptOpcodeName(int opcode) {
  return opcode >= 0 && opcode < QScriptVirtualMachine::kOpcodeCount - 1 ? kNames[opcode]
                                                                         : "undefined";
}

QScriptVirtualMachine::QScriptVirtualMachine(const QScriptSignature& sig,
                                             QScriptExFuncTable* functionTable,
                                             QScriptTypeManager* typeManager, void* ownerObject)
    : functions(functionTable),
      types(typeManager),
      stack(std::make_unique<QScriptStack>()),
      variables(std::make_unique<QScriptVariableStack>()),
      signature(sig),
      owner(ownerObject) {
  if (types) types->BindStacks(stack.get(), variables.get());
}

// Clearing goes through the type manager, which the machine doesn't own, so a manager that was
// passed in must outlive the machine.
QScriptVirtualMachine::~QScriptVirtualMachine() {
  ClearStack();
  ClearVarStack(types, variables.get());
}

// Each value is popped by its own type where possible. All kMaxSections sections are visited, not
// just those currently counted, so values left in a higher section go too.
void QScriptVirtualMachine::ClearStack() {
  if (types) types->BindStacks(stack.get(), nullptr);
  for (int k = 0; k < QScriptStack::kMaxSections; k++) {
    stack->SelectSection(k);
    while (stack->GetCount() > 0) {
      QScriptStackTypeBase* t = types ? types->Find(stack->GetTop()) : nullptr;
      // A value whose type is unknown or whose Pop fails is discarded untyped, so that it can't
      // hold up the loop.
      if (!t || !t->Pop()) stack->Discard();
    }
  }
  stack->Reset();
}

// Removes variables from the newest to the oldest, each through its own type. Locks go first,
// since a run that fails between opcodes 4 and 5 leaves one behind.
void QScriptVirtualMachine::ClearVarStack(QScriptTypeManager* typeManager,
                                          QScriptVariableStack* vars) {
  if (!vars) return;
  vars->ClearLocks();
  if (typeManager) typeManager->BindStacks(nullptr, vars);
  int id = 0;
  int typeId = 0;
  while (vars->GetNewest(&id, &typeId)) {
    QScriptStackTypeBase* t = typeManager ? typeManager->Find(typeId) : nullptr;
    if (!t) {
      qwarn("QScriptVirtualMachine::ClearVarStack: Type %d does not exist", typeId);
      vars->DropNewest();
      continue;
    }
    // KillVar's result alone isn't enough: if it reported success without removing a record, the
    // loop would meet the same newest record forever.
    const int before = vars->GetRecordCount();
    // An id used twice can make the type find another record; the newest goes regardless.
    if (!t->KillVar(id) || vars->GetRecordCount() == before) vars->DropNewest();
  }
}

// Empties both stacks but, unlike Fail, leaves the state alone; the read position stays where it
// was too.
void QScriptVirtualMachine::Clear() {
  ClearStack();
  ClearVarStack(types, variables.get());
}

// The result is also stored as the state. After a wrong header or version the bytes stay attached,
// so GetFileSignature can still tell the host what the file holds.
int QScriptVirtualMachine::Load(const char* path) {
  if (attached) {
    attached = false;
    code.Attach({});
    ClearStack();
    ClearVarStack(types, variables.get());
  }
  interrupted = false;
  stopRequested.store(false, std::memory_order_relaxed);
  if (!path || !QFileExists(path)) return state = QSCRIPT_VM_NO_FILE;
  std::vector<unsigned char> bytes;
  {
    QFile file(path, QFile::READ);
    const int size = file.Size();
    if (!file.IsOpen() || size < 0 || size > kMaxFileBytes) {
      qwarn("QScriptVirtualMachine::Load: can't read \"%s\".", path);
      return state = QSCRIPT_VM_FAILED;
    }
    bytes.resize(static_cast<size_t>(size));
    if (size > 0 && file.Read(bytes.data(), size) != size) return state = QSCRIPT_VM_FAILED;
  }
  code.Attach(std::move(bytes));
  attached = true;
  // The comparison is case-sensitive and comes before the header is read: "a.rcx" is compared from
  // offset 1, while "a.RCX" ends as WRONG_FILE.
  const size_t length = std::strlen(path);
  if (length < 4 || std::strcmp(path + length - 4, ".rcx") != 0)
    return state = QSCRIPT_VM_WRONG_FILE;
  qstring text;
  std::int32_t version = 0;
  if (!code.ReadString(&text)) {
    qwarn("QScriptVirtualMachine::Load: \"%s\" has a damaged header.", path);
    return state = QSCRIPT_VM_FAILED;
  }
  // The text decides first; the version is read only when the text matches. With a host at 910, a
  // file at 911 is NEWER and one at 909 is OLDER.
  if (!(text == signature.text)) {
    state = QSCRIPT_VM_WRONG_FILE;
  } else if (!code.ReadInt(&version)) {
    qwarn("QScriptVirtualMachine::Load: \"%s\" has a damaged header.", path);
    return state = QSCRIPT_VM_FAILED;
  } else if (signature.version < version) {
    state = QSCRIPT_VM_NEWER_VERSION;
  } else if (version < signature.version) {
    state = QSCRIPT_VM_OLDER_VERSION;
  } else {
    state = QSCRIPT_VM_READY;
  }
  // The first instruction follows the header directly. Jump addresses count from the start of the
  // file, not from here.
  codeStart = code.Tell();
  if (state == QSCRIPT_VM_READY && !CheckCode()) {
    qwarn("QScriptVirtualMachine::Load: \"%s\" holds damaged code.", path);
    state = QSCRIPT_VM_FAILED;
  }
  code.Seek(codeStart);
  return state;
}

// Since constants vary in length, instruction starts can only be found by walking from codeStart.
// An addvar at 13 takes four words, so the next start is 29, and a jump to 17 would land among its
// operands. Code without an end opcode passes here, but Run fails once the words run out.
bool QScriptVirtualMachine::CheckCode() {
  instructionStart.assign(static_cast<size_t>(code.Size()) + 1, 0);
  code.Seek(codeStart);
  while (code.Tell() < code.Size()) {
    instructionStart[static_cast<size_t>(code.Tell())] = 1;
    std::int32_t op = 0;
    if (!code.ReadInt(&op) || op < 0 || op >= kOpcodeCount) return false;
    std::int32_t word = 0;
    for (int i = 0; i < kOperandWords[op]; i++)
      if (!code.ReadInt(&word)) return false;
    // The operand table covers just the type word. An int or float constant adds one word and a
    // string its own length; other types have no constant form and fail the check.
    if (op == 2) {
      // word is the constant's type.
      if (word == QSCRIPT_TYPE_INT || word == QSCRIPT_TYPE_FLOAT) {
        if (!code.ReadInt(&word)) return false;
      } else if (word == QSCRIPT_TYPE_STRING) {
        if (!code.SkipString()) return false;
      } else {
        return false;
      }
    }
  }
  return true;
}

// Null stands for both a missing operand and an unknown type, and callers end the run on either.
QScriptStackTypeBase* QScriptVirtualMachine::ReadType() {
  std::int32_t id = 0;
  if (!code.ReadInt(&id)) return nullptr;
  return types ? types->Find(id) : nullptr;
}

QScriptStackTypeBase* QScriptVirtualMachine::TopType(int which) const {
  if (!types) return nullptr;
  return types->Find(which == 0 ? stack->GetTop() : stack->GetSecondType());
}

bool QScriptVirtualMachine::PopInt(int* v) {
  return stack->Pop(QSCRIPT_TYPE_INT, v);
}

// Returns END or INTERRUPTED without storing it: the state stays READY, so the host can simply
// call Run again. In any other state it returns that state and executes nothing.
int QScriptVirtualMachine::Run() {
  if (state != QSCRIPT_VM_READY) return state;
  interrupted = false;
  // Clearing binds one stack at a time with null for the other, and another machine may have used
  // the same manager, so both are bound again for each run.
  types->BindStacks(stack.get(), variables.get());
  long long steps = 0;
  for (;;) {
    // The count starts anew with each Run. With a limit of 3, three instructions execute and the
    // check before the fourth ends the run. Relaxed order is enough because the flag guards no
    // other data.
    if (stopRequested.load(std::memory_order_relaxed) || (stepLimit > 0 && ++steps > stepLimit)) {
      qwarn("QScriptVirtualMachine::Run: stopped by the host.");
      break;
    }
    std::int32_t op = 0;
    if (!code.ReadInt(&op)) break;
    currentOpcode = op;
    // Going back to codeStart makes the next Run begin from the top. The stacks aren't cleared
    // here.
    if (op == 31) {
      code.Seek(codeStart);
      return QSCRIPT_VM_END;
    }
    if (op < 0 || op > 30 || !Execute(op)) break;
  }
  // Execute returns false for an interrupt as well as for a failure; this flag tells them apart,
  // and only a failure clears the stacks.
  if (interrupted) return QSCRIPT_VM_INTERRUPTED;
  Fail();
  return state;
}

bool QScriptVirtualMachine::Fail() {
  ClearStack();
  ClearVarStack(types, variables.get());
  state = QSCRIPT_VM_FAILED;
  return false;
}

// False ends the run. The && chains matter: they read operands in file order and stop at the first
// failure. A half-finished instruction needs no undoing, since Run then clears both stacks.
bool QScriptVirtualMachine::Execute(int op) {
  std::int32_t a = 0;
  std::int32_t b = 0;
  switch (op) {
    case 0: {
      QScriptStackTypeBase* t = ReadType();
      return t && code.ReadInt(&a) && code.ReadInt(&b) && t->AddVar(a, b);
    }
    case 1: {
      QScriptStackTypeBase* t = ReadType();
      return t && code.ReadInt(&a) && t->KillVar(a);
    }
    case 2: {
      QScriptStackTypeBase* t = ReadType();
      return t && t->PushConst(&code);
    }
    case 3: {
      QScriptStackTypeBase* t = ReadType();
      return t && code.ReadInt(&a) && t->PushVar(a);
    }
    case 4:
      variables->Lock();
      return true;
    case 5:
      variables->Unlock();
      return true;
    case 6:
      return code.ReadInt(&a) && functions && functions->Call(a, stack.get(), owner);
    case 7:
      interrupted = true;
      return false;
    // Jumps when the condition is false, so the code pushes the address first and the condition on
    // top. The address is popped even when the jump isn't taken.
    case 8: {
      QScriptStackTypeBase* t = TopType(0);
      bool condition = false;
      int address = 0;
      if (!t || !t->PopCondition(&condition) || !PopInt(&address)) return false;
      if (condition) return true;
      // The range test must come before the lookup, as the address is a script value and could
      // index outside instructionStart.
      if (address < codeStart || address >= code.Size() ||
          !instructionStart[static_cast<size_t>(address)]) {
        qwarn("QScriptVirtualMachine: jump to %d is outside the code.", address);
        return false;
      }
      return code.Seek(address);
    }
    case 9:
      return code.ReadInt(&a) && stack->SetSection(a);
    // Pops the numbers of the sections to keep and empties the others. With 0 and 2 kept out of
    // four, sections 1 and 3 are emptied. Repeated or too large numbers do no harm, and an
    // excessive count ends at the first failed pop.
    case 10: {
      if (!code.ReadInt(&a) || a < 0) return false;
      keep.clear();
      for (int i = 0; i < a; i++) {
        int k = 0;
        if (!PopInt(&k)) return false;
        keep.push_back(k);
      }
      std::sort(keep.begin(), keep.end());
      const int count = std::min(stack->GetSectionCount(), QScriptStack::kMaxSections);
      for (int k = 0; k < count; k++) {
        if (std::binary_search(keep.begin(), keep.end(), k)) continue;
        stack->SelectSection(k);
        while (stack->GetCount() > 0) {
          QScriptStackTypeBase* t = TopType(0);
          if (!t || !t->Pop()) return false;
        }
      }
      stack->Compress();
      return true;
    }
    case 11: {
      QScriptStackTypeBase* t = ReadType();
      return t && code.ReadInt(&a) && t->Assign(a);
    }
    case 12: {
      QScriptStackTypeBase* t = TopType(0);
      if (!t || !t->Pop()) return false;
      if (stack->GetSectionCount() > 1 && stack->GetCount() == 0) stack->SetSectionCount(1);
      return true;
    }
    case 13:
      return code.ReadInt(&a) && stack->MoveToTop(a);
    // The value travels through the type object, so the section must change between Pop and Push.
    case 14: {
      QScriptStackTypeBase* t = TopType(0);
      return t && t->Pop() && stack->SelectSection(stack->GetSection() + 1) && t->Push();
    }
    case 15: {
      QScriptStackTypeBase* t = ReadType();
      return t && t->ConvertTop();
    }
    // The index lies above the value to assign and is popped first. The sum is formed in 64 bits:
    // 3 and 2 give id 5, while 2147483647 and 1 are refused instead of wrapping.
    case 16:
    case 17: {
      QScriptStackTypeBase* t = ReadType();
      int index = 0;
      if (!t || !code.ReadInt(&a) || !PopInt(&index)) return false;
      const long long id = static_cast<long long>(a) + index;
      if (id < INT32_MIN || id > INT32_MAX) return false;
      return op == 16 ? t->PushVar(static_cast<int>(id)) : t->Assign(static_cast<int>(id));
    }
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28: {
      // The compiler pushes the right operand first, so the top is the left operand and its type
      // carries out the operation.
      QScriptStackTypeBase* t = TopType(0);
      if (!t) return false;
      switch (op) {
        case 18:
          return t->OpAdd();
        case 19:
          return t->OpSub();
        case 20:
          return t->OpMul();
        case 21:
          return t->OpDiv();
        case 22:
          return t->OpMod();
        case 23:
          return t->OpEqual();
        case 24:
          return t->OpNotEqual();
        case 25:
          return t->OpLess();
        case 26:
          return t->OpGreater();
        case 27:
          return t->OpLessEqual();
        default:
          return t->OpGreaterEqual();
      }
    }
    case 29:
    case 30: {
      // Both types are looked up before the first pop, which would shift the second value to the
      // top. Both conditions are then popped whatever the first one says, so there is no short
      // circuit.
      QScriptStackTypeBase* first = TopType(0);
      QScriptStackTypeBase* second = TopType(1);
      bool x = false;
      bool y = false;
      if (!first || !second || !first->PopCondition(&x) || !second->PopCondition(&y)) return false;
      const int result = op == 29 ? (x || y) : (x && y);
      return stack->Push(QSCRIPT_TYPE_INT, result);
    }
    default:
      return false;
  }
}

// Reads the header again from offset 0 and restores the position, so a call between an interrupt
// and the next Run doesn't lose the script's place.
bool QScriptVirtualMachine::GetFileSignature(QScriptSignature* out) {
  out->text = "";
  out->version = 0;
  if (!attached) return false;
  const int keepAt = code.Tell();
  code.Seek(0);
  std::int32_t version = 0;
  const bool ok = code.ReadString(&out->text) && code.ReadInt(&version);
  out->version = ok ? version : 0;
  code.Seek(keepAt);
  return ok;
}

void QScriptVirtualMachine::dbgPrintVM() const {
  qdbg("-----------------\n");
  qdbg("dbgPrintVM Start\n");
  qdbg("FilePos: %d\n", code.Tell());
  qdbg("Op '%s'\n", QScriptOpcodeName(currentOpcode));
  stack->Dump();
  variables->Dump();
  qdbg("dbgPrintVM End\n");
  qdbg("-----------------\n");
}
