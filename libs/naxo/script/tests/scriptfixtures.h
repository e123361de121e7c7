// Runs the tests' assembler for compiled scripts (rcx.py beside this file) and gives the
// value-operation table it computes with the language's rules.
#pragma once

#include <string>

#include "testsupport/command.h"

inline std::string ScriptQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string ScriptAssembler(const std::string& args) {
  const std::string script = std::string(TOVIK_SOURCE_DIR) + "/libs/naxo/script/tests/rcx.py";
  return tsRunCommand("/usr/bin/python3 " + ScriptQuote(script) + " " + args);
}
