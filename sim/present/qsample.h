// QSample: one loaded sound, decoded into memory or streamed from disk, that
// plays on QSampleChannels. Loads nothing while sound is off. Owned by its
// user.
#pragma once

#include <cstdint>
#include <memory>

#include "naxo/core/qstring.h"

class QSampleChannel;
class SndBuffer;
class SndStream;

class QSample {
 public:
  enum : uint32_t { STREAM = 1, LOOP = 2, SOUND_3D = 8, SOUND_2D = 16, LOADED = 0x40 };

  QSample(const char* path, uint32_t sampleFlags);
  ~QSample();
  QSample(const QSample&) = delete;
  QSample& operator=(const QSample&) = delete;

  bool Load(const char* path);
  bool IsOK() const;
  // Length in PCM frames.
  uint32_t GetLength() const;
  void SetLoop(bool on);
  bool IsLooping() const { return (flags & LOOP) != 0; }
  // Plays on a free channel; out (may be null) receives it.
  void Play(QSampleChannel* out, float volume);
  void Stop();
  // Scales the PCM data by percent.
  void Volumize(int percent);
  // Raw 16-bit interleaved data (the older sound path plays from it).
  void SetPcm(const int16_t* data, int frameCount, int channelCount, double rate);
  const int16_t* GetPcm() const { return pcm.get(); }

  uint32_t GetFlags() const { return flags; }
  const qstring& GetName() const { return name; }
  int GetFrames() const { return frames; }
  double GetFrequency() const { return frequency; }
  int GetBits() const { return bits; }
  int GetChannels() const { return channels; }

 private:
  std::unique_ptr<SndBuffer> sound;
  std::unique_ptr<SndStream> stream;
  std::unique_ptr<int16_t[]> pcm;
  uint32_t flags;
  qstring name;
  int frames = 0;
  double frequency = 44100.0;
  int bits = 16;
  int channels = 2;
};
