// The simulator's command interpreter: one line of text, executed. Words are matched by the
// line's first character, either against the whole line or as a prefix whose remainder is
// the argument. Stage 1 words need nothing, stage 2 words the manager, stage 3 words the
// manager and a loaded track (the race commands).
//
// A line's origin matters: lines typed at the console or read from a local command file are
// the user's own; lines that arrived from the network (the console's sockets and server, the
// race network, the multiview link) may not run the commands that write files ("ini " on
// another file, "doc", "optimize_dof", "compile", "run" of a command file) unless the
// setting console.remote_files allows it.
#pragma once

enum RScriptOrigin { RSCRIPT_LOCAL = 0, RSCRIPT_REMOTE = 1 };

// Lines are cut to this many characters.
constexpr int kRScriptMaxLine = 256;
// Lines of a command file are read up to this many bytes; longer ones are cut with a warning.
constexpr int kRScriptFileLine = 1024;

void RScript(const char* text, int origin = RSCRIPT_LOCAL);
// Runs a command file: the name as a path when such a file exists, else
// "data/scripts/<name>.rex". Each line loses its trailing CR and LF.
void RScriptFile(const char* name, bool silent, int origin = RSCRIPT_LOCAL);
// The diagnostic overlays' words ("debug N", "graph ...", "analyse tires", "motion heave A F");
// true when the line was one of them.
bool RScriptDebugCommand(const char* text);
