/*
 * Writes the header with zero sizes first, appends sample bytes while counting them, and at
 * closing goes back to fill in the real sizes. Floats are converted and go through the same raw
 * write, so one counter and one failure flag cover both. The flag stays set once a write fails,
 * and Close then reports the failure.
 */
#include "sim/present/qsamplewriter.h"

#include <cstring>

#include "naxo/core/qdebug.h"

namespace {

// Low byte first, as WAVE files want, whatever the byte order of the machine.
void Put16(std::uint8_t* p, unsigned v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; i++)
    p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Header(std::uint8_t* h, int rate, int bits, int channels, std::uint32_t data) {
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 1000 data bytes give 1000 + 44 - 8 = 1036.
  Put32(h + 4, data + QSampleWriter::kHeaderBytes - 8);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);
  Put16(h + 22, static_cast<unsigned>(channels));
  Put32(h + 24, static_cast<std::uint32_t>(rate));
  // Bytes per second, then bytes per frame: 44100 Hz, 16 bits and 2 channels give 176400 and 4.
  Put32(h + 28, static_cast<std::uint32_t>(rate * bits * channels / 8));
  Put16(h + 32, static_cast<unsigned>(bits * channels / 8));
  Put16(h + 34, static_cast<unsigned>(bits));
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, data);
}

}  // namespace

QSampleWriter::QSampleWriter(const char* path, int, int rate, int bits, int channels) {
  file = path ? std::fopen(path, "wb") : nullptr;
  if (!file) {
    qwarn("QSampleWriter: can't open file (%s)", path ? path : "");
    return;
  }
  std::uint8_t h[kHeaderBytes];
  Header(h, rate, bits, channels, 0);
  failed = std::fwrite(h, 1, kHeaderBytes, file) != kHeaderBytes;
  // Close rewrites it with the sizes.
  std::memcpy(header, h, kHeaderBytes);
}

QSampleWriter::~QSampleWriter() {
  Close();
}

bool QSampleWriter::Write(const void* data, int bytes) {
  if (!file || bytes < 0) return false;
  if (bytes == 0) return true;
  // A short write is not added to total, and later writes return false even if they succeed
  // themselves.
  if (std::fwrite(data, 1, static_cast<size_t>(bytes), file) != static_cast<size_t>(bytes))
    failed = true;
  else
    total += static_cast<std::uint32_t>(bytes);
  return !failed;
}

std::int16_t QSampleWriter::FloatToSample(float v) {
  // Values past full scale (a loud mix) would wrap around into noise.
  if (!(v > -1.0f)) v = -1.0f;
  if (v > 1.0f) v = 1.0f;
  // 0.5 gives 16383 after truncation and -1 gives -32767. NaN fails the first test above and also
  // ends up as -1.
  return static_cast<std::int16_t>(v * 32767.0f);
}

bool QSampleWriter::WriteFloats(const float* values, int count) {
  std::int16_t run[1000];
  for (int done = 0; done < count;) {
    // 2500 values go out as 1000, 1000 and 500. A count of zero or less writes nothing and returns
    // true.
    const int n = count - done < 1000 ? count - done : 1000;
    for (int i = 0; i < n; i++)
      run[i] = FloatToSample(values[done + i]);
    std::uint8_t bytes[2000];
    for (int i = 0; i < n; i++)
      Put16(bytes + 2 * i, static_cast<std::uint16_t>(run[i]));
    if (!Write(bytes, 2 * n)) return false;
    done += n;
  }
  return true;
}

bool QSampleWriter::Close() {
  if (!file) return false;
  // The sizes from what was written: the file's length less the header.
  Put32(header + 4, total + kHeaderBytes - 8);
  Put32(header + 40, total);
  // After a failed write the header is left alone, so its sizes stay zero.
  bool ok = !failed && std::fseek(file, 0, SEEK_SET) == 0 &&
            std::fwrite(header, 1, kHeaderBytes, file) == kHeaderBytes;
  // fclose stands first so that it runs even when ok is already false; otherwise the file would
  // stay open.
  ok = std::fclose(file) == 0 && ok;
  file = nullptr;
  if (!ok) qwarn("QSampleWriter: writing the sound file failed");
  return ok;
}
