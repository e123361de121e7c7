// Feeds arbitrary bytes to the script machine as a compiled script: the load checks the
// file, and a few runs execute whatever it holds, with a step limit so that loops end.

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzzsupport.h"
#include "naxo/script/qscriptexfunctable.h"
#include "naxo/script/qscriptstacktypefile.h"
#include "naxo/script/qscripttypemanager.h"
#include "naxo/script/qscriptvirtualmachine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    fuzzsupport::QuietMessages();
    qlog_set_flags(0);
    return true;
  }();
  (void)quiet;
  const std::string base = fuzzsupport::ScratchPath("script");
  const std::string path = base + ".rcx";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (written) {
    QScriptSignature signature;
    signature.text = "RScript";
    signature.version = 910;
    QScriptExFuncTable functions;
    QScriptTypeManager types;
    if (auto* files = dynamic_cast<QScriptStackTypeFile*>(types.Find(QSCRIPT_TYPE_FILE)))
      files->SetBaseFolder(base + "_files");
    QScriptVirtualMachine vm(signature, &functions, &types, nullptr);
    vm.SetStepLimit(20000);
    vm.Load(path.c_str());
    for (int i = 0; i < 3; i++)
      vm.Run();
  }
  std::remove(path.c_str());
  return 0;
}
