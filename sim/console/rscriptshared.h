// What the interpreter's files share: console output, the refusal of network lines that
// write files or start programs, and the race commands kept in their own file.
#pragma once

// Prints the text on the console as it stands.
void RScriptPrintText(const char* text);
// Prints the locale table's text for key.
void RScriptPrintLocale(const char* key);
// True (with a message) when a line from `origin` may not write files or start programs.
bool RScriptRefused(int origin, const char* text);

// "image" and "optimize_dof", which need neither the manager nor a track; true when the line
// was one of them.
bool RScriptFileTools(const char* text, int origin);

// The race commands for the environment, the sun, the renderer, the car's set-up and the
// tools; true when the line was one of them.
bool RScriptRaceTools(const char* text, int origin);
