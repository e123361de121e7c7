/*
 * Turns a sound file or raw 16-bit samples into one OpenAL buffer that the voices of SndDevice can
 * play. Load decodes the file, folds its channels down and passes the result to SetData, which
 * replaces the held buffer. The buffer id doubles as the validity flag: zero means nothing is
 * held, and the rate and counts are filled in once the mixer has accepted the data.
 */
#include "platform/sound/sndbuffer.h"

#include <AL/al.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <vector>

#include "platform/sound/snddevice.h"

SndBuffer::~SndBuffer() {
  Free();
}

void SndBuffer::Free() {
  // OpenAL won't delete a buffer that is still attached to a source, so the device's voices let go
  // of it first.
  if (buffer && SndDevice::Current()) SndDevice::Current()->DetachBuffer(buffer);
  if (buffer) alDeleteBuffers(1, &buffer);
  buffer = 0;
  rate = channels = frames = 0;
}

bool SndBuffer::Load(const char* path, bool mono, std::string* error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path, SFM_READ, &info);
  if (!file) {
    if (error) *error = sf_strerror(nullptr);
    return false;
  }
  // A file's frame count and channel count come from its header: keep them
  // to what a sound of an hour could hold before allocating.
  constexpr sf_count_t kMaxFrames = 48000LL * 3600;
  if (info.channels < 1 || info.channels > 8 || info.frames < 0 || info.frames > kMaxFrames ||
      info.samplerate < 1) {
    sf_close(file);
    if (error) *error = "unsupported channel count, length or rate";
    return false;
  }
  std::vector<int16_t> data(static_cast<size_t>(info.frames) * info.channels);
  const sf_count_t got = sf_readf_short(file, data.data(), info.frames);
  sf_close(file);
  data.resize(static_cast<size_t>(got) * info.channels);
  int outChannels = info.channels;
  if (mono || info.channels > 2) {
    // The mixer takes mono or stereo; a 3D sound must be mono.
    outChannels = mono ? 1 : 2;
    std::vector<int16_t> mixed(static_cast<size_t>(got) * outChannels);
    for (sf_count_t f = 0; f < got; f++) {
      const int16_t* in = &data[static_cast<size_t>(f) * info.channels];
      if (outChannels == 1) {
        // The int sum holds eight full-scale samples, and the average fits 16 bits again: 1000 and
        // -200 give 400.
        int sum = 0;
        for (int c = 0; c < info.channels; c++)
          sum += in[c];
        mixed[f] = static_cast<int16_t>(sum / info.channels);
      } else {
        mixed[f * 2] = in[0];
        mixed[f * 2 + 1] = in[1];
      }
    }
    data.swap(mixed);
  }
  return SetData(data, outChannels, info.samplerate, error);
}

bool SndBuffer::SetData(std::span<const int16_t> samples, int channelCount, int sampleRate,
                        std::string* error) {
  // The old sound goes even if the new data is then refused; a Load that fails before this point
  // keeps it.
  Free();
  ALenum format = 0;
  switch (channelCount) {
    case 1: format = AL_FORMAT_MONO16; break;
    case 2: format = AL_FORMAT_STEREO16; break;
    case 4: format = AL_FORMAT_QUAD16; break;
    case 6: format = AL_FORMAT_51CHN16; break;
    case 8: format = AL_FORMAT_71CHN16; break;
    default: break;
  }
  if (format == 0 || sampleRate < 1) {
    if (error) *error = "only 16-bit data of 1, 2, 4, 6 or 8 channels";
    return false;
  }
  // An error stays set until it is read, so a stale one is cleared before the checks below.
  alGetError();
  alGenBuffers(1, &buffer);
  if (alGetError() != AL_NO_ERROR) {
    buffer = 0;
    if (error) *error = "no mixer context";
    return false;
  }
  // A trailing partial frame is cut: 7 stereo samples leave 6, which is 3 frames.
  const size_t usable = samples.size() - samples.size() % channelCount;
  alBufferData(buffer, format, samples.data(), static_cast<ALsizei>(usable * sizeof(int16_t)),
               sampleRate);
  if (alGetError() != AL_NO_ERROR) {
    Free();
    if (error) *error = "the mixer refused the data";
    return false;
  }
  rate = sampleRate;
  channels = channelCount;
  frames = static_cast<int>(usable / channelCount);
  return true;
}
