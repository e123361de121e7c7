// A 16 x 16 uncompressed 32-bit picture of one colour, for the menus' tests.
#pragma once

#include <string>

#include "testsupport/tempdir.h"

inline void WriteTga(const std::string& path, int r, int g, int b, int a) {
  std::string bytes(18, '\0');
  bytes[2] = 2;
  bytes[12] = 16;
  bytes[14] = 16;
  bytes[16] = 32;
  bytes[17] = 8;
  for (int i = 0; i < 16 * 16; i++) {
    bytes += static_cast<char>(b);
    bytes += static_cast<char>(g);
    bytes += static_cast<char>(r);
    bytes += static_cast<char>(a);
  }
  TempDir::WriteFile(path, bytes);
}
