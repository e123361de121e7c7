/*
 * Finds the format and the sample data of a WAVE file, then hands the data out in pieces. Parse
 * walks the chunks of a byte range and leaves the reader reading from that memory; Open uses it on
 * a full copy of the file, then switches to the file itself. Read works the same for both sources
 * and keeps one position. Each failed open or parse leaves the reader closed and empty.
 */
#include "sim/present/qwavereader.h"

#include <algorithm>
#include <cstring>

namespace {

uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p) {
  // Widened before the shift, since a top byte of 128 or more moved up 24 bits would not fit a
  // signed int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

int QWaveReader::Fail() {
  Close();
  return kFailure;
}

void QWaveReader::Close() {
  if (file) std::fclose(file);
  file = nullptr;
  memory = {};
  inMemory = false;
  format = Format{};
  dataStart = dataSize = dataRead = 0;
}

int QWaveReader::Open(const char* path) {
  Close();
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return kFailure;
  // The chunk headers are found in a copy of the file's start; sample data is
  // read from the file itself.
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  // 12 bytes are the RIFF header alone. A failed ftell gives -1 and is caught here as well.
  if (size < 12 || size > 0x7fffffffL) {
    std::fclose(f);
    return kFailure;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::fclose(f);
    return kFailure;
  }
  // f stays local until Parse succeeds, because Parse begins by closing whatever the reader holds.
  if (Parse(bytes) != 0) {
    std::fclose(f);
    return kFailure;
  }
  // memory still refers to the local copy, which ends with this function, so it is dropped before
  // reading moves to the file.
  memory = {};
  inMemory = false;
  file = f;
  std::fseek(file, static_cast<long>(dataStart), SEEK_SET);
  return 0;
}

int QWaveReader::Parse(std::span<const uint8_t> bytes) {
  Close();
  if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) != 0 ||
      memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return Fail();
  // The RIFF chunk ends where it says, or at the end of the file if sooner.
  const uint64_t riffEnd = std::min<uint64_t>(8ull + Le32(bytes.data() + 4), bytes.size());
  bool haveFormat = false;
  uint64_t at = 12;
  // Runs while a full 8-byte chunk header fits. Positions are 64-bit, so a huge chunk size cannot
  // wrap around and send the walk backwards.
  while (at + 8 <= riffEnd) {
    const uint8_t* head = bytes.data() + at;
    const uint32_t size = Le32(head + 4);
    const uint64_t body = at + 8;
    const uint64_t left = riffEnd - body;
    if (memcmp(head, "fmt ", 4) == 0) {
      if (size < 16 || size > left) return Fail();
      const uint8_t* p = bytes.data() + body;
      format.formatTag = Le16(p);
      format.channels = Le16(p + 2);
      format.samplesPerSec = Le32(p + 4);
      format.avgBytesPerSec = Le32(p + 8);
      format.blockAlign = Le16(p + 12);
      format.bitsPerSample = Le16(p + 14);
      // Formats other than plain PCM carry a count of extra bytes at offset 16; both the count and
      // those bytes must lie inside the chunk.
      if (format.formatTag != 1) {
        if (size < 18) return Fail();
        format.extraSize = Le16(p + 16);
        if (18u + format.extraSize > size) return Fail();
        format.extra.assign(p + 18, p + 18 + format.extraSize);
      }
      haveFormat = true;
    } else if (memcmp(head, "data", 4) == 0) {
      // The samples mean nothing without a format, so "fmt " has to come before "data".
      if (!haveFormat) return Fail();
      dataStart = static_cast<uint32_t>(body);
      // A cut-off file gives what it holds.
      dataSize = static_cast<uint32_t>(std::min<uint64_t>(size, left));
      // Keeps a view, not a copy: a caller of Parse must keep the bytes alive while reading.
      memory = bytes;
      inMemory = true;
      return 0;
    }
    // Chunks start at even offsets: a 5-byte body at 20 is followed by one pad byte and the next
    // header at 26.
    at = body + size + (size & 1);
  }
  return Fail();
}

int QWaveReader::Read(uint8_t* out, int bytes) {
  if ((!file && !inMemory) || !out || bytes < 0) return kFailure;
  // With 10 data bytes and 8 read, a request for 4 gives 2 and the next gives 0, which marks the
  // end. Negative counts are refused above, as the cast would make them huge.
  const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(bytes), dataSize - dataRead);
  if (inMemory) {
    memcpy(out, memory.data() + dataStart + dataRead, n);
  } else if (std::fread(out, 1, n, file) != n) {
    Close();
    return kFailure;
  }
  dataRead += n;
  return static_cast<int>(n);
}
