// Shared by the texture tests: a collector of warning and error texts, the
// fixture path, and a GL fixture with a real application window and context.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "testsupport/warningcapture.h"

using Messages = WarningCapture;

inline std::string Fixture(const char* name) {
  return std::string(TOVIK_TEST_DATA) + "/" + name;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline void PutWord(std::vector<std::uint8_t>& bytes, int offset, std::uint32_t v) {
  for (int i = 0; i < 4; i++)
    bytes[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A 1 x 1 DXT1 picture declaring 20 levels and holding the first 16, each
// one block.
inline void WriteDeepDxt1(const std::string& path) {
  std::vector<std::uint8_t> b = ReadBytes(Fixture("halves_dxt1.dds"));
  b.resize(128);
  PutWord(b, 12, 1);
  PutWord(b, 16, 1);
  PutWord(b, 28, 20);
  for (int level = 0; level < 16; level++) {
    const std::uint8_t block[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    b.insert(b.end(), block, block + 8);
  }
  WriteBytes(path, b);
}
