// QBufferFloat: a fixed-capacity array of floats filled by appending (the
// telemetry writer collects its sample series in it).
#pragma once

class QBufferFloat {
 public:
  explicit QBufferFloat(int capacity);
  ~QBufferFloat();
  QBufferFloat(const QBufferFloat&) = delete;
  QBufferFloat& operator=(const QBufferFloat&) = delete;

  // Appends; false (with a warning, nothing stored) when full.
  bool Add(float value);

  int GetCount() const { return count; }
  int GetCapacity() const { return capacity; }
  const float* GetItems() const { return items; }
  // The value at index; 0 outside 0 .. count - 1.
  float Get(int index) const { return index >= 0 && index < count ? items[index] : 0.0f; }

 private:
  float* items = nullptr;
  int count = 0;
  int capacity = 0;
};
