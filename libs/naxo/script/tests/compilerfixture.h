// A script host for the compiler's tests: the built-in tables plus "print.$" (a string; the
// printed lines are collected), a private working folder (the compiler's type questions
// write their programs there), and helpers that compile a source text and run the result.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "naxo/script/qscriptcompiler.h"
#include "naxo/script/qscriptexfuncinterpreter.h"
#include "naxo/script/qscriptexfunctable.h"
#include "naxo/script/qscriptstack.h"
#include "naxo/script/qscripttypemanager.h"
#include "naxo/script/qscriptvirtualmachine.h"
#include "scriptfixtures.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

class CompilerTest : public ::testing::Test {
 protected:
  static constexpr int kPrint = 1;

  static QScriptSignature HostSignature() {
    QScriptSignature s;
    s.text = "RScript";
    s.version = 910;
    return s;
  }

  CompilerTest() {
    interpreter.AddExtFunc(kPrint, nullptr, "print.$");
    interpreter.AddParam(kPrint, QSCRIPT_TYPE_STRING, 1);
    functions.Add(kPrint, &Print);
    Printed().clear();
  }

  static std::vector<std::string>& Printed() {
    static std::vector<std::string> lines;
    return lines;
  }
  static bool Print(QScriptStack* stack, void*) {
    qstring s;
    if (!stack->Pop(QSCRIPT_TYPE_STRING, &s)) return false;
    Printed().push_back(s.cstr());
    return true;
  }

  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir.File(name), std::ios::binary) << text;
  }
  // Compiles the text as t.rsx into t.rcx; the error report when it fails.
  bool Compile(const std::string& text, std::string* report = nullptr,
               const std::string& name = "t.rsx") {
    Write(name, text);
    const bool ok = compiler.Compile(dir.File(name).c_str(), dir.File("t.rcx").c_str());
    qstring r;
    compiler.GetErrorText(&r);
    if (report) *report = r.cstr();
    return ok;
  }
  // The first line of the error report of a text that must not compile.
  std::string FirstError(const std::string& text) {
    std::string report;
    EXPECT_FALSE(Compile(text, &report)) << text;
    return report.substr(0, report.find('\n'));
  }
  // Compiles, runs to the end and gives the printed lines.
  std::vector<std::string> Run(const std::string& text, int* state = nullptr) {
    std::string report;
    EXPECT_TRUE(Compile(text, &report)) << text << "\n" << report;
    QScriptVirtualMachine vm(signature, &functions, &types, nullptr);
    vm.SetStepLimit(5000000);
    EXPECT_EQ(vm.Load(dir.File("t.rcx").c_str()), QSCRIPT_VM_READY);
    const int s = vm.Run();
    if (state) *state = s;
    else EXPECT_EQ(s, QSCRIPT_VM_END) << text;
    return Printed();
  }
  std::vector<std::string> Disassembled() {
    std::string out = ScriptAssembler("dis " + ScriptQuote(dir.File("t.rcx")));
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < out.size()) {
      const size_t nl = out.find('\n', at);
      lines.push_back(out.substr(at, nl - at));
      at = nl == std::string::npos ? out.size() : nl + 1;
    }
    return lines;
  }

  TempDir dir;
  WarningCapture warnings{WarningCapture::MUTE_DEBUG};
  QScriptSignature signature = HostSignature();
  QScriptExFuncInterpreter interpreter;
  QScriptExFuncTable functions;
  QScriptTypeManager types;
  QScriptCompiler compiler{signature, &interpreter, &functions, &types};
};
