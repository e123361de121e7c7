// Little helpers of the .anim chunk format: 4-byte tags followed by a 4-byte length field
// that writers leave 0 and readers do not use.
#pragma once

#include <cstring>

#include "naxo/core/qfile.h"

namespace danimfile {

// The next tag and its length field; false at the end of the file (fewer than 8 bytes).
inline bool ReadTag(QFile* f, char tag[5]) {
  unsigned char b[8];
  const int n = f->Read(b, 8);
  std::memset(tag, 0, 5);
  if (n < 4) return false;
  std::memcpy(tag, b, 4);
  return n == 8;
}

inline bool IsTag(const char* tag, const char* name) { return std::memcmp(tag, name, 4) == 0; }

inline bool WriteTag(QFile* f, const char* name) {
  return f->Write(name, 4) == 4 && f->WriteInt(0) == 4;
}

// Bytes left to read.
inline int Left(QFile* f) {
  const int left = f->Size() - f->Tell();
  return left > 0 ? left : 0;
}

}  // namespace danimfile
