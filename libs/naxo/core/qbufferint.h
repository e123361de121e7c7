// QBufferInt: a fixed-capacity array of ints filled by appending (the
// telemetry writer collects its sample series in it).
#pragma once

class QBufferInt {
 public:
  explicit QBufferInt(int capacity);
  ~QBufferInt();
  QBufferInt(const QBufferInt&) = delete;
  QBufferInt& operator=(const QBufferInt&) = delete;

  // Appends; false (with a warning, nothing stored) when full.
  bool Add(int value);

  int GetCount() const { return count; }
  int GetCapacity() const { return capacity; }
  const int* GetItems() const { return items; }
  // The value at index; 0 outside 0 .. count - 1.
  int Get(int index) const { return index >= 0 && index < count ? items[index] : 0; }

 private:
  int* items = nullptr;
  int count = 0;
  int capacity = 0;
};
