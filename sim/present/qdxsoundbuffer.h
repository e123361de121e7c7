// QDXSoundBuffer: one 3D buffer of the older sound path, filled from a
// QSample's PCM data and played through QDXSound's device. Owned by its user;
// the sample is not owned.
#pragma once

#include <memory>

#include "platform/sound/snddevice.h"

class QSample;
class SndBuffer;

class QDXSoundBuffer {
 public:
  enum : unsigned { SOUND_3D = 1, LOOP = 2 };
  enum { ALGORITHM_NONE = 0, ALGORITHM_HRTF_FULL = 1, ALGORITHM_HRTF_LIGHT = 2 };

  QDXSoundBuffer(QSample* sample, unsigned flags, int algorithm);
  ~QDXSoundBuffer();
  QDXSoundBuffer(const QDXSoundBuffer&) = delete;
  QDXSoundBuffer& operator=(const QDXSoundBuffer&) = delete;

  bool Create();
  void Restore() const {}
  bool Play();
  void Stop();
  void SetFrequency(int hz);
  // Attenuation in hundredths of a decibel: 0 full, -10000 silent.
  void SetVolume(int attenuation);
  void SetLoop(bool on);
  void Release();

  bool IsCreated() const { return buffer != nullptr; }
  bool IsPlaying() const;
  unsigned GetFlags() const { return flags; }

 private:
  SndDevice* Device() const;

  std::unique_ptr<SndBuffer> buffer;
  SndChannel channel;
  QSample* sample;
  unsigned flags;
  int algorithm;
};
