// QGrowBuffer: a growable byte buffer that stays NUL-terminated after each
// append (the HTTP code collects replies in it). It grows to twice its
// capacity, or to what is asked when that is more.
#pragma once

class QGrowBuffer {
 public:
  QGrowBuffer() = default;
  ~QGrowBuffer();
  QGrowBuffer(const QGrowBuffer&) = delete;
  QGrowBuffer& operator=(const QGrowBuffer&) = delete;

  // Frees the data; the buffer is empty and without memory afterwards.
  void Free();
  // Length 0, memory kept.
  void Clear();
  // Makes room for n bytes in all; false (buffer unchanged) when the memory
  // cannot be had.
  bool Reserve(int n);
  // Appends n bytes and a terminating 0; n <= 0 does nothing.
  bool Append(const void* bytes, int n);

  // Null until the first growth.
  char* GetData() const { return data; }
  int GetLength() const { return length; }
  int GetCapacity() const { return capacity; }

 private:
  char* data = nullptr;
  int length = 0;
  int capacity = 0;
  int growFactor = 2;
};
