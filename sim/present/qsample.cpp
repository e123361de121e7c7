/*
 * Holds a sound in one of three forms, a memory buffer, a disk stream or raw PCM, and starts the
 * first two on the shared device. Load fills the buffer or the stream, as the STREAM flag says,
 * and takes rate and channel count from it; SetPcm fills the PCM separately. Play hands the
 * started channel to the caller, who controls the sound from then on.
 */
#include "sim/present/qsample.h"

#include <algorithm>
#include <string>

#include "naxo/core/qdebug.h"
#include "platform/sound/sndbuffer.h"
#include "platform/sound/snddevice.h"
#include "platform/sound/sndstream.h"
#include "sim/present/qsamplechannel.h"
#include "sim/present/qsamplesetup.h"

QSample::QSample(const char* path, uint32_t sampleFlags) : flags(sampleFlags) {
  // Does nothing once sound is set up. Otherwise it sets up the defaults here, so setup from an
  // ini has to come before the first sample.
  QSampleSetup(nullptr, nullptr);
  Load(path);
}

QSample::~QSample() = default;

bool QSample::Load(const char* path) {
  name = path ? path : "";
  sound.reset();
  stream.reset();
  // With sound off this counts as success though nothing is loaded, so a true result does not mean
  // that IsOK is true.
  if (!QSampleDevice()) return true;
  flags |= LOADED;
  std::string error;
  bool ok;
  if (flags & STREAM) {
    stream = std::make_unique<SndStream>();
    ok = stream->Open(name.cstr(), &error);
    if (!ok) stream.reset();
  } else {
    sound = std::make_unique<SndBuffer>();
    ok = sound->Load(name.cstr(), (flags & SOUND_3D) != 0, &error);
    if (!ok) sound.reset();
  }
  if (!ok) {
    qwarn("QSample:Load(); can't load '%s': %s", name.cstr(), error.c_str());
    return false;
  }
  if (sound) {
    frequency = sound->GetRate();
    channels = sound->GetChannels();
  } else {
    frequency = stream->GetRate();
    channels = stream->GetChannels();
  }
  return true;
}

bool QSample::IsOK() const {
  return sound || stream || pcm;
}

uint32_t QSample::GetLength() const {
  if (sound) return static_cast<uint32_t>(sound->GetFrames());
  if (stream) return static_cast<uint32_t>(stream->GetFrames());
  return static_cast<uint32_t>(frames);
}

// Changes the flag that Play reads at the start; a channel already playing keeps its loop mode.
void QSample::SetLoop(bool on) {
  if (on)
    flags |= LOOP;
  else
    flags &= ~LOOP;
}

void QSample::Play(QSampleChannel* out, float volume) {
  if (!IsOK()) {
    qwarn("QSample:Play(chn); sample '%s' is not ok", name.cstr());
    return;
  }
  SndDevice* d = QSampleDevice();
  if (!d) return;
  SndChannel ch;
  if (sound)
    ch = d->Play(*sound, true);
  else if (stream)
    ch = d->PlayStream(*stream, true);
  if (ch.IsNull()) {
    qwarn("QSample:Play(%s); can't play sound [fmod_err %d]", name.cstr(), 0);
    if (out) out->SetHandle(ch);
    return;
  }
  QSampleMarkPlayed();
  // Loop mode, 2D mode and gain are set before the pause is lifted, so the first audible moment
  // already has them.
  d->SetLooping(ch, (flags & LOOP) != 0);
  d->Set2D(ch, (flags & SOUND_3D) == 0);
  d->SetGain(ch, std::max(volume, 0.0f));
  d->SetPaused(ch, false);
  if (out) out->SetHandle(ch);
}

void QSample::Stop() {
  qerr("QSample:Stop(); with FMOD you need to stop the channel instead");
}

void QSample::SetPcm(const int16_t* data, int frameCount, int channelCount, double rate) {
  pcm.reset();
  frames = 0;
  if (!data || frameCount <= 0 || channelCount < 1 || channelCount > 2) return;
  // Counts single values, not frames: 100 stereo frames are 200 values.
  const size_t n = static_cast<size_t>(frameCount) * channelCount;
  pcm = std::make_unique<int16_t[]>(n);
  std::copy(data, data + n, pcm.get());
  frames = frameCount;
  channels = channelCount;
  frequency = rate;
  bits = 16;
}

// Rewrites the PCM in place, so calls add up: 50 percent twice leaves a quarter.
void QSample::Volumize(int percent) {
  if (!pcm) {
    qwarn("QSample::Volumize() called on streaming sample");
    return;
  }
  if (bits != 16) {
    qwarn("QSample::SetVolume for non-16-bit samples NYI");
    return;
  }
  const size_t n = static_cast<size_t>(frames) * channels;
  for (size_t i = 0; i < n; i++) {
    // Worked out in long and clamped, since a boost can leave the 16-bit range: 20000 at 200
    // percent is 40000 and is stored as 32767.
    const long v = static_cast<long>(pcm[i]) * percent / 100;
    pcm[i] = static_cast<int16_t>(std::clamp(v, -32768L, 32767L));
  }
}
