#include "naxo/core/qgrowbuffer.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "naxo/core/qmemory.h"

QGrowBuffer::~QGrowBuffer() {
  Free();
}

// Length and capacity go with the memory: a later Reserve must not believe
// in room that is no longer there.
void QGrowBuffer::Free() {
  if (data) qfree(data);
  data = nullptr;
  length = 0;
  capacity = 0;
}

void QGrowBuffer::Clear() {
  length = 0;
  if (data) data[0] = 0;
}

bool QGrowBuffer::Reserve(int n) {
  if (capacity >= n) return true;
  int64_t grown = int64_t{capacity} * growFactor;
  int64_t size = grown > n ? grown : n;
  if (size > INT_MAX) size = INT_MAX;
  char* block = static_cast<char*>(qmalloc(static_cast<size_t>(size)));
  if (!block) return false;
  if (data && length > 0) std::memcpy(block, data, static_cast<size_t>(length));
  if (data) qfree(data);
  data = block;
  capacity = static_cast<int>(size);
  return true;
}

bool QGrowBuffer::Append(const void* bytes, int n) {
  if (n <= 0) return true;
  if (!bytes || n > INT_MAX - 1 - length) return false;
  if (!Reserve(length + n + 1)) return false;
  std::memcpy(data + length, bytes, static_cast<size_t>(n));
  length += n;
  data[length] = 0;
  return true;
}
