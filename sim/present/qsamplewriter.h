// QSampleWriter: writes a canonical 44-byte-header PCM WAVE file as samples arrive; Close
// puts the sizes into the header. The replay export writes the race's sound with it. Owned by
// its user.
#pragma once

#include <cstdint>
#include <cstdio>

class QSampleWriter {
 public:
  static constexpr int kHeaderBytes = 44;

  // unused plays no part (kept for the callers' argument order).
  QSampleWriter(const char* path, int unused, int rate, int bits, int channels);
  ~QSampleWriter();
  QSampleWriter(const QSampleWriter&) = delete;
  QSampleWriter& operator=(const QSampleWriter&) = delete;

  bool IsOpen() const { return file != nullptr; }
  // Raw sample bytes; false when there is no file or the write failed.
  bool Write(const void* data, int bytes);
  // Mixer floats to 16-bit samples: each value is held to -1..1 (full scale) first, then
  // 1.0 = 32767, truncated; appended in runs of at most 1000 values.
  bool WriteFloats(const float* values, int count);
  static std::int16_t FloatToSample(float v);
  // Patches the sizes and closes; false when any write or the close failed.
  bool Close();
  std::uint32_t GetTotal() const { return total; }

 private:
  std::FILE* file = nullptr;
  std::uint8_t header[kHeaderBytes] = {};
  std::uint32_t total = 0;
  bool failed = false;
};
