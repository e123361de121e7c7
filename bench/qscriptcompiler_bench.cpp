// Compile speed of the script compiler: a generated script of 10,000 lines (declarations,
// arithmetic, conditions, loops and function calls), reported in lines per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "naxo/core/qdebug.h"
#include "naxo/script/qscriptcompiler.h"
#include "naxo/script/qscriptexfuncinterpreter.h"
#include "naxo/script/qscriptexfunctable.h"
#include "naxo/script/qscripttypemanager.h"

namespace {

// Generates a script, writes it to a folder of its own under the temp directory and times
// compiling it from file to file. One compiler object, built before the loop with its interpreter,
// function table and type manager, serves all the compiles. The working directory points to that
// folder during the run and is put back before the folder is deleted.
constexpr int kLines = 10000;

// Blocks of ten lines each; every block declares its own variables.
std::string Source() {
  std::string s = "func int twice(int $v) {\nreturn $v * 2\n}\n";
  int lines = 3;
  // The function above takes 3 lines and a block 10, so the loop stops after 999 blocks at 9,993
  // lines, where one more would pass kLines.
  for (int b = 0; lines + 10 <= kLines; b++) {
    const std::string n = std::to_string(b);
    s += "int $a" + n + " = " + n + " + 1\n";
    s += "float $f" + n + " = $a" + n + " * 0.5 - 2.25\n";
    s += "string $s" + n + " = \"item \" + $a" + n + "\n";
    s += "if $a" + n + " > 10 and $f" + n + " < 100.0 {\n";
    s += "$a" + n + " = twice($a" + n + ") + 3 * ($a" + n + " - 1)\n";
    s += "} else {\n$a" + n + " += 1\n}\n";
    s += "while $a" + n + " < 5 do $a" + n + "++ {\n}\n";
    lines += 10;
  }
  return s;
}

void BM_Compile10000Lines(benchmark::State& state) {
  qdbg_set_handler([](const char*) {});
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qscriptcompiler_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path keep = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  // The temporary stream closes at the end of this statement, so the whole script is in the file
  // before the compiler opens it.
  std::ofstream(dir / "big.rsx") << Source();
  QScriptSignature signature;
  signature.text = "RScript";
  signature.version = 910;
  QScriptExFuncInterpreter interpreter;
  QScriptExFuncTable functions;
  QScriptTypeManager types;
  QScriptCompiler compiler(signature, &interpreter, &functions, &types);
  const std::string in = (dir / "big.rsx").string();
  const std::string out = (dir / "big.rcx").string();
  for (auto _ : state) {
    if (!compiler.Compile(in.c_str(), out.c_str())) {
      qstring report;
      compiler.GetErrorText(&report);
      state.SkipWithError(report.cstr());
      // Leaves the loop rather than the function, so that the clean-up below still runs.
      break;
    }
  }
  // The flag multiplies by the iteration count before dividing by the time, so the value given is
  // for one compile.
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(kLines), benchmark::Counter::kIsIterationInvariantRate);
  std::filesystem::current_path(keep);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Compile10000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
