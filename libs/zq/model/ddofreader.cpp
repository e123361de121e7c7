/*
 * Reads little-endian values and keeps its own count of the position and size, so nothing else may
 * move the file between calls. Every read goes through Take, which compares the length with the
 * bytes left before it touches the file; Skip does the same before it seeks. SetDamaged latches
 * the first error, after which Take and Skip refuse everything, so a caller may make several reads
 * and look at the last result.
 */
#include "zq/model/ddofreader.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qstring.h"

namespace {

std::uint32_t Le32(const unsigned char* b) {
  // The casts come before the shifts because a byte of 0x80 or more shifted by 24 doesn't fit an
  // int.
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// Bulk arrays are copied as they are on a little-endian host and converted
// word by word elsewhere.
void FixWords32(void* data, int n) {
  if constexpr (std::endian::native == std::endian::little) return;
  auto* b = static_cast<unsigned char*>(data);
  for (int i = 0; i < n; i++, b += 4) {
    const std::uint32_t v = Le32(b);
    std::memcpy(b, &v, 4);
  }
}

void FixWords16(void* data, int n) {
  if constexpr (std::endian::native == std::endian::little) return;
  auto* b = static_cast<unsigned char*>(data);
  for (int i = 0; i < n; i++, b += 2) {
    const std::uint16_t v = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    std::memcpy(b, &v, 2);
  }
}

}  // namespace

// Without an open file, position and size stay 0, so the first read finds no bytes left and never
// reaches the file pointer.
DDOFReader::DDOFReader(QFile* f) : file(f) {
  if (file && file->IsOpen()) {
    position = file->Tell();
    size = file->Size();
    if (size < position) size = position;
  }
}

const char* DDOFReader::GetFileName() const {
  return file ? file->GetName() : "<no file>";
}

void DDOFReader::SetDamaged(const char* reason) {
  if (damaged) return;
  damaged = true;
  qwarn("DOF '%s' is truncated or damaged (%s at offset %d of %d)", GetFileName(),
        reason ? reason : "?", position, size);
}

bool DDOFReader::Take(void* out, std::int64_t n, const char* what) {
  if (damaged) return false;
  // n is 64 bits wide so that count times size can't wrap in the callers; past this test it fits
  // an int.
  if (n < 0 || n > GetRemaining()) {
    SetDamaged(what);
    return false;
  }
  if (n == 0) return true;
  const int got = file->Read(out, static_cast<int>(n));
  // Counted even when short, so the warning gives the offset where the data stopped.
  if (got > 0) position += got;
  if (got != n) {
    SetDamaged(what);
    return false;
  }
  return true;
}

bool DDOFReader::ReadId(char id[4]) {
  std::memset(id, 0, 4);
  if (damaged) return false;
  if (IsAtEnd()) return false;
  return Take(id, 4, "chunk id cut off");
}

bool DDOFReader::ReadInt(std::int32_t* v) {
  unsigned char b[4] = {};
  *v = 0;
  if (!Take(b, 4, "number cut off")) return false;
  *v = static_cast<std::int32_t>(Le32(b));
  return true;
}

bool DDOFReader::ReadFloat(float* v) {
  unsigned char b[4] = {};
  *v = 0.0f;
  if (!Take(b, 4, "number cut off")) return false;
  const std::uint32_t u = Le32(b);
  std::memcpy(v, &u, 4);
  return true;
}

bool DDOFReader::ReadInts(std::int32_t* out, int n) {
  if (n < 0 || !Take(out, static_cast<std::int64_t>(n) * 4, "array cut off")) return false;
  FixWords32(out, n);
  return true;
}

bool DDOFReader::ReadFloats(float* out, int n) {
  if (n < 0 || !Take(out, static_cast<std::int64_t>(n) * 4, "array cut off")) return false;
  FixWords32(out, n);
  return true;
}

bool DDOFReader::ReadShorts(std::uint16_t* out, int n) {
  if (n < 0 || !Take(out, static_cast<std::int64_t>(n) * 2, "array cut off")) return false;
  FixWords16(out, n);
  return true;
}

bool DDOFReader::ReadString(qstring* out) {
  *out = "";
  unsigned char b[2] = {};
  if (!Take(b, 2, "string length cut off")) return false;
  // Read as signed: the bytes FF FF give -1, which is refused below.
  const int len = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
  if (len < 0 || len > GetRemaining()) {
    SetDamaged("bad string length");
    return false;
  }
  if (len == 0) return true;
  // Room for the longest length, 32767, and the terminator.
  char text[32768];
  if (!Take(text, len, "string cut off")) return false;
  text[len] = 0;
  *out = text;
  return true;
}

bool DDOFReader::ReadCount(std::int32_t* n, int entrySize, const char* what) {
  if (!ReadInt(n)) return false;
  // A count of 1000 with entries of 12 bytes needs 12000 bytes left. On failure the count is set
  // to 0, so a caller's loop over it does nothing.
  if (*n < 0 || static_cast<std::int64_t>(*n) * entrySize > GetRemaining()) {
    char reason[96];
    std::snprintf(reason, sizeof reason, "%s count %d does not fit", what, static_cast<int>(*n));
    SetDamaged(reason);
    *n = 0;
    return false;
  }
  return true;
}

bool DDOFReader::Skip(std::int32_t length) {
  if (damaged) return false;
  if (length < 0 || length > GetRemaining()) {
    SetDamaged("chunk length beyond the end");
    return false;
  }
  if (length == 0) return true;
  if (!file->Seek(length, QFile::S_CUR)) {
    SetDamaged("seek failed");
    return false;
  }
  position += length;
  return true;
}

bool DDOFReader::IdIs(const char id[4], const char* text) {
  // The id has no terminator, so exactly four bytes are compared, and text must have at least
  // four.
  return std::memcmp(id, text, 4) == 0;
}

void DDOFReader::IdText(const char id[4], char out[5]) {
  for (int i = 0; i < 4; i++) {
    const unsigned char c = static_cast<unsigned char>(id[i]);
    out[i] = c >= 32 && c < 127 ? static_cast<char>(c) : '?';
  }
  out[4] = 0;
}
