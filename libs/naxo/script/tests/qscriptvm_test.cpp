// The virtual machine over compiled scripts written by the tests' assembler: load states,
// the end and interrupt cycle, failures that clear the machine, jumps, external functions
// and the built-in file functions with their folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "naxo/script/qscriptexfuncinterpreter.h"
#include "naxo/script/qscriptexfunctable.h"
#include "naxo/script/qscriptfilefunctions.h"
#include "naxo/script/qscriptstacktypefile.h"
#include "naxo/script/qscripttypemanager.h"
#include "naxo/script/qscriptvirtualmachine.h"
#include "scriptfixtures.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

class ScriptMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The assembler writes the compiled scripts into this test's own folder. The signature below
    // has to agree with the one in those files, or Load would report a wrong file or another
    // version.
    ScriptAssembler("fixtures " + ScriptQuote(dir.Path()));
    signature.text = "RScript";
    signature.version = 910;
  }
  int Load(QScriptVirtualMachine* vm, const char* name) { return vm->Load(dir.File(name).c_str()); }
  int IntVar(QScriptVirtualMachine* vm, int id) {
    // No script here stores this number, so a read that fails to fill it cannot pass for a real 0.
    int v = -12345;
    vm->GetVariableStack()->GetVariable(id, QSCRIPT_TYPE_INT, &v);
    return v;
  }

  TempDir dir;
  WarningCapture warnings{WarningCapture::MUTE_DEBUG};
  QScriptSignature signature;
  // The machines work on this table and the types by pointer. They are locals of the test bodies
  // and so are gone before the fixture's members.
  QScriptExFuncTable functions;
  QScriptTypeManager types;
};

// One machine takes all the files in turn, so each Load must replace the state left by the one
// before. Run starts a script only from the ready state and otherwise returns the state that Load
// gave.
TEST_F(ScriptMachineTest, LoadGivesTheStateOfTheFile) {
  struct Case {
    const char* name;
    int state;
  } cases[] = {
      {"missing.rcx", QSCRIPT_VM_NO_FILE},     {"empty.rcx", QSCRIPT_VM_READY},
      {"empty.rsx", QSCRIPT_VM_WRONG_FILE},    {"foreign.rcx", QSCRIPT_VM_WRONG_FILE},
      {"newer.rcx", QSCRIPT_VM_NEWER_VERSION}, {"older.rcx", QSCRIPT_VM_OLDER_VERSION},
      {"negsig.rcx", QSCRIPT_VM_FAILED},       {"longsig.rcx", QSCRIPT_VM_FAILED},
      {"noversion.rcx", QSCRIPT_VM_FAILED},    {"badop.rcx", QSCRIPT_VM_FAILED},
      {"negop.rcx", QSCRIPT_VM_FAILED},        {"cutoperand.rcx", QSCRIPT_VM_FAILED},
      {"negstring.rcx", QSCRIPT_VM_FAILED},    {"longstring.rcx", QSCRIPT_VM_FAILED},
      {"fileconst.rcx", QSCRIPT_VM_FAILED},
  };
  QScriptVirtualMachine vm(signature, &functions, &types, nullptr);
  EXPECT_EQ(vm.Run(), QSCRIPT_VM_NO_FILE);  // nothing loaded yet
  for (const Case& c : cases) {
    EXPECT_EQ(Load(&vm, c.name), c.state) << c.name;
    EXPECT_EQ(vm.Run(), c.state == QSCRIPT_VM_READY ? QSCRIPT_VM_END : c.state) << c.name;
  }
  // A path shorter than the extension is no compiled script.
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  // Three characters, one fewer than ".rcx".
  EXPECT_EQ(vm.Load("abc"), QSCRIPT_VM_WRONG_FILE);
  QScriptSignature read;
  // The signature can still be asked for although the last path was refused.
  EXPECT_TRUE(vm.GetFileSignature(&read));
  EXPECT_STREQ(read.text.cstr(), "RScript");
  EXPECT_EQ(read.version, 910);
}

// The first Run stops at the interrupt, the second goes on from there to the end, and the third
// begins again at the start without a new Load.
TEST_F(ScriptMachineTest, InterruptAndEndAlternate) {
  QScriptVirtualMachine vm(signature, &functions, &types, nullptr);
  ASSERT_EQ(Load(&vm, "interrupt.rcx"), QSCRIPT_VM_READY);
  EXPECT_EQ(vm.Run(), QSCRIPT_VM_INTERRUPTED);
  EXPECT_EQ(vm.Run(), QSCRIPT_VM_END);
  EXPECT_EQ(vm.Run(), QSCRIPT_VM_INTERRUPTED);
  // The machine stands at an interrupt here. Loading drops that position, so the new script runs
  // from its own start.
  ASSERT_EQ(Load(&vm, "empty.rcx"), QSCRIPT_VM_READY);
  EXPECT_EQ(vm.Run(), QSCRIPT_VM_END);
  EXPECT_EQ(vm.Run(), QSCRIPT_VM_END);
}

// These files load as ready; what is wrong with them shows only when they run.
TEST_F(ScriptMachineTest, AFailureClearsTheMachineUntilTheNextLoad) {
  const char* names[] = {"fails.rcx",       "unknownfunc.rcx", "cut.rcx",
                         "jumpout.rcx",     "jumpinside.rcx",  "stringcond.rcx",
                         "widesection.rcx", "copytop.rcx",     "badindex.rcx"};
  for (const char* name : names) {
    // A new machine for each name, so that nothing left by one failure can hide or cause the next.
    QScriptVirtualMachine vm(signature, &functions, &types, nullptr);
    ASSERT_EQ(Load(&vm, name), QSCRIPT_VM_READY) << name;
    EXPECT_EQ(vm.Run(), QSCRIPT_VM_FAILED) << name;
    // The failed Run itself must have removed the variables, their bytes and the operands, before
    // any other call to the machine.
    EXPECT_EQ(vm.GetVariableStack()->GetRecordCount(), 0) << name;
    EXPECT_EQ(vm.GetVariableStack()->GetUsedBytes(), 0) << name;
    EXPECT_EQ(vm.GetStack()->GetCount(), 0) << name;
    // Running again neither restarts nor resumes the script; only a Load leads out of the failed
    // state.
    EXPECT_EQ(vm.Run(), QSCRIPT_VM_FAILED) << name;
    EXPECT_EQ(Load(&vm, "empty.rcx"), QSCRIPT_VM_READY) << name;
  }
}

TEST_F(ScriptMachineTest, LoopsJumpAndArraysReachTheirElements) {
  QScriptVirtualMachine vm(signature, &functions, &types, nullptr);
  ASSERT_EQ(Load(&vm, "loop.rcx"), QSCRIPT_VM_READY);
  // The script stops at an interrupt so that its variables can be read. Once it reaches the end
  // they are removed, as the record count of 0 shows.
  ASSERT_EQ(vm.Run(), QSCRIPT_VM_INTERRUPTED);
  EXPECT_EQ(IntVar(&vm, 2), 285);  // sum of i*i below 10
  EXPECT_EQ(vm.Run(), QSCRIPT_VM_END);
  EXPECT_EQ(vm.GetVariableStack()->GetRecordCount(), 0);

  ASSERT_EQ(Load(&vm, "array.rcx"), QSCRIPT_VM_READY);
  ASSERT_EQ(vm.Run(), QSCRIPT_VM_INTERRUPTED);
  EXPECT_EQ(IntVar(&vm, 7), 9);
  EXPECT_EQ(IntVar(&vm, 8), 9);

  // Both conditions are popped and the result is an int.
  ASSERT_EQ(Load(&vm, "logic.rcx"), QSCRIPT_VM_READY);
  ASSERT_EQ(vm.Run(), QSCRIPT_VM_INTERRUPTED);
  EXPECT_EQ(IntVar(&vm, 1), 1);
  EXPECT_EQ(IntVar(&vm, 2), 0);
  // A condition left behind by either operator would be counted here.
  EXPECT_EQ(vm.GetStack()->GetCount(), 0);
}

// GetCount with a number looks into that section without selecting it. The three stops show one
// value in sections 0 and 1 each, then a value in section 1 only, then none.
TEST_F(ScriptMachineTest, SectionsCarryComponentsAndCompressEmptiesTheOthers) {
  QScriptVirtualMachine vm(signature, &functions, &types, nullptr);
  ASSERT_EQ(Load(&vm, "sections.rcx"), QSCRIPT_VM_READY);
  QScriptStack* stack = vm.GetStack();
  ASSERT_EQ(vm.Run(), QSCRIPT_VM_INTERRUPTED);
  EXPECT_EQ(stack->GetSection(), 1);
  EXPECT_EQ(stack->GetSectionCount(), 1);
  EXPECT_EQ(stack->GetCount(0), 1);
  EXPECT_EQ(stack->GetCount(1), 1);
  ASSERT_EQ(vm.Run(), QSCRIPT_VM_INTERRUPTED);
  EXPECT_EQ(stack->GetCount(0), 0);
  EXPECT_EQ(stack->GetCount(1), 1);
  ASSERT_EQ(vm.Run(), QSCRIPT_VM_INTERRUPTED);
  EXPECT_EQ(stack->GetCount(1), 0);
  EXPECT_EQ(stack->GetSectionCount(), 1);  // the empty sections were packed away
  EXPECT_EQ(vm.Run(), QSCRIPT_VM_END);
}

// Run keeps this thread busy, so the request has to come from a second one. The script has no end
// of its own, which makes the failed state proof of the stop.
TEST_F(ScriptMachineTest, TheHostCanStopAnEndlessLoop) {
  QScriptVirtualMachine vm(signature, &functions, &types, nullptr);
  ASSERT_EQ(Load(&vm, "forever.rcx"), QSCRIPT_VM_READY);
  std::thread stopper([&vm] {
    // Gives Run time to get into the loop before the request arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    vm.RequestStop();
  });
  // EXPECT, not ASSERT: leaving the test here would destroy a thread that is not joined, and that
  // ends the whole process.
  EXPECT_EQ(vm.Run(), QSCRIPT_VM_FAILED);
  // The thread holds a reference to the machine, so it must finish before the machine is loaded
  // again or destroyed.
  stopper.join();
  EXPECT_EQ(warnings.Count("stopped by the host"), 1);
  // A request counts for the run it stopped. After a Load the next script reaches its end
  // undisturbed.
  EXPECT_EQ(Load(&vm, "empty.rcx"), QSCRIPT_VM_READY);
  EXPECT_EQ(vm.Run(), QSCRIPT_VM_END);
  // The limit is set before the Load and still holds after it, ending the endless loop without a
  // second thread.
  vm.SetStepLimit(1000);
  ASSERT_EQ(Load(&vm, "forever.rcx"), QSCRIPT_VM_READY);
  EXPECT_EQ(vm.Run(), QSCRIPT_VM_FAILED);
}

// What the external function saw in its last call, for the test to compare.
struct CallLog {
  int number = 0;
  std::string text;
  void* owner = nullptr;
};
// The function gets only the stack and the owner, and the owner pointer is itself under test, so
// the log is reached through a global. It must be set before a script calls TimesLength.
CallLog* gCalls = nullptr;

// "f.$.with.$": pops its string, then its int, and returns the int times the text's length.
bool TimesLength(QScriptStack* stack, void* owner) {
  qstring s;
  int n = 0;
  // Arguments come off in reverse, the last one first. With a wrong type on top the call returns
  // false and pushes no result.
  if (!stack->Pop(QSCRIPT_TYPE_STRING, &s) || !stack->Pop(QSCRIPT_TYPE_INT, &n)) return false;
  gCalls->number = n;
  gCalls->text = s.cstr();
  gCalls->owner = owner;
  // With the script's 3 and "ab" this pushes 3 times 2, the 6 that ends up in variable 1.
  return stack->Push(QSCRIPT_TYPE_INT, n * s.GetLength());
}

// Two tables share the id: the interpreter holds the pattern and the types, the function table
// holds what is called. The machine is given only the second, so both need an entry for 7.
TEST_F(ScriptMachineTest, ExternalFunctionsAreRegisteredByPatternAndCalledById) {
  QScriptExFuncInterpreter interpreter;
  ASSERT_TRUE(interpreter.AddExtFunc(7, nullptr, "f.$.with.$"));
  EXPECT_FALSE(interpreter.AddExtFunc(7, nullptr, "other"));  // the first stays
  EXPECT_TRUE(interpreter.SetReturnType(7, QSCRIPT_TYPE_INT, 1));
  // The refusal must leave the first return type standing, which is read back below as int.
  EXPECT_FALSE(interpreter.SetReturnType(7, QSCRIPT_TYPE_VOID, 1));
  EXPECT_TRUE(interpreter.AddParam(7, QSCRIPT_TYPE_INT, 1));
  EXPECT_TRUE(interpreter.AddParam(7, QSCRIPT_TYPE_STRING, 1));
  // The pattern has two "$" and both already have a type. After this refusal the list still holds
  // just those two, in the order they were added.
  EXPECT_FALSE(interpreter.AddParam(7, QSCRIPT_TYPE_STRING, 0));
  EXPECT_EQ(interpreter.GetParamTypes(7),
            (std::vector<int>{QSCRIPT_TYPE_INT, QSCRIPT_TYPE_STRING}));
  EXPECT_EQ(interpreter.GetReturnType(7), QSCRIPT_TYPE_INT);
  EXPECT_STREQ(interpreter.GetPattern(7).cstr(), "f.$.with.$");
  // Added as 3 and then 2 on purpose: the search returns the ids in ascending order, not in order
  // of registration.
  ASSERT_TRUE(interpreter.AddExtFunc(3, nullptr, "get.$.pos.y"));
  ASSERT_TRUE(interpreter.AddExtFunc(2, nullptr, "get.$.pos.x"));
  EXPECT_EQ(interpreter.FindIdsByPrefix("get.$"), (std::vector<int>{2, 3}));
  EXPECT_EQ(interpreter.FindIdsByPattern("get.$.pos.x"), (std::vector<int>{2}));
  EXPECT_TRUE(interpreter.HasPatternPrefix("get"));
  // "pos" occurs inside a pattern but does not begin one. An empty prefix is refused rather than
  // matching everything.
  EXPECT_FALSE(interpreter.HasPatternPrefix("pos"));
  EXPECT_FALSE(interpreter.HasPatternPrefix(""));
  interpreter.AddExtFunc(9, nullptr, "$.first");
  EXPECT_EQ(warnings.Count("External functions can not start with a parameter. $.first"), 1);
  // An unknown id gives 0 instead of failing.
  EXPECT_EQ(interpreter.GetReturnType(12345), 0);

  ASSERT_TRUE(functions.Add(7, TimesLength));
  CallLog calls;
  gCalls = &calls;
  int owner = 0;
  QScriptVirtualMachine vm(signature, &functions, &types, &owner);
  ASSERT_EQ(Load(&vm, "call.rcx"), QSCRIPT_VM_READY);
  ASSERT_EQ(vm.Run(), QSCRIPT_VM_INTERRUPTED);
  EXPECT_EQ(calls.number, 3);
  EXPECT_EQ(calls.text, "ab");
  // The owner passes through the machine unchanged, so the function receives the very pointer
  // given to the constructor.
  EXPECT_EQ(calls.owner, &owner);
  EXPECT_EQ(IntVar(&vm, 1), 6);
  EXPECT_EQ(vm.Run(), QSCRIPT_VM_END);
  // The log is a local of this test, so the global must not keep pointing to it.
  gCalls = nullptr;
}

TEST_F(ScriptMachineTest, FileFunctionsAreBuiltIntoEveryHost) {
  QScriptExFuncInterpreter interpreter;
  // Nothing was registered by the test, so the entries found here and in the fixture's table come
  // from the constructors.
  EXPECT_EQ(interpreter.FindIdsByPattern("open.$.at.$"), (std::vector<int>{QSCRIPT_FILE_OPEN}));
  EXPECT_EQ(interpreter.FindIdsByPattern("write.$.in.$"), (std::vector<int>{QSCRIPT_FILE_WRITE}));
  EXPECT_EQ(interpreter.GetParamTypes(QSCRIPT_FILE_OPEN),
            (std::vector<int>{QSCRIPT_TYPE_FILE, QSCRIPT_TYPE_STRING}));
  EXPECT_EQ(interpreter.GetReturnType(QSCRIPT_FILE_WRITE), QSCRIPT_TYPE_VOID);
  EXPECT_TRUE(functions.Has(QSCRIPT_FILE_OPEN));
  EXPECT_TRUE(functions.Has(QSCRIPT_FILE_WRITE));
  // Only ids of the built-in file functions can be registered this way. Another id returns false
  // with a warning.
  EXPECT_FALSE(QScriptRegisterFileFunction(&interpreter, 5, nullptr));
  EXPECT_EQ(warnings.Count("Function with id 5 does not exist"), 1);
}

TEST_F(ScriptMachineTest, AScriptWritesExactlyItsBytesInsideTheScriptFolder) {
  const std::string folder = dir.File("data/dump/scripts");
  const std::string out = folder + "/out.txt";
  // The script folder is relative to the working directory, so the test moves into its own folder
  // first.
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  QScriptVirtualMachine vm(signature, &functions, &types, nullptr);
  ASSERT_EQ(Load(&vm, "write.rcx"), QSCRIPT_VM_READY);
  ASSERT_EQ(vm.Run(), QSCRIPT_VM_END);
  EXPECT_EQ(TempDir::ReadFile(out), "xy");
  // Longer than what the script writes, so that old bytes left behind "xy" would show.
  ASSERT_TRUE(TempDir::WriteFile(out, "a much longer old content"));
  ASSERT_EQ(vm.Run(), QSCRIPT_VM_END);
  EXPECT_EQ(TempDir::ReadFile(out), "xy");  // truncated

  // Paths that leave the folder, and links inside it, are refused; the run goes on.
  ASSERT_EQ(symlink(dir.File("target.txt").c_str(), (folder + "/link.txt").c_str()), 0);
  ASSERT_TRUE(TempDir::WriteFile(dir.File("target.txt"), "keep"));
  // The name sub.rcx belongs here because its sub-folder does not exist yet, and the open must not
  // create it.
  for (const char* name : {"escape.rcx", "absolute.rcx", "sub.rcx", "link.rcx"}) {
    // The total checked below must count this script's warning alone.
    warnings.Clear();
    ASSERT_EQ(Load(&vm, name), QSCRIPT_VM_READY) << name;
    EXPECT_EQ(vm.Run(), QSCRIPT_VM_END) << name;
    EXPECT_EQ(warnings.Total(), 1) << name << ": " << warnings.All();
  }
  // One level above the script folder, where nothing may have been written.
  EXPECT_EQ(TempDir::ReadFile(dir.File("data/dump/escaped.txt")), "");
  EXPECT_EQ(TempDir::ReadFile(dir.File("target.txt")), "keep");
  // An existing sub-folder may be used.
  ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(Load(&vm, "sub.rcx"), QSCRIPT_VM_READY);
  EXPECT_EQ(vm.Run(), QSCRIPT_VM_END);
  EXPECT_EQ(TempDir::ReadFile(folder + "/sub/out.txt"), "xy");
}

TEST_F(ScriptMachineTest, FileVariablesOwnTheirFiles) {
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  // The open count belongs to the file type alone, not to the base class that Find returns. The
  // type object is shared with the machine, so it sees the files the script opens.
  auto* fileType = dynamic_cast<QScriptStackTypeFile*>(types.Find(QSCRIPT_TYPE_FILE));
  ASSERT_NE(fileType, nullptr);
  QScriptVirtualMachine vm(signature, &functions, &types, nullptr);
  ASSERT_EQ(Load(&vm, "reopen.rcx"), QSCRIPT_VM_READY);
  ASSERT_EQ(vm.Run(), QSCRIPT_VM_INTERRUPTED);
  EXPECT_EQ(fileType->GetOpenCount(), 1);  // assigning the second closed the first
  EXPECT_EQ(vm.Run(), QSCRIPT_VM_END);
  // The end of the script removes its variables, and the file that was still open is closed with
  // them.
  EXPECT_EQ(fileType->GetOpenCount(), 0);

  // A file variable that was never opened writes nothing and the run goes on.
  ASSERT_EQ(Load(&vm, "nullfile.rcx"), QSCRIPT_VM_READY);
  ASSERT_EQ(vm.Run(), QSCRIPT_VM_INTERRUPTED);
  EXPECT_EQ(IntVar(&vm, 2), 1);
  // A failure or a new load closes what the variables held.
  ASSERT_EQ(Load(&vm, "reopen.rcx"), QSCRIPT_VM_READY);
  ASSERT_EQ(vm.Run(), QSCRIPT_VM_INTERRUPTED);
  // The script is loaded over while interrupted with a file open. Load alone has to close it,
  // since no further Run follows.
  ASSERT_EQ(Load(&vm, "empty.rcx"), QSCRIPT_VM_READY);
  EXPECT_EQ(fileType->GetOpenCount(), 0);
}

}  // namespace
