// Runs one compiled script. A host makes one machine per loaded script, hands it its
// signature, its external function table, its type manager and an owner object, loads the
// file and calls Run whenever the script is due. A run goes on until the code ends, the
// script interrupts itself, an instruction fails or the host asks it to stop.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "naxo/script/qscriptcodereader.h"
#include "naxo/script/qscriptstack.h"
#include "naxo/script/qscripttypeid.h"
#include "naxo/script/qscriptvariablestack.h"

class QScriptExFuncTable;
class QScriptTypeManager;
class QScriptStackTypeBase;

enum QScriptVmState {
  QSCRIPT_VM_READY = 0,
  QSCRIPT_VM_END = 1,          // Run only
  QSCRIPT_VM_INTERRUPTED = 2,  // Run only
  QSCRIPT_VM_NO_FILE = 3,
  QSCRIPT_VM_WRONG_FILE = 4,
  QSCRIPT_VM_OLDER_VERSION = 5,
  QSCRIPT_VM_NEWER_VERSION = 6,
  QSCRIPT_VM_FAILED = 7
};

// The name of an opcode as the debug print shows it; "undefined" for any other value.
const char* QScriptOpcodeName(int opcode);

class QScriptVirtualMachine {
 public:
  static constexpr int kOpcodeCount = 32;
  // Compiled files larger than this are refused.
  static constexpr int kMaxFileBytes = 16 * 1024 * 1024;

  QScriptVirtualMachine(const QScriptSignature& signature, QScriptExFuncTable* functions,
                        QScriptTypeManager* types, void* owner);
  ~QScriptVirtualMachine();
  QScriptVirtualMachine(const QScriptVirtualMachine&) = delete;
  QScriptVirtualMachine& operator=(const QScriptVirtualMachine&) = delete;

  int Load(const char* path);
  int Run();
  // Asks a running (or the next) run to end as failed; safe from another thread. A script
  // that loops without interrupts can be stopped this way. Load clears the request.
  void RequestStop() { stopRequested.store(true, std::memory_order_relaxed); }
  // The most instructions one run may execute before it ends as failed; 0, the default, is
  // no limit.
  void SetStepLimit(long long steps) { stepLimit = steps; }

  void ClearStack();
  static void ClearVarStack(QScriptTypeManager* types, QScriptVariableStack* variables);
  void Clear();

  bool GetFileSignature(QScriptSignature* out);
  bool IsHalted() const { return state >= QSCRIPT_VM_NO_FILE && state <= QSCRIPT_VM_FAILED; }
  int GetState() const { return state; }
  void SetState(int s) { state = s; }
  QScriptStack* GetStack() { return stack.get(); }
  QScriptVariableStack* GetVariableStack() { return variables.get(); }
  void dbgPrintVM() const;

 private:
  // Walks the code once: every opcode known and every operand inside the file. Marks where
  // instructions begin, the only places a jump may go.
  bool CheckCode();
  bool Execute(int opcode);
  QScriptStackTypeBase* ReadType();
  QScriptStackTypeBase* TopType(int which) const;
  bool PopInt(int* v);
  bool Fail();

  QScriptExFuncTable* functions;
  QScriptTypeManager* types;
  std::unique_ptr<QScriptStack> stack;
  std::unique_ptr<QScriptVariableStack> variables;
  QScriptSignature signature;
  QScriptCodeReader code;
  bool attached = false;
  std::vector<unsigned char> instructionStart;
  int state = QSCRIPT_VM_NO_FILE;
  int currentOpcode = 0;
  bool interrupted = false;
  void* owner;
  int codeStart = 0;
  std::vector<int> keep;
  std::atomic<bool> stopRequested{false};
  long long stepLimit = 0;
};
