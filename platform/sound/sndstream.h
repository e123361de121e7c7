// SndStream: a sound file decoded piece by piece while it plays (music). The
// device's per-frame update refills its queued buffers on the calling thread
// and notices its end there. Owned by its user; it must go before the device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sf_private_tag;

class SndStream {
 public:
  static constexpr int kBuffers = 4;
  static constexpr int kFramesPerBuffer = 8192;

  SndStream() = default;
  ~SndStream();
  SndStream(const SndStream&) = delete;
  SndStream& operator=(const SndStream&) = delete;

  bool Open(const char* path, std::string* error);
  bool IsOK() const { return file != nullptr; }
  int GetRate() const { return rate; }
  int GetChannels() const { return channels; }
  long long GetFrames() const { return frames; }

  // Used by the device: starts from the file's beginning and fills and queues
  // every buffer on the source.
  void Start(unsigned source);
  // Refills the buffers the source has finished; true while data is left or
  // queued.
  bool Refill(unsigned source);
  // The device's voice currently playing this stream (-1 none), so that the
  // stream can stop it when it goes first.
  int voice = -1;

 private:
  bool Fill(unsigned alBuffer);
  void Close();

  sf_private_tag* file = nullptr;
  unsigned buffers[kBuffers] = {};
  std::vector<int16_t> scratch;
  int rate = 0;
  int channels = 0;
  long long frames = 0;
  bool atEnd = false;
};
