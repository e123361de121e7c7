// The script machine on a typed loop (the sum of i*i for a million i) and on building a
// string from ten thousand numbers, beside the same programs in Lua 5.4 and Python, which
// time their own loops (process start-up is left out).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "naxo/core/qdebug.h"
#include "naxo/script/qscriptexfunctable.h"
#include "naxo/script/qscripttypemanager.h"
#include "naxo/script/qscriptvirtualmachine.h"

namespace {

// Runs the same two small programs in the script machine and in outside interpreters. The first
// call of this function runs rcx.py and keeps the folder for later calls; RunScript loads a script
// from there once and times repeated runs of it. RunOutside starts a new process per iteration and
// passes on the seconds that the process prints, so its benchmarks have to be registered with
// UseManualTime. A failed rcx.py is only reported on stderr, and RunScript's check of the load has
// to catch the rest.
std::string Folder() {
  static const std::string folder = [] {
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("qscriptvm_bench_" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(dir);
    const std::string cmd = "/usr/bin/python3 '" + std::string(TOVIK_SOURCE_DIR) +
                            "/libs/naxo/script/tests/rcx.py' bench '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "rcx.py bench failed\n");
    return dir;
  }();
  return folder;
}

void RunScript(benchmark::State& state, const char* name) {
  QScriptSignature signature;
  signature.text = "RScript";
  signature.version = 910;
  QScriptExFuncTable functions;
  QScriptTypeManager types;
  QScriptVirtualMachine vm(signature, &functions, &types, nullptr);
  if (vm.Load((Folder() + "/" + name).c_str()) != QSCRIPT_VM_READY) {
    state.SkipWithError("the script did not load");
    return;
  }
  for (auto _ : state) {
    if (vm.Run() != QSCRIPT_VM_END) state.SkipWithError("the script failed");
  }
}

// Runs a command that prints the seconds its loop took.
void RunOutside(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    FILE* p = popen(command.c_str(), "r");
    // Stays negative if the pipe doesn't open or the output doesn't start with a number, so the
    // one test below covers both failures.
    double seconds = -1;
    if (p) {
      if (std::fscanf(p, "%lf", &seconds) != 1) seconds = -1;
      pclose(p);
    }
    if (seconds < 0) {
      state.SkipWithError(("can't run: " + command).c_str());
      return;
    }
    state.SetIterationTime(seconds);
  }
}

// The loop counter is an integer, so Lua 5.4 sums in 64-bit integers; the result,
// 333,332,833,333,500,000, fits. os.clock measures processor time, whereas the Python programs use
// a wall clock.
const char* kLuaSum =
    "local t=os.clock() local s=0 for i=0,999999 do s=s+i*i end print(os.clock()-t)";
// The finished string has 10 + 180 + 2,700 + 36,000 = 38,890 characters.
const char* kLuaStrings =
    "local t=os.clock() local s='' for i=0,9999 do s=s..i end print(os.clock()-t)";
// The line breaks and the single-space indents are Python syntax and must survive any edit.
const char* kPythonSum =
    "import time\nt=time.perf_counter()\ns=0\ni=0\nwhile i<1000000:\n s=i*i+s\n i=i+1\n"
    "print(time.perf_counter()-t)";
const char* kPythonStrings =
    "import time\nt=time.perf_counter()\ns=''\nfor i in range(10000):\n s=s+str(i)\n"
    "print(time.perf_counter()-t)";

// The code goes to the shell inside double quotes, so it must not contain double quotes, dollar
// signs or backticks; the programs above use single quotes for their strings.
std::string Lua(const char* code) {
  return std::string("lua5.4 -e \"") + code + "\" 2>/dev/null";
}
std::string Python(const char* code) {
  return std::string("/usr/bin/python3 -c \"") + code + "\" 2>/dev/null";
}

void QuietLog() {
  qwarn_set_handler([](const char*) {});
}

void BM_ScriptSumOfSquares(benchmark::State& state) {
  QuietLog();
  RunScript(state, "sum.rcx");
}
void BM_LuaSumOfSquares(benchmark::State& state) {
  RunOutside(state, Lua(kLuaSum));
}
void BM_PythonSumOfSquares(benchmark::State& state) {
  RunOutside(state, Python(kPythonSum));
}
void BM_ScriptStringBuilding(benchmark::State& state) {
  QuietLog();
  RunScript(state, "strings.rcx");
}
void BM_LuaStringBuilding(benchmark::State& state) {
  RunOutside(state, Lua(kLuaStrings));
}
void BM_PythonStringBuilding(benchmark::State& state) {
  RunOutside(state, Python(kPythonStrings));
}

}  // namespace

BENCHMARK(BM_ScriptSumOfSquares)->Unit(benchmark::kMillisecond);
// Manual time takes the value from SetIterationTime; otherwise the cost of starting the process
// would be counted.
BENCHMARK(BM_LuaSumOfSquares)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PythonSumOfSquares)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ScriptStringBuilding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaStringBuilding)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PythonStringBuilding)->Unit(benchmark::kMillisecond)->UseManualTime();
