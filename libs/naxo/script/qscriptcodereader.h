// Reads the words of a compiled script held in memory, checking every read against the end
// of the image: a compiled file is outside data, so a short or damaged one only makes the
// read fail.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "naxo/core/qstring.h"

class QScriptCodeReader {
 public:
  void Attach(std::vector<unsigned char> bytes) {
    image = std::move(bytes);
    position = 0;
  }
  int Size() const { return static_cast<int>(image.size()); }
  int Tell() const { return position; }
  // False (and the position unchanged) outside the image.
  bool Seek(int offset) {
    if (offset < 0 || offset > Size()) return false;
    position = offset;
    return true;
  }
  bool ReadInt(std::int32_t* v) { return ReadRaw(v, 4); }
  bool ReadFloat(float* v) { return ReadRaw(v, 4); }
  bool ReadShort(std::int16_t* v) { return ReadRaw(v, 2); }
  // A 16-bit length and that many bytes; false for a negative length or one past the end.
  bool ReadString(qstring* out) {
    std::int16_t n = 0;
    const int start = position;
    if (!ReadShort(&n) || n < 0 || n > Size() - position) {
      position = start;
      return false;
    }
    const std::string text(reinterpret_cast<const char*>(image.data()) + position, n);
    *out = text.c_str();
    position += n;
    return true;
  }
  // Skips a string without reading it.
  bool SkipString() {
    std::int16_t n = 0;
    const int start = position;
    if (!ReadShort(&n) || n < 0 || n > Size() - position) {
      position = start;
      return false;
    }
    position += n;
    return true;
  }

 private:
  bool ReadRaw(void* out, int n) {
    if (n > Size() - position) return false;
    std::memcpy(out, image.data() + position, n);
    position += n;
    return true;
  }

  std::vector<unsigned char> image;
  int position = 0;
};
