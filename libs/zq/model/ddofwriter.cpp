/*
 * Turns numbers, arrays and strings into little-endian bytes that go out through Put, which drops
 * everything after the first failed write; a caller need only ask IsOK at the end. BeginChunk
 * returns the place of a length not yet known, and EndChunk fills it in, so the two must be paired
 * around the whole body.
 */
#include "zq/model/ddofwriter.h"

#include <bit>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qstring.h"

namespace {

constexpr int kMaxStringLength = 32767;

void PutLe32(unsigned char* b, std::uint32_t v) {
  b[0] = static_cast<unsigned char>(v);
  b[1] = static_cast<unsigned char>(v >> 8);
  b[2] = static_cast<unsigned char>(v >> 16);
  b[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace

DDOFWriter::DDOFWriter(QFile* f) : file(f) {
  // A memory file counts as failed from the start, so nothing is written to it.
  ok = file != nullptr && file->IsOpen() && !file->IsMemory();
}

void DDOFWriter::Put(const void* data, int n) {
  if (!ok || !file || n <= 0) return;
  if (file->Write(data, n) != n) {
    qwarn("DOF '%s'; write failed", file->GetName());
    ok = false;
  }
}

void DDOFWriter::WriteId(const char* id) {
  Put(id, 4);
}

void DDOFWriter::WriteInt(std::int32_t v) {
  unsigned char b[4];
  PutLe32(b, static_cast<std::uint32_t>(v));
  Put(b, 4);
}

void DDOFWriter::WriteFloat(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  unsigned char b[4];
  PutLe32(b, u);
  Put(b, 4);
}

void DDOFWriter::WriteInts(const std::int32_t* v, int n) {
  if (n <= 0) return;
  if constexpr (std::endian::native == std::endian::little) {
    // The host's byte order is the file's, so the array goes out in one write.
    Put(v, n * 4);
  } else {
    for (int i = 0; i < n; i++)
      WriteInt(v[i]);
  }
}

void DDOFWriter::WriteFloats(const float* v, int n) {
  if (n <= 0) return;
  if constexpr (std::endian::native == std::endian::little) {
    Put(v, n * 4);
  } else {
    for (int i = 0; i < n; i++)
      WriteFloat(v[i]);
  }
}

void DDOFWriter::WriteShorts(const std::uint16_t* v, int n) {
  if (n <= 0) return;
  if constexpr (std::endian::native == std::endian::little) {
    Put(v, n * 2);
  } else {
    for (int i = 0; i < n; i++) {
      const unsigned char b[2] = {static_cast<unsigned char>(v[i]),
                                  static_cast<unsigned char>(v[i] >> 8)};
      Put(b, 2);
    }
  }
}

void DDOFWriter::WriteString(const qstring& s) {
  const char* text = s.cstr();
  int len = static_cast<int>(std::strlen(text));
  if (len > kMaxStringLength) {
    qwarn("DOF '%s'; text of %d bytes cut to %d", file ? file->GetName() : "", len,
          kMaxStringLength);
    len = kMaxStringLength;
  }
  // The terminator isn't written. DDOFReader takes the length as signed, which is why 32767 is the
  // most.
  const unsigned char prefix[2] = {static_cast<unsigned char>(len),
                                   static_cast<unsigned char>(len >> 8)};
  Put(prefix, 2);
  Put(text, len);
}

int DDOFWriter::BeginChunk(const char* id) {
  WriteId(id);
  // Taken after the id, so it points at the length word itself.
  const int at = ok && file ? file->Tell() : 0;
  WriteInt(0);
  return at;
}

void DDOFWriter::EndChunk(int at) {
  if (!ok || !file) return;
  const int end = file->Tell();
  unsigned char b[4];
  // The length counts neither the id nor itself: with at 4 and end 20 it is 12.
  PutLe32(b, static_cast<std::uint32_t>(end - at - 4));
  if (end < at + 4 || !file->WriteAt(at, b, 4)) {
    qwarn("DOF '%s'; can't patch the chunk length at %d", file->GetName(), at);
    ok = false;
  }
}
