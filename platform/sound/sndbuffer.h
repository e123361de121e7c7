// SndBuffer: one sound decoded whole into memory and handed to the mixer.
// A buffer meant for 3D playback is mixed down to mono, since the mixer only
// places mono sounds in space. Owned by its user; it must go before the
// device does.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class SndBuffer {
 public:
  SndBuffer() = default;
  ~SndBuffer();
  SndBuffer(const SndBuffer&) = delete;
  SndBuffer& operator=(const SndBuffer&) = delete;

  // Decodes a sound file (any format libsndfile reads). mono: mix every
  // channel down to one. False with the reason in *error.
  bool Load(const char* path, bool mono, std::string* error);
  // 16-bit interleaved frames of 1 or 2 channels.
  bool SetData(std::span<const int16_t> samples, int channelCount, int rate, std::string* error);

  bool IsOK() const { return buffer != 0; }
  unsigned GetId() const { return buffer; }
  int GetRate() const { return rate; }
  int GetChannels() const { return channels; }
  int GetFrames() const { return frames; }

 private:
  void Free();

  unsigned buffer = 0;
  int rate = 0;
  int channels = 0;
  int frames = 0;
};
