/*
 * Plays one sample as a single placed voice on the device of the current QDXSound. Create mixes
 * the sample down to mono in a sound buffer, Play starts a voice on it and keeps its handle in
 * channel, and the setters act on that handle. The device is looked up on every call, so without
 * one the calls do nothing or return false.
 */
#include "sim/present/qdxsoundbuffer.h"

#include <cmath>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "platform/sound/sndbuffer.h"
#include "sim/present/qdxsound.h"
#include "sim/present/qsample.h"

QDXSoundBuffer::QDXSoundBuffer(QSample* smp, unsigned bufferFlags, int algo)
    : sample(smp), flags(bufferFlags), algorithm(algo) {
  if (!(flags & SOUND_3D)) {
    qwarn("QDXSoundBuffer; only 3D buffers are supported");
    flags |= SOUND_3D;
  }
  Create();
}

QDXSoundBuffer::~QDXSoundBuffer() {
  Release();
}

SndDevice* QDXSoundBuffer::Device() const {
  QDXSound* ds = QDXSound::Instance();
  return ds ? ds->GetDevice() : nullptr;
}

bool QDXSoundBuffer::Create() {
  // Releasing first means that any failure below leaves no buffer, and Play then returns false.
  Release();
  SndDevice* d = Device();
  if (!d) {
    qerr("QDXSoundBuffer:ctor(smp); Can't create secondary sound buffer (%s)",
         QDXSound::GetErrorName(QDXSound::DSERR_UNINITIALIZED));
    return false;
  }
  if (algorithm != ALGORITHM_NONE && !d->IsHrtfOn())
    qwarn("QDXSoundBuffer: 3D algorithm requested is not supported on this OS.");
  if (!sample || !sample->GetPcm() || sample->GetFrames() <= 0) {
    qwarn("QDXSoundBuffer: can't lock buffer to copy sample (%s)",
          QDXSound::GetErrorName(QDXSound::DSERR_INVALIDCALL));
    return false;
  }
  // A placed sound is mono.
  const int frames = sample->GetFrames();
  const int ch = sample->GetChannels();
  std::vector<int16_t> mono(static_cast<size_t>(frames));
  for (int f = 0; f < frames; f++) {
    int sum = 0;
    for (int c = 0; c < ch; c++)
      sum += sample->GetPcm()[static_cast<size_t>(f) * ch + c];
    // Averages the channels: 1000 and -500 give 250. Dividing the int sum by the channel count
    // keeps the result within 16 bits.
    mono[f] = static_cast<int16_t>(sum / ch);
  }
  auto b = std::make_unique<SndBuffer>();
  std::string error;
  if (!b->SetData(mono, 1, static_cast<int>(sample->GetFrequency()), &error)) {
    qerr("QDXSoundBuffer:ctor(smp); Can't create secondary sound buffer (%s)",
         QDXSound::GetErrorName(QDXSound::DSERR_BADFORMAT));
    return false;
  }
  buffer = std::move(b);
  return true;
}

bool QDXSoundBuffer::IsPlaying() const {
  SndDevice* d = Device();
  // A paused voice does not count as playing, so Play starts a new one instead of rewinding it.
  return d && d->IsPlaying(channel) && !d->IsPaused(channel);
}

bool QDXSoundBuffer::Play() {
  SndDevice* d = Device();
  if (!buffer || !d) return false;
  if (IsPlaying()) {
    // The same voice starts over instead of a second one.
    d->Rewind(channel);
    return true;
  }
  channel = d->Play(*buffer, true);
  if (channel.IsNull()) {
    qwarn("QDXSoundBuffer::Play(); failed to play (%s)",
          QDXSound::GetErrorName(QDXSound::DSERR_ALLOCATED));
    return false;
  }
  // Looping is set before the voice is unpaused, so it already applies when the sound starts
  // running.
  d->SetLooping(channel, (flags & LOOP) != 0);
  d->SetPaused(channel, false);
  return true;
}

void QDXSoundBuffer::Stop() {
  if (SndDevice* d = Device()) d->Stop(channel);
}

void QDXSoundBuffer::SetFrequency(int hz) {
  // The rate is not stored here, so it reaches the current voice only.
  if (SndDevice* d = Device()) d->SetFrequency(channel, static_cast<float>(hz));
}

void QDXSoundBuffer::SetVolume(int attenuation) {
  // Attenuation is in hundredths of a decibel: 0 gives gain 1, -2000 (20 dB down) gives 0.1.
  if (SndDevice* d = Device())
    d->SetGain(channel, std::pow(10.0f, static_cast<float>(attenuation) / 2000.0f));
}

// The flag is kept for voices started later, while the current voice changes at once.
void QDXSoundBuffer::SetLoop(bool on) {
  if (on)
    flags |= LOOP;
  else
    flags &= ~LOOP;
  if (SndDevice* d = Device()) d->SetLooping(channel, on);
}

void QDXSoundBuffer::Release() {
  // The voice is stopped before the buffer it plays from is freed.
  if (SndDevice* d = Device()) d->Stop(channel);
  channel = {};
  buffer.reset();
}
