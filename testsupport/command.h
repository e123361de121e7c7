// Runs an outside tool (ImageMagick, ffmpeg, sox) that reads what a test
// wrote, and returns what it printed on standard output.
#pragma once

#include <cstdio>
#include <string>

inline std::string tsRunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[256];
  while (fgets(buffer, sizeof(buffer), p))
    out += buffer;
  pclose(p);
  return out;
}
