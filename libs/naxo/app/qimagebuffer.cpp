/*
 * Holds the bytes of one image, either read from a file into a block it owns or borrowed from the
 * caller, and gives out fields of one, two or four bytes in either byte order. Load and View both
 * drop the previous content first, so a buffer can be reused and a failed call leaves it empty.
 * The field readers give 0 outside the data, so a caller that must tell a stored 0 from a missing
 * field asks Has first.
 */
#include "naxo/app/qimagebuffer.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>

#include "naxo/core/qmemory.h"

QImageBuffer::~QImageBuffer() {
  Reset();
}

void QImageBuffer::Reset() {
  if (owned) qfree(owned);
  owned = nullptr;
  data = nullptr;
  size = 0;
}

QImageBuffer::Result QImageBuffer::View(const std::uint8_t* bytes, int length) {
  Reset();
  if (bytes == nullptr || length < 0) return CANT_OPEN;
  data = bytes;
  size = length;
  return OK;
}

QImageBuffer::Result QImageBuffer::Load(const char* name) {
  Reset();
  if (name == nullptr) return CANT_OPEN;
  std::FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return CANT_OPEN;
  struct stat st {};
  // The size limit keeps the length plus the spare byte within an int.
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= INT_MAX) {
    std::fclose(f);
    return CANT_OPEN;
  }
  const int length = static_cast<int>(st.st_size);
  // One spare byte so that an empty file still gets a block.
  auto* block = static_cast<std::uint8_t*>(qmalloc(static_cast<size_t>(length) + 1));
  if (block == nullptr) {
    std::fclose(f);
    return NO_MEMORY;
  }
  const size_t got = std::fread(block, 1, static_cast<size_t>(length), f);
  std::fclose(f);
  // A short read counts as a failure; the block is not yet owned here, so it must be freed by
  // hand.
  if (got != static_cast<size_t>(length)) {
    if (block) qfree(block);
    return CANT_OPEN;
  }
  owned = block;
  data = block;
  size = length;
  return OK;
}

unsigned QImageBuffer::U8(std::int64_t offset) const {
  return Has(offset, 1) ? data[offset] : 0;
}

unsigned QImageBuffer::U16LE(std::int64_t offset) const {
  if (!Has(offset, 2)) return 0;
  return data[offset] | (data[offset + 1] << 8);
}

unsigned QImageBuffer::U16BE(std::int64_t offset) const {
  if (!Has(offset, 2)) return 0;
  return (data[offset] << 8) | data[offset + 1];
}

std::uint32_t QImageBuffer::U32LE(std::int64_t offset) const {
  if (!Has(offset, 4)) return 0;
  // Widened before the shift: a byte of 0x80 or more moved up by 24 bits would not fit a signed
  // int.
  return static_cast<std::uint32_t>(data[offset]) |
         (static_cast<std::uint32_t>(data[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(data[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(data[offset + 3]) << 24);
}

std::uint32_t QImageBuffer::U32BE(std::int64_t offset) const {
  if (!Has(offset, 4)) return 0;
  return (static_cast<std::uint32_t>(data[offset]) << 24) |
         (static_cast<std::uint32_t>(data[offset + 1]) << 16) |
         (static_cast<std::uint32_t>(data[offset + 2]) << 8) |
         static_cast<std::uint32_t>(data[offset + 3]);
}
