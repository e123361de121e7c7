// Movie files against FFmpeg's own tools: movies that ffmpeg writes are read frame for frame
// as ffmpeg decodes them; movies that we write are decoded by ffmpeg pixel for pixel and
// described by ffprobe.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/video/vidreader.h"
#include "platform/video/vidwriter.h"
#include "testsupport/command.h"
#include "testsupport/tempdir.h"

namespace {

std::string Q(const std::string& s) {
  return "'" + s + "'";
}

std::string Tool(const std::string& command) {
  return tsRunCommand(command + " 2>/dev/null");
}

// What ffmpeg writes into a file, read back whole (binary; not through a pipe of text).
std::string Binary(const std::string& args, const std::string& out) {
  Tool("ffmpeg -v error " + args + " -y " + Q(out));
  std::ifstream in(out, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ffmpeg's decoding of a movie into raw pixels of a format.
std::string Decoded(const std::string& path, const char* pixfmt) {
  return Binary("-i " + Q(path) + " -f rawvideo -pix_fmt " + pixfmt, path + ".raw");
}

int CountedFrames(const std::string& path) {
  return std::atoi(Tool("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                       "stream=nb_read_frames -of csv=p=0 " + Q(path))
                       .c_str());
}

TEST(VidReader, ReadsFfmpegMoviesFrameForFrame) {
  TempDir dir;
  struct Case {
    const char* what;
    const char* codec;  // ffmpeg output options
    int tolerance;      // per channel, against ffmpeg's own decoding
    int fill;           // per channel, against the colour asked for
  } cases[] = {
      // The colour source makes YUV, so even uncompressed frames are a step or two off.
      {"rawvideo", "-c:v rawvideo -pix_fmt bgr24", 0, 3},
      // The palette's nearest entry fills the frame.
      {"pal8", "-c:v rawvideo -pix_fmt pal8", 0, 20},
      {"mjpeg", "-c:v mjpeg -q:v 2", 0, 12},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File(std::string(c.what) + ".avi");
    // Four frames of red, then four of a blue-grey, 30 x 18 at 25 frames a second.
    Tool("ffmpeg -v error -f lavfi -i \"color=c=red:s=30x18:r=25:d=0.16[a];"
        "color=c=0x336699:s=30x18:r=25:d=0.16[b];[a][b]concat=n=2\" " +
        std::string(c.codec) + " -y " + Q(path));
    VidReader r;
    ASSERT_TRUE(r.Open(path.c_str())) << c.what << ": " << r.GetError();
    EXPECT_EQ(r.GetWidth(), 30) << c.what;
    EXPECT_EQ(r.GetHeight(), 18) << c.what;
    EXPECT_NEAR(r.GetFrameRate(), 25.0, 1e-6) << c.what;
    EXPECT_EQ(r.GetFrameCount(), CountedFrames(path)) << c.what;
    ASSERT_EQ(r.GetFrameCount(), 8) << c.what;
    const std::string ref = Decoded(path, "rgba");
    const size_t frameBytes = 30 * 18 * 4;
    ASSERT_EQ(ref.size(), frameBytes * 8) << c.what;
    std::vector<std::uint8_t> px(frameBytes);
    // In order, then backwards (a rewind), then one frame again.
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 5, 0, 7}) {
      ASSERT_TRUE(r.ReadFrame(n, px.data())) << c.what << " frame " << n;
      int worst = 0;
      for (size_t i = 0; i < frameBytes; i++)
        worst = std::max(worst, std::abs(px[i] - static_cast<std::uint8_t>(ref[frameBytes * n + i])));
      EXPECT_LE(worst, c.tolerance) << c.what << " frame " << n;
      // The solid colour itself (the palette holds it closely; JPEG comes near).
      const int red = n < 4 ? 255 : 0x33, blue = n < 4 ? 0 : 0x99;
      EXPECT_NEAR(px[4 * 40], red, c.fill) << c.what << " frame " << n;
      EXPECT_NEAR(px[4 * 40 + 2], blue, c.fill) << c.what << " frame " << n;
      EXPECT_EQ(px[4 * 40 + 3], 255) << c.what;
    }
    EXPECT_FALSE(r.ReadFrame(8, px.data())) << c.what;
    EXPECT_FALSE(r.ReadFrame(-1, px.data())) << c.what;
  }
}

TEST(VidReader, RefusesWhatIsNotAMovie) {
  TempDir dir;
  TempDir::WriteFile(dir.File("text.avi"), "RIFF this is not a movie at all");
  Tool("sox -n -r 8000 " + Q(dir.File("tone.wav")) + " synth 0.1 sine 440");
  VidReader r;
  for (const char* name : {"text.avi", "missing.avi", "tone.wav"})
    EXPECT_FALSE(r.Open(dir.File(name).c_str())) << name;
  EXPECT_EQ(r.GetFrameCount(), 0);
}

// Frame k: pixel (x, y) of the top-down picture = (x * 7 + k, y * 13, x + y + 20 * k).
std::vector<std::uint8_t> Frame(int w, int h, int k) {
  const int row = VidWriter::RowBytes(w);
  std::vector<std::uint8_t> f(static_cast<size_t>(row) * h, 0xEE);  // padding shows if read
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      std::uint8_t* p = &f[static_cast<size_t>(row) * (h - 1 - y) + 3 * x];  // bottom-up
      p[0] = static_cast<std::uint8_t>(x + y + 20 * k);  // blue
      p[1] = static_cast<std::uint8_t>(y * 13);          // green
      p[2] = static_cast<std::uint8_t>(x * 7 + k);       // red
    }
  return f;
}

TEST(VidWriter, TenFramesOfAnOddSizeDecodePixelForPixel) {
  TempDir dir;
  const std::string path = dir.File("out.avi");
  const int w = 33, h = 17;
  EXPECT_EQ(VidWriter::RowBytes(w), 100);  // 99 rounded up to 4
  VidWriter v;
  ASSERT_TRUE(v.Open(path.c_str(), w, h, 25, VidWriter::RAW_BGR24, 44100, 2)) << v.GetError();
  for (int k = 0; k < 10; k++)
    ASSERT_TRUE(v.AddFrame(Frame(w, h, k).data())) << v.GetError();
  std::vector<std::int16_t> sound(44100 * 2);
  for (size_t i = 0; i < sound.size(); i++)
    sound[i] = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
  ASSERT_TRUE(v.AddAudio(sound.data(), 44100));
  EXPECT_EQ(v.GetFrameCount(), 10);
  ASSERT_TRUE(v.Close()) << v.GetError();

  EXPECT_EQ(CountedFrames(path), 10);
  const std::string got = Decoded(path, "bgr24");
  ASSERT_EQ(got.size(), static_cast<size_t>(w) * h * 3 * 10);
  int wrong = 0;
  for (int k = 0; k < 10; k++) {
    const std::vector<std::uint8_t> f = Frame(w, h, k);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        for (int c = 0; c < 3; c++)
          wrong += static_cast<std::uint8_t>(got[((k * h + y) * w + x) * 3 + c]) !=
                   f[static_cast<size_t>(100) * (h - 1 - y) + 3 * x + c];
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Tool("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 " +
                Q(path)),
            "rawvideo\npcm_s16le,44100,2\n");
  // The sound comes back as written.
  const std::string pcm = Binary("-i " + Q(path) + " -map 0:a -f s16le -acodec pcm_s16le", path + ".pcm");
  ASSERT_EQ(pcm.size(), sound.size() * 2);
  EXPECT_EQ(std::memcmp(pcm.data(), sound.data(), pcm.size()), 0);
}

TEST(VidWriter, MjpegAndRatesAndRefusals) {
  TempDir dir;
  const std::string path = dir.File("m.avi");
  VidWriter v;
  ASSERT_TRUE(v.Open(path.c_str(), 32, 16, 29.97, VidWriter::MJPEG)) << v.GetError();
  for (int k = 0; k < 3; k++)
    ASSERT_TRUE(v.AddFrame(Frame(32, 16, k).data()));
  ASSERT_TRUE(v.Close());
  EXPECT_EQ(Tool("ffprobe -v error -show_entries stream=codec_name,r_frame_rate -of csv=p=0 " + Q(path)),
            "mjpeg,2997/100\n");
  EXPECT_EQ(CountedFrames(path), 3);
  VidReader r;
  ASSERT_TRUE(r.Open(path.c_str()));
  std::vector<std::uint8_t> px(32 * 16 * 4);
  ASSERT_TRUE(r.ReadFrame(2, px.data()));
  const int x = 10, y = 5;  // (x * 7 + 2, y * 13, x + y + 40)
  EXPECT_NEAR(px[(y * 32 + x) * 4 + 0], 72, 16);
  EXPECT_NEAR(px[(y * 32 + x) * 4 + 1], 65, 16);
  EXPECT_NEAR(px[(y * 32 + x) * 4 + 2], 55, 16);

  struct Bad {
    int w, h;
    double fps;
  } bad[] = {{0, 16, 25}, {16, -1, 25}, {9000, 16, 25}, {16, 16, 0}, {16, 16, 0.05}};
  for (const Bad& b : bad)
    EXPECT_FALSE(v.Open(dir.File("bad.avi").c_str(), b.w, b.h, b.fps, VidWriter::RAW_BGR24))
        << b.w << "x" << b.h << "@" << b.fps;
  EXPECT_FALSE(v.Open(dir.File("no/such/dir.avi").c_str(), 16, 16, 25, VidWriter::RAW_BGR24));
  EXPECT_FALSE(v.AddFrame(Frame(16, 16, 0).data()));
}

}  // namespace
