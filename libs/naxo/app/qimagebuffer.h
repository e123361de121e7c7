// QImageBuffer: a whole image file in memory with reads that never leave it.
// The image readers load the file once (or look at a picture that is already
// in memory, such as an archive member) and take every field through here, so
// that a size or offset from a damaged file can only give a failed check.
#pragma once

#include <cstdint>

class QImageBuffer {
 public:
  enum Result { OK = 0, CANT_OPEN = 1, NO_MEMORY = 2 };

  QImageBuffer() = default;
  ~QImageBuffer();
  QImageBuffer(const QImageBuffer&) = delete;
  QImageBuffer& operator=(const QImageBuffer&) = delete;

  // Reads the whole file (name used as given). Files of 2 GB or more count
  // as CANT_OPEN.
  Result Load(const char* name);
  // Looks at size bytes the caller keeps alive while the buffer is used;
  // nothing is copied. A null block or a negative size gives CANT_OPEN.
  Result View(const std::uint8_t* bytes, int size);

  const std::uint8_t* Data() const { return data; }
  int Size() const { return size; }
  // True when count bytes from offset lie inside the file.
  bool Has(std::int64_t offset, std::int64_t count) const {
    return offset >= 0 && count >= 0 && offset <= size && count <= size - offset;
  }
  // Fields at an offset; 0 when they do not lie inside the file.
  unsigned U8(std::int64_t offset) const;
  unsigned U16LE(std::int64_t offset) const;
  unsigned U16BE(std::int64_t offset) const;
  std::uint32_t U32LE(std::int64_t offset) const;
  std::uint32_t U32BE(std::int64_t offset) const;

 private:
  void Reset();

  const std::uint8_t* data = nullptr;
  std::uint8_t* owned = nullptr;  // the block Load read, null for a view
  int size = 0;
};
