// The simulator's start-up: the command line, the main ini, the log, the second-copy check,
// the process-wide settings (affinity, the optional crash-report library) and the one QApp
// with its window settings. tvMain runs it all and then the outer loop.
#pragma once

#include <cstdint>

class QApp;
class QInfo;

// The window title; the second-copy check names its lock after it.
const char* tvWindowTitle();
// The main ini's name from the arguments: the one after the last "-f" that has one, else null
// (the standard "tovik.ini"). Everything else is ignored.
const char* tvParseCommandLine(int argc, const char* const* argv);
// True when another copy holds the program's lock and app.run_twice is not set.
bool tvIsAlreadyRunning(const QInfo* ini);
// Loads the crash-report library of debug.use_blackbox: debug.blackbox_library as an absolute
// path, or a plain file name in `programFolder`; never through the search path. True when it
// loaded; a missing library is ignored.
bool tvLoadCrashReporter(const QInfo* ini, const char* programFolder);
// The mask AND the processors the process may use (0: all), logged and applied.
bool QSetProcessAffinity(uint64_t mask);
// The application from resolution.* and window.* (created: window, context, fonts).
QApp* tvCreateApp(const QInfo* ini);
// The whole start-up and the outer loop; the process's exit code.
int tvMain(int argc, const char* const* argv);
