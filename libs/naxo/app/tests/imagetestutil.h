// Shared pieces of the bitmap and image tests: a capture of the library's
// messages, a reader of the netpbm reference pictures the fixture script
// writes, and a byte builder for files made by hand from a format's layout.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "naxo/app/qbitmap.h"
#include "naxo/core/qdebug.h"
#include "testsupport/warningcapture.h"

// The image code prints debug listings; the tests keep standard error quiet.
struct ImageMessages : WarningCapture {
  ImageMessages() : WarningCapture(MUTE_DEBUG) {}
};

inline std::string DataFile(const std::string& name) {
  return std::string(TOVIK_TEST_DATA) + "/" + name;
}

inline std::string ReadBytes(const std::string& path) {
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  char block[4096];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0)
    bytes.append(block, n);
  std::fclose(f);
  return bytes;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A picture from a binary PGM (P5), PPM (P6) or PAM (P7), rows top first,
// as RGBA (grey gives R = G = B, no alpha gives 255).
struct RefPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* At(int x, int y) const {
    return &rgba[(static_cast<size_t>(y) * width + x) * 4];
  }
};

inline RefPicture LoadRef(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  RefPicture ref;
  size_t at = 0;
  // The next blank-separated word of the header.
  auto word = [&]() {
    while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at])))
      at++;
    const size_t start = at;
    while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at])))
      at++;
    return bytes.substr(start, at - start);
  };
  auto number = [&]() { return std::atoi(word().c_str()); };
  const std::string magic = word();
  int depth = 0;
  int maxval = 0;
  if (magic == "P7") {
    for (std::string key = word(); !key.empty() && key != "ENDHDR"; key = word()) {
      if (key == "WIDTH") ref.width = number();
      if (key == "HEIGHT") ref.height = number();
      if (key == "DEPTH") depth = number();
      if (key == "MAXVAL") maxval = number();
      if (key == "TUPLTYPE") word();
    }
  } else {
    ref.width = number();
    ref.height = number();
    maxval = number();
    depth = magic == "P5" ? 1 : 3;
  }
  at++;  // the one blank after the header
  EXPECT_EQ(maxval, 255) << path;
  const size_t start = at;
  const size_t n = static_cast<size_t>(ref.width) * ref.height;
  EXPECT_GE(bytes.size(), start + n * depth) << path;
  ref.rgba.resize(n * 4);
  for (size_t i = 0; i < n && start + (i + 1) * depth <= bytes.size(); i++) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + start + i * depth);
    std::uint8_t* q = &ref.rgba[i * 4];
    q[0] = p[0];
    q[1] = depth >= 3 ? p[1] : p[0];
    q[2] = depth >= 3 ? p[2] : p[0];
    q[3] = depth == 4 ? p[3] : depth == 2 ? p[1] : 255;
  }
  return ref;
}

// Little- and big-endian fields for hand-made files.
class Bytes {
 public:
  Bytes& U8(unsigned v) {
    data.push_back(static_cast<char>(v));
    return *this;
  }
  Bytes& LE16(unsigned v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
  Bytes& LE32(std::uint32_t v) { return LE16(v & 0xFFFF).LE16(v >> 16); }
  Bytes& BE16(unsigned v) { return U8((v >> 8) & 0xFF).U8(v & 0xFF); }
  Bytes& BE32(std::uint32_t v) { return BE16(v >> 16).BE16(v & 0xFFFF); }
  Bytes& Text(const std::string& s) {
    data += s;
    return *this;
  }
  Bytes& Zeros(size_t n) {
    data.append(n, '\0');
    return *this;
  }
  size_t Size() const { return data.size(); }
  const std::string& Str() const { return data; }
  std::string data;
};

// Pixel (x, y) counted from the top, as the bytes R, G, B, A.
inline std::vector<int> PixelAt(const QBitMap& b, int x, int y) {
  const std::uint8_t* p = b.GetPixelAddress(x, b.GetHeight() - 1 - y);
  return {p[0], p[1], p[2], p[3]};
}
