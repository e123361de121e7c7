/*
 * Plays a mono or stereo file piece by piece through a small ring of OpenAL buffers. PlayStream
 * calls Start to rewind the file and queue the first pieces, then Update calls Refill, which reads
 * more of the file into the buffers already played.
 */
#include "platform/sound/sndstream.h"

#include <AL/al.h>
#include <sndfile.h>

#include "platform/sound/snddevice.h"

SndStream::~SndStream() {
  // Must come before Close, because buffers still queued on a source can't be deleted.
  if (voice >= 0 && SndDevice::Current()) SndDevice::Current()->DetachStream(this);
  Close();
}

void SndStream::Close() {
  if (buffers[0]) alDeleteBuffers(kBuffers, buffers);
  for (unsigned& b : buffers)
    b = 0;
  if (file) sf_close(file);
  file = nullptr;
}

bool SndStream::Open(const char* path, std::string* error) {
  Close();
  SF_INFO info{};
  file = sf_open(path, SFM_READ, &info);
  if (!file) {
    if (error) *error = sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.channels > 2 || info.samplerate < 1) {
    Close();
    if (error) *error = "only mono and stereo files stream";
    return false;
  }
  alGetError();
  alGenBuffers(kBuffers, buffers);
  if (alGetError() != AL_NO_ERROR) {
    // Zeroed so that Close, which tests just the first id, doesn't delete buffers that were never
    // made.
    for (unsigned& b : buffers)
      b = 0;
    Close();
    if (error) *error = "no mixer context";
    return false;
  }
  rate = info.samplerate;
  channels = info.channels;
  frames = info.frames;
  scratch.resize(static_cast<size_t>(kFramesPerBuffer) * channels);
  return true;
}

bool SndStream::Fill(unsigned alBuffer) {
  if (atEnd) return false;
  const sf_count_t got = sf_readf_short(file, scratch.data(), kFramesPerBuffer);
  // A short read marks the end, but its frames are still uploaded; the next call returns false.
  if (got < kFramesPerBuffer) atEnd = true;
  if (got <= 0) return false;
  alBufferData(alBuffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, scratch.data(),
               static_cast<ALsizei>(got * channels * sizeof(int16_t)), rate);
  return true;
}

void SndStream::Start(unsigned source) {
  if (!file) return;
  sf_seek(file, 0, SEEK_SET);
  atEnd = false;
  alSourcei(source, AL_BUFFER, 0);
  for (unsigned b : buffers)
    if (Fill(b)) alSourceQueueBuffers(source, 1, &b);
}

bool SndStream::Refill(unsigned source) {
  if (!file) return false;
  ALint done = 0;
  alGetSourcei(source, AL_BUFFERS_PROCESSED, &done);
  while (done-- > 0) {
    ALuint b = 0;
    alSourceUnqueueBuffers(source, 1, &b);
    // A buffer with nothing left to hold stays off the queue, so the queue drains to 0 and Refill
    // returns false once the last piece has played.
    if (Fill(b)) alSourceQueueBuffers(source, 1, &b);
  }
  ALint queued = 0;
  alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
  return queued > 0;
}
