// Decodes bytes a second time, independently of our own code, with Python's struct: a test
// checks a packet against the layout table written as a struct format.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "testsupport/command.h"

// struct.calcsize(format) and the fields struct.unpack reads, printed with %.6g and separated
// by spaces, followed by a newline (or Python's error text).
inline std::string tsPythonStruct(const std::vector<uint8_t>& bytes, const char* format) {
  std::string hex;
  char h[4];
  for (uint8_t b : bytes) {
    std::snprintf(h, sizeof h, "%02x", b);
    hex += h;
  }
  const std::string cmd = std::string("/usr/bin/python3 -c \"import struct; b=bytes.fromhex('") + hex +
                          "'); print(struct.calcsize('" + format + "'), ' '.join('%.6g' % v for v in struct.unpack('" +
                          format + "', b)))\" 2>&1";
  return tsRunCommand(cmd);
}
