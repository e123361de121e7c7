// VidWriter: writes an AVI file frame by frame: one video stream (uncompressed BGR24, or
// MJPEG) and, when asked for at creation, one 16-bit PCM audio stream whose samples may
// follow the frames. Frames arrive as bottom-up BGR rows, each padded to 4 bytes, as the
// frame grabber delivers them. Owned by its user; Close finishes the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class VidWriter {
 public:
  enum Codec { RAW_BGR24 = 0, MJPEG = 1 };
  // Dimensions and rates beyond these are refused.
  static constexpr int kMaxSide = 8192;

  VidWriter();
  ~VidWriter();
  VidWriter(const VidWriter&) = delete;
  VidWriter& operator=(const VidWriter&) = delete;

  // audioRate 0: no audio stream. False with the reason in GetError.
  bool Open(const char* path, int width, int height, double framesPerSecond, Codec codec,
            int audioRate = 0, int audioChannels = 0);
  // The row length in bytes of a frame: width x 3 rounded up to 4.
  static int RowBytes(int width) { return (width * 3 + 3) & ~3; }
  // One frame of height rows of RowBytes(width) bytes, the bottom row first.
  bool AddFrame(const std::uint8_t* bgrBottomUp);
  // Interleaved 16-bit samples (frames x channels values).
  bool AddAudio(const std::int16_t* samples, int frames);
  bool Close();
  int GetFrameCount() const { return frameCount; }
  const std::string& GetError() const { return error; }

 private:
  struct State;
  bool Fail(const char* what, int code = 0);
  bool Encode(int stream, void* frame);
  std::unique_ptr<State> s;
  int width = 0, height = 0;
  int frameCount = 0;
  long long audioFrames = 0;
  std::string error = "Ok";
};
