// Feeds arbitrary bytes to the script compiler as a source file; what compiles is loaded and
// run a few times with a step limit. The compiler must end with a message, never crash,
// hang or overflow the stack, whatever the source.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzzsupport.h"
#include "naxo/script/qscriptcompiler.h"
#include "naxo/script/qscriptexfuncinterpreter.h"
#include "naxo/script/qscriptexfunctable.h"
#include "naxo/script/qscriptstacktypefile.h"
#include "naxo/script/qscripttypemanager.h"
#include "naxo/script/qscriptvirtualmachine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A private folder for the source, so that an input that imports itself finds itself
  // beside it. (The working folder stays: libFuzzer reads its corpus relative to it. The type
  // questions' temporary programs there are created exclusively and deleted at once.)
  static const std::string folder = [] {
    fuzzsupport::QuietMessages();
    qlog_set_flags(0);
    const std::string f = fuzzsupport::ScratchPath("compile");
    mkdir(f.c_str(), 0700);
    return f;
  }();
  const std::string source = folder + "/in.rsx";
  const std::string target = folder + "/out.rcx";
  std::FILE* f = std::fopen(source.c_str(), "wb");
  if (!f) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (written) {
    QScriptSignature signature;
    signature.text = "RScript";
    signature.version = 910;
    QScriptExFuncInterpreter interpreter;
    QScriptExFuncTable functions;
    QScriptTypeManager types;
    if (auto* files = dynamic_cast<QScriptStackTypeFile*>(types.Find(QSCRIPT_TYPE_FILE)))
      files->SetBaseFolder(folder + "/files");
    QScriptCompiler compiler(signature, &interpreter, &functions, &types);
    if (compiler.Compile(source.c_str(), target.c_str())) {
      QScriptVirtualMachine vm(signature, &functions, &types, nullptr);
      vm.SetStepLimit(20000);
      vm.Load(target.c_str());
      for (int i = 0; i < 3; i++)
        vm.Run();
    }
    qstring report;
    compiler.GetErrorText(&report);
  }
  std::remove(target.c_str());
  return 0;
}
