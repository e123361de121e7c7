// The replay export's writers against outside tools: the WAV track read back by soxi, the
// movie decoded by ffmpeg pixel for pixel and described by ffprobe.
#include "sim/present/qavicreate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "naxo/app/qbitmap.h"
#include "sim/present/qsamplewriter.h"
#include "testsupport/command.h"
#include "testsupport/tempdir.h"

namespace {

// Single quotes keep the shell from splitting or expanding a path; a path that itself holds a
// single quote would break the command.
std::string Q(const std::string& s) {
  return "'" + s + "'";
}

// Drops stderr so that the captured text can be compared exactly. In a pipeline the redirection
// covers only the last command, so an earlier one needs its own.
std::string Tool(const std::string& command) {
  return tsRunCommand(command + " 2>/dev/null");
}

// A file that cannot be opened yields an empty string, which the size assertions of the callers
// catch.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian read; `at + 3` must lie inside the string. The top byte is widened to unsigned
// before its shift, since 24 places could reach the sign bit of an int.
std::uint32_t U32(const std::string& b, size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
         static_cast<std::uint8_t>(b[at + 2]) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

TEST(QSampleWriter, TenSecondsOfSineReadBackInSoxi) {
  TempDir dir;
  const std::string path = dir.File("replay.wav");
  {
    QSampleWriter w(path.c_str(), 0, 44100, 16, 2);
    ASSERT_TRUE(w.IsOpen());
    // Written as the mixer hands it over: blocks of 1024 stereo frames of floats.
    std::vector<float> block(2048);
    // Runs on across the blocks, so the sine keeps its phase at every block boundary.
    long frame = 0;
    while (frame < 441000) {
      // The last block is short: 430 full blocks make 440320 frames, leaving 680.
      const int n = std::min<long>(1024, 441000 - frame);
      for (int i = 0; i < n; i++, frame++)
        block[2 * i] = block[2 * i + 1] =
            0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * frame / 44100.0));
      // The count is in single floats, two per stereo frame.
      ASSERT_TRUE(w.WriteFloats(block.data(), 2 * n));
    }
    ASSERT_TRUE(w.Close());
  }
  EXPECT_EQ(Tool("soxi -r " + Q(path)), "44100\n");
  EXPECT_EQ(Tool("soxi -c " + Q(path)), "2\n");
  EXPECT_EQ(Tool("soxi -s " + Q(path)), "441000\n");
  const std::string bytes = ReadAll(path);
  // A 44-byte header, then 4 bytes per frame (two 16-bit samples). Being an assertion, it also
  // guards the header reads below.
  ASSERT_EQ(bytes.size(), 44u + 441000u * 4);
  // The RIFF size leaves out its own first 8 bytes, the data size the whole header.
  EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(U32(bytes, 40), bytes.size() - 44);
  // sox measures the sine it holds.
  EXPECT_NE(Tool("sox " + Q(path) + " -n stat 2>&1 | grep 'Maximum amplitude'").find("0.49"),
            std::string::npos);
}

// Scaling is by 32767 with the fraction cut toward zero: 0.5 gives 16383.5, held as 16383, and
// -0.25 gives -8191. Out-of-range input is clamped, and NAN lands on the negative limit.
TEST(QSampleWriter, SamplesAreHeldAtFullScale) {
  struct Case {
    float in;
    int out;
  } cases[] = {{0, 0},          {0.5f, 16383},  {1, 32767},     {1.7f, 32767},
               {-1, -32767},   {-3, -32767},   {-0.25f, -8191}, {NAN, -32767}};
  for (const Case& c : cases)
    EXPECT_EQ(QSampleWriter::FloatToSample(c.in), c.out) << c.in;
  TempDir dir;
  QSampleWriter bad(dir.File("no/such/dir.wav").c_str(), 0, 44100, 16, 2);
  EXPECT_FALSE(bad.IsOpen());
  EXPECT_FALSE(bad.Write("ab", 2));
}

// A 32-bit bitmap (rows bottom-up, RGBA) whose pixel (x, y from the top) tells frame k.
void Paint(QBitMap* bm, int k) {
  const int w = bm->GetWidth(), h = bm->GetHeight();
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // Flips the row: with h = 17, y = 0 goes to buffer row 16.
      std::uint8_t* p = bm->GetBuffer() + (static_cast<size_t>(h - 1 - y) * w + x) * 4;
      p[0] = static_cast<std::uint8_t>(x * 7 + k);
      p[1] = static_cast<std::uint8_t>(y * 13);
      // The step of 20 per frame makes a repeated or swapped frame show up as wrong pixels. At 33
      // x 17 and ten frames no channel passes 255.
      p[2] = static_cast<std::uint8_t>(x + y + 20 * k);
      p[3] = 255;
    }
}

TEST(QAVICreate, TenFramesThenTheSoundTrack) {
  TempDir dir;
  const std::string movie = dir.File("replay.avi"), wav = dir.File("tone.wav");
  Tool("sox -n -r 44100 -c 2 -b 16 " + Q(wav) + " synth 1 sine 440");
  // At 33 pixels a 24-bit row takes 99 bytes, not a multiple of four, so a mistake in row padding
  // would shift the picture.
  QAVICreate avi(movie.c_str(), 33, 17, 15, nullptr);
  ASSERT_TRUE(avi.Init()) << avi.GetError();
  QBitMap bm(32, 33, 17);
  for (int k = 0; k < 10; k++) {
    Paint(&bm, k);
    ASSERT_TRUE(avi.AddFrame(bm)) << avi.GetError();
  }
  // One pixel too narrow: it must be refused without spoiling the movie, which the decoded size
  // below confirms.
  QBitMap wrong(32, 32, 17);
  EXPECT_FALSE(avi.AddFrame(wrong));
  ASSERT_TRUE(avi.AddWAV(wav.c_str())) << avi.GetError();
  EXPECT_FALSE(avi.AddWAV(wav.c_str()));  // one sound track
  ASSERT_TRUE(avi.Close()) << avi.GetError();

  EXPECT_EQ(Tool("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " + Q(movie)),
            "rawvideo\npcm_s16le\n");
  Tool("ffmpeg -v error -i " + Q(movie) + " -f rawvideo -pix_fmt rgb24 -y " + Q(movie + ".raw"));
  const std::string got = ReadAll(movie + ".raw");
  // Exactly ten frames of tightly packed RGB; the indexing below relies on this size.
  ASSERT_EQ(got.size(), 33u * 17 * 3 * 10);
  int wrongPixels = 0;
  for (int k = 0; k < 10; k++) {
    // Rebuilds the expected frame. The decoded rows run top-down and the bitmap's bottom-up, hence
    // `16 - y`; alpha is not compared.
    Paint(&bm, k);
    for (int y = 0; y < 17; y++)
      for (int x = 0; x < 33; x++)
        for (int c = 0; c < 3; c++)
          wrongPixels += static_cast<std::uint8_t>(got[((k * 17 + y) * 33 + x) * 3 + c]) !=
                         bm.GetBuffer()[(static_cast<size_t>(16 - y) * 33 + x) * 4 + c];
  }
  EXPECT_EQ(wrongPixels, 0);

  // A sound file of another format is refused; so is a movie that cannot be made.
  const std::string mono = dir.File("mono.wav");
  // Differs from the accepted track in both rate and channel count.
  Tool("sox -n -r 22050 -c 1 -b 16 " + Q(mono) + " synth 0.1 sine 440");
  QAVICreate other(dir.File("other.avi").c_str(), 16, 16, 25, "mjpeg");
  ASSERT_TRUE(other.Init());
  EXPECT_FALSE(other.AddWAV(mono.c_str()));
  EXPECT_FALSE(other.AddWAV(dir.File("missing.wav").c_str()));
  QAVICreate none(dir.File("no/such/dir.avi").c_str(), 16, 16, 25, nullptr);
  EXPECT_FALSE(none.Init());
  EXPECT_NE(none.GetError().find("Check filename"), std::string::npos);
}

}  // namespace
