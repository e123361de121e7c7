// Hand-made DOF bytes for the reader tests: ids, little-endian numbers,
// strings and chunks whose lengths are patched when they end, a collector of
// the messages the library reports, and a small BMP writer for the pictures
// that materials name.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qmemory.h"

class DofBytes {
 public:
  DofBytes& Id(const char* id) {
    for (int i = 0; i < 4; i++)
      bytes.push_back(static_cast<std::uint8_t>(id[i]));
    return *this;
  }
  DofBytes& I32(std::int32_t v) {
    for (int i = 0; i < 4; i++)
      bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return *this;
  }
  DofBytes& U16(std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  DofBytes& F32(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return I32(static_cast<std::int32_t>(u));
  }
  DofBytes& Str(const std::string& s) {
    U16(static_cast<std::uint16_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  // Id and a length placeholder; End patches the innermost open chunk.
  DofBytes& Begin(const char* id) {
    Id(id);
    open.push_back(bytes.size());
    return I32(0);
  }
  DofBytes& End() {
    const size_t at = open.back();
    open.pop_back();
    const std::uint32_t len = static_cast<std::uint32_t>(bytes.size() - at - 4);
    for (int i = 0; i < 4; i++)
      bytes[at + i] = static_cast<std::uint8_t>(len >> (8 * i));
    return *this;
  }
  DofBytes& Append(const std::vector<std::uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }

  // A complete default material "name" with the given texture names.
  DofBytes& Material(const std::string& name, const std::vector<std::string>& textures = {},
                     int subMaterials = 0) {
    Begin("MAT0");
    Begin("MHDR").Str(name).Str("").End();
    Id("MCOL").I32(68);
    const float colours[17] = {0.2f, 0.2f, 0.2f, 0.2f, 0.8f, 0.8f, 0.8f, 1, 0,
                               0,    0,    1,    0,    0,    0,    1,    0};
    for (float f : colours)
      F32(f);
    Begin("MTEX").I32(static_cast<std::int32_t>(textures.size()));
    for (const std::string& t : textures)
      Str(t);
    End();
    Begin("MSUB").I32(subMaterials);
    for (int i = 0; i < subMaterials; i++)
      Material("sub" + std::to_string(i));
    End();
    return Id("MEND").End();
  }
  // A geob of one triangle with one burst and texture coordinates.
  DofBytes& TriangleGeob() {
    Begin("GOB1");
    Id("GHDR").I32(12).I32(0).I32(0).I32(0);
    Id("INDI").I32(4 + 6).I32(3).U16(0).U16(1).U16(2);
    Id("VERT").I32(4 + 36).I32(3);
    const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (float f : v)
      F32(f);
    Id("TVER").I32(4 + 24).I32(3);
    for (int i = 0; i < 6; i++)
      F32(0.5f);
    Id("BRST").I32(4 + 16).I32(1).I32(0).I32(9).I32(0).I32(3);
    return Id("GEND").End();
  }

  // A memory QFile holding a copy of the bytes.
  QFile* Open(const char* name = "test.dof") const {
    char* copy = static_cast<char*>(qmalloc(bytes.size() + 1));
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    auto* file = new QFile(name, copy, static_cast<int>(bytes.size()));
    file->SetOwnsMemory();
    return file;
  }

  std::vector<std::uint8_t> bytes;

 private:
  std::vector<size_t> open;
};

// Collects warning and error texts while it lives.
class Messages {
 public:
  Messages() {
    Texts().clear();
    previousWarn = qwarn_set_handler(Collect);
    previousErr = qerr_set_handler(Collect);
    previousDbg = qdbg_set_handler(Collect);
  }
  ~Messages() {
    qwarn_set_handler(previousWarn);
    qerr_set_handler(previousErr);
    qdbg_set_handler(previousDbg);
  }
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;

  int Count(const std::string& part) const {
    int n = 0;
    for (const std::string& t : Texts())
      if (t.find(part) != std::string::npos) n++;
    return n;
  }
  std::string All() const {
    std::string all;
    for (const std::string& t : Texts())
      all += t + "|";
    return all;
  }
  void Clear() { Texts().clear(); }

 private:
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }
  static void Collect(const char* text) { Texts().push_back(text ? text : ""); }

  QDbgHandler previousWarn;
  QDbgHandler previousErr;
  QDbgHandler previousDbg;
};

// A 24-bit BMP of w x h pixels of one colour, with pixel (0, 0) magenta when
// asked.
inline void WriteBmp(const std::string& path, int w, int h, bool magenta) {
  const int row = (w * 3 + 3) & ~3;
  std::vector<std::uint8_t> b(54 + row * h, 0);
  auto put32 = [&b](int at, std::uint32_t v) {
    for (int i = 0; i < 4; i++)
      b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, static_cast<std::uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(h));
  b[26] = 1, b[28] = 24;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      std::uint8_t* p = b.data() + 54 + y * row + 3 * x;
      const bool m = magenta && x == 0 && y == 0;
      p[0] = m ? 255 : 40, p[1] = m ? 0 : 80, p[2] = m ? 255 : 120;  // b, g, r
    }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
