/*
 * Tests the WAVE reader on a real file made by sox and on small files put together in memory. The
 * helpers nest: Le16 and Le32 write numbers, Chunk wraps a body with its id and size, and Riff
 * puts the outer header around the chunks. A malformed file is made by bending one of these
 * pieces, then handed to Parse, whose result, data size and readable bytes are compared with a
 * table.
 */
#include "sim/present/qwavereader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/command.h"
#include "testsupport/tempdir.h"

namespace {

// Low byte first, as RIFF files store numbers: 0x1234 becomes the bytes 34 12. The casts keep just
// the lowest eight bits.
std::string Le16(int v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8)};
}
std::string Le32(uint32_t v) {
  return Le16(static_cast<int>(v & 0xffff)) + Le16(static_cast<int>(v >> 16));
}
// The id must have at least four characters, since four are copied whatever its length. An odd
// body is followed by a zero byte that the size field leaves out: "abc" states size 3 but takes up
// 12 bytes with id, size and padding.
std::string Chunk(const char* id, const std::string& body) {
  return std::string(id, 4) + Le32(static_cast<uint32_t>(body.size())) + body +
         (body.size() % 2 ? std::string(1, '\0') : "");
}
// The 16 bytes of a plain PCM format: tag, channels, sample rate, bytes per second, bytes per
// frame and bits per sample. The two byte counts must grow with the channels, at 2 bytes a sample.
std::string PcmFormat(int channels = 1) {
  return Le16(1) + Le16(channels) + Le32(8000) + Le32(16000 * channels) + Le16(2 * channels) +
         Le16(16);
}
// The outer size counts the four letters "WAVE" and the chunks, but not the first eight bytes.
std::string Riff(const std::string& chunks) {
  return "RIFF" + Le32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}
std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

}  // namespace

TEST(QWaveReader, ReadsASoxFileWhole) {
  TempDir dir;
  const std::string path = dir.File("tone.wav");
  tsRunCommand("sox -q -n -r 22050 -b 16 -c 2 '" + path + "' synth 0.1 sine 440 2>&1");
  QWaveReader r;
  ASSERT_EQ(r.Open(path.c_str()), 0);
  EXPECT_EQ(r.GetFormat().channels, 2);
  EXPECT_EQ(r.GetFormat().samplesPerSec, 22050u);
  EXPECT_EQ(r.GetFormat().bitsPerSample, 16);
  // 0.1 s at 22050 Hz is 2205 frames of 4 bytes, 8820 in all. The loop below gets eight full
  // blocks of 1000, one of 820 and then 0 for the end.
  EXPECT_EQ(r.GetDataSize(), 2205u * 4);
  std::vector<uint8_t> out(1000);
  uint32_t total = 0;
  int n;
  while ((n = r.Read(out.data(), static_cast<int>(out.size()))) > 0)
    total += static_cast<uint32_t>(n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(total, r.GetDataSize());
  EXPECT_EQ(r.Open(dir.File("missing.wav").c_str()), QWaveReader::kFailure);
}

TEST(QWaveReader, ChecksEverySizeAgainstTheFile) {
  const std::string data = Chunk("data", std::string(10, 'x'));
  // A data chunk that claims too much is cut to what is there (1000 stated, 4 present), whereas a
  // format chunk that runs past its bounds fails the whole file. The "extra" cases use a non-PCM
  // tag with an extension: 2 stated bytes are present, 40 are not. A format chunk must also come
  // before the data.
  const struct {
    const char* what;
    std::string file;
    int result;
    uint32_t dataSize;
  } kCases[] = {
      {"plain", Riff(Chunk("fmt ", PcmFormat()) + data), 0, 10},
      {"odd chunk padded", Riff(Chunk("LIST", "abc") + Chunk("fmt ", PcmFormat()) + data), 0, 10},
      {"data cut short", Riff(Chunk("fmt ", PcmFormat()) + "data" + Le32(1000) + "abcd"), 0, 4},
      {"extra bytes", Riff(Chunk("fmt ", Le16(2) + PcmFormat().substr(2) + Le16(2) + "zz") + data),
       0, 10},
      {"extra past the chunk",
       Riff(Chunk("fmt ", Le16(2) + PcmFormat().substr(2) + Le16(40) + "zz") + data), -1, 0},
      {"format too short", Riff(Chunk("fmt ", PcmFormat().substr(0, 12)) + data), -1, 0},
      {"format past the file", Riff("fmt " + Le32(5000) + PcmFormat()), -1, 0},
      {"data before format", Riff(data + Chunk("fmt ", PcmFormat())), -1, 0},
      {"no data", Riff(Chunk("fmt ", PcmFormat())), -1, 0},
      {"not a wave", "RIFF" + Le32(4) + "AVI ", -1, 0},
      {"too short", "RIFF", -1, 0},
  };
  for (const auto& c : kCases) {
    QWaveReader r;
    const std::vector<uint8_t> bytes = Bytes(c.file);
    EXPECT_EQ(r.Parse(bytes), c.result) << c.what;
    // After a failed parse the size has to be 0, so that no count from a half-read file remains.
    EXPECT_EQ(r.GetDataSize(), c.dataSize) << c.what;
    uint8_t out[64];
    if (c.result == 0) {
      // The buffer is larger than the data in these cases, so Read must return the bytes that
      // exist, not the 64 asked for.
      EXPECT_EQ(r.Read(out, sizeof out), static_cast<int>(c.dataSize)) << c.what;
    }
  }
}
