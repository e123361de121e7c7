// QWaveReader: reads the format and the sample bytes of a RIFF/WAVE file
// chunk by chunk. Every size in the file is checked against what the file
// holds. The programs decode sounds through the sound system; this reader is
// there for code that wants the raw bytes. Owned by its user.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

class QWaveReader {
 public:
  static constexpr int kFailure = -1;

  // The format record of the file (18 bytes plus extra bytes for non-PCM).
  struct Format {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
    std::vector<uint8_t> extra;
  };

  QWaveReader() = default;
  ~QWaveReader() { Close(); }
  QWaveReader(const QWaveReader&) = delete;
  QWaveReader& operator=(const QWaveReader&) = delete;

  // 0, or kFailure (the file is closed again).
  int Open(const char* path);
  // Parses a whole file's bytes: the same checks as Open.
  int Parse(std::span<const uint8_t> bytes);
  // Copies at most the bytes left in the data chunk; the number copied, or
  // kFailure.
  int Read(uint8_t* out, int bytes);
  void Close();

  const Format& GetFormat() const { return format; }
  uint32_t GetDataSize() const { return dataSize; }
  uint32_t GetBytesLeft() const { return dataSize - dataRead; }

 private:
  int Fail();

  std::FILE* file = nullptr;
  std::span<const uint8_t> memory;
  bool inMemory = false;
  Format format;
  uint32_t dataStart = 0;
  uint32_t dataSize = 0;
  uint32_t dataRead = 0;
};
