// VidReader: reads the video stream of a movie file frame by frame as 32-bit RGBA pixels
// (top row first), whatever its codec (uncompressed, palette, MJPEG ...). The frames are
// counted when the file opens; sizes and counts read from the file are checked. Owned by its
// user.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class VidReader {
 public:
  static constexpr int kMaxSide = 8192;
  static constexpr int kMaxFrames = 1000000;

  VidReader();
  ~VidReader();
  VidReader(const VidReader&) = delete;
  VidReader& operator=(const VidReader&) = delete;

  // False with the reason in GetError (not a movie, no video stream, sizes out of range).
  bool Open(const char* path);
  void Close();
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  int GetFrameCount() const { return frameCount; }
  // Frames per second of the stream (its average rate, else its time base).
  double GetFrameRate() const { return frameRate; }
  // Frame n (0 .. count - 1) into width x height x 4 bytes; false past the end or on a
  // damaged frame.
  bool ReadFrame(int n, std::uint8_t* rgba);
  const std::string& GetError() const { return error; }

 private:
  struct State;
  bool Rewind();
  bool DecodeNext(std::uint8_t* rgba);
  std::unique_ptr<State> s;
  int width = 0, height = 0, frameCount = 0;
  double frameRate = 0;
  int next = 0;  // the frame DecodeNext delivers
  std::string error;
};
