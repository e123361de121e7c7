/*
 * Runs the process's sound output on OpenAL: a fixed pool of sources is created in Open, and Play
 * or PlayStream takes a voice from it and returns a handle that the setters resolve through Get.
 * Output goes to the system device, or into memory through a loopback device that Render reads.
 * Update has to be called regularly, since it pumps the tapped mix, refills streams and runs their
 * end callbacks. The AL calls act on whichever context is current, so the mixing context stays
 * current except while the tapped output is being set up, fed or closed.
 */
#include "platform/sound/snddevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/sound/sndbuffer.h"
#include "platform/sound/sndstream.h"

namespace {

SndDevice* current = nullptr;
bool loopbackOverride = false;
int loopbackRate = 44100;
int loopbackChannels = 2;

// The loopback format of a channel count; stereo for counts it has none for.
ALCint LoopbackFormat(int channels) {
  switch (channels) {
    case 1: return ALC_MONO_SOFT;
    case 4: return ALC_QUAD_SOFT;
    case 6: return ALC_5POINT1_SOFT;
    case 8: return ALC_7POINT1_SOFT;
    default: return ALC_STEREO_SOFT;
  }
}

// The effect entry points of the mixer, looked up when a device opens.
struct Efx {
  LPALGENEFFECTS genEffects = nullptr;
  LPALDELETEEFFECTS deleteEffects = nullptr;
  LPALEFFECTI effecti = nullptr;
  LPALEFFECTF effectf = nullptr;
  LPALGENAUXILIARYEFFECTSLOTS genSlots = nullptr;
  LPALDELETEAUXILIARYEFFECTSLOTS deleteSlots = nullptr;
  LPALAUXILIARYEFFECTSLOTI sloti = nullptr;
  LPALAUXILIARYEFFECTSLOTF slotf = nullptr;
  bool ok = false;
} efx;

void LoadEfx(ALCdevice* dev) {
  // Clears what an earlier device left, so a device without the extension ends with ok false and
  // null entry points.
  efx = Efx{};
  if (!alcIsExtensionPresent(dev, "ALC_EXT_EFX")) return;
  efx.genEffects = reinterpret_cast<LPALGENEFFECTS>(alGetProcAddress("alGenEffects"));
  efx.deleteEffects = reinterpret_cast<LPALDELETEEFFECTS>(alGetProcAddress("alDeleteEffects"));
  efx.effecti = reinterpret_cast<LPALEFFECTI>(alGetProcAddress("alEffecti"));
  efx.effectf = reinterpret_cast<LPALEFFECTF>(alGetProcAddress("alEffectf"));
  efx.genSlots =
      reinterpret_cast<LPALGENAUXILIARYEFFECTSLOTS>(alGetProcAddress("alGenAuxiliaryEffectSlots"));
  efx.deleteSlots = reinterpret_cast<LPALDELETEAUXILIARYEFFECTSLOTS>(
      alGetProcAddress("alDeleteAuxiliaryEffectSlots"));
  efx.sloti =
      reinterpret_cast<LPALAUXILIARYEFFECTSLOTI>(alGetProcAddress("alAuxiliaryEffectSloti"));
  efx.slotf =
      reinterpret_cast<LPALAUXILIARYEFFECTSLOTF>(alGetProcAddress("alAuxiliaryEffectSlotf"));
  // One missing entry point turns effects off altogether, so code that has checked ok may call
  // these eight without testing them.
  efx.ok = efx.slotf && efx.genEffects && efx.deleteEffects && efx.effecti && efx.effectf &&
           efx.genSlots && efx.deleteSlots && efx.sloti;
}

// The system's frame is left-handed, the mixer's right-handed.
void ToMixer(const float in[3], float out[3]) {
  // Negating z changes the handedness: (1, 2, 3) becomes (1, 2, -3). Positions, velocities and the
  // listener's two direction vectors all pass through here, which keeps them in one frame.
  out[0] = in[0];
  out[1] = in[1];
  out[2] = -in[2];
}

}  // namespace

SndDevice* SndDevice::Current() {
  return current;
}

void SndDevice::SetLoopbackOverride(bool on, int sampleRate, int channelCount) {
  loopbackOverride = on;
  loopbackRate = sampleRate > 0 ? sampleRate : 44100;
  // Stored as the count the mix will really have, because Render's caller sizes its buffer by it:
  // 6 stays 6, while 3 has no format of its own and becomes 2.
  loopbackChannels = LoopbackFormat(channelCount) == ALC_STEREO_SOFT ? 2 : channelCount;
}

std::unique_ptr<SndDevice> SndDevice::Open(SndOutput output, int voiceCount, std::string* error) {
  if (current) {
    if (error) *error = "a sound device is already open";
    return nullptr;
  }
  // The override replaces a Default open and leaves an explicit choice of output alone.
  if (output == SndOutput::Default && loopbackOverride) output = SndOutput::Loopback;
  std::unique_ptr<SndDevice> d(new SndDevice);
  ALCdevice* dev = nullptr;
  // NoSound, Loopback and Tapped all open a loopback device. NoSound leaves the loopback flag
  // false below, so Render refuses it.
  const bool memory = output != SndOutput::Default;
  if (memory) {
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    if (openLoopback) dev = openLoopback(nullptr);
    d->rate = output == SndOutput::Loopback ? loopbackRate : 44100;
  } else {
    dev = alcOpenDevice(nullptr);
  }
  if (!dev) {
    if (error) *error = memory ? "the mixer has no loopback device" : "no sound device";
    return nullptr;
  }
  d->device = dev;
  d->loopback = output == SndOutput::Loopback || output == SndOutput::Tapped;
  d->tapped = output == SndOutput::Tapped;
  const ALCint wantSends = 4;
  ALCint attrs[16];
  int n = 0;
  if (memory) {
    // Only the test's loopback device takes another layout; the recorded mix is stereo.
    d->channels = output == SndOutput::Loopback ? loopbackChannels : 2;
    attrs[n++] = ALC_FORMAT_CHANNELS_SOFT;
    attrs[n++] = LoopbackFormat(d->channels);
    attrs[n++] = ALC_FORMAT_TYPE_SOFT;
    attrs[n++] = ALC_FLOAT_SOFT;
    attrs[n++] = ALC_FREQUENCY;
    attrs[n++] = d->rate;
    // Plain panning: what a test measures is the left and right level.
    attrs[n++] = ALC_HRTF_SOFT;
    attrs[n++] = ALC_FALSE;
  }
  // The mixer may grant fewer sends than asked for, so the real number is read back once the
  // context exists.
  attrs[n++] = ALC_MAX_AUXILIARY_SENDS;
  attrs[n++] = wantSends;
  attrs[n] = 0;
  ALCcontext* ctx = alcCreateContext(dev, attrs);
  if (!ctx) {
    // Retry with the device's own format.
    attrs[memory ? 8 : 0] = 0;
    ctx = alcCreateContext(dev, memory ? attrs : nullptr);
  }
  if (!ctx || !alcMakeContextCurrent(ctx)) {
    if (ctx) alcDestroyContext(ctx);
    alcCloseDevice(dev);
    // Cleared because the device is closed already and the destructor of d, which runs on return,
    // would close it a second time.
    d->device = nullptr;
    if (error) *error = "can't create the mixer context";
    return nullptr;
  }
  d->context = ctx;
  // The system device picks its own rate, while a memory device runs at the rate passed in the
  // attributes.
  if (!memory) alcGetIntegerv(dev, ALC_FREQUENCY, 1, &d->rate);
  LoadEfx(dev);
  if (efx.ok) alcGetIntegerv(dev, ALC_MAX_AUXILIARY_SENDS, 1, &d->maxSends);
  // Bounds the effect count by the fixed arrays as well as by the mixer: 4 granted sends still
  // give 3 effects, and without the extension maxSends stays 0.
  d->maxSends = std::min(d->maxSends, kMaxEffects);

  // A request for 0 voices gives 1, and one for 500 gives kMaxVoices, 240.
  const int count = std::clamp(voiceCount, 1, kMaxVoices);
  d->voices.resize(count);
  alGetError();
  // Sources are made one at a time so that a mixer with a lower limit still yields a usable pool:
  // if the 201st fails, the loop stops and the voices without a source are trimmed off the end,
  // leaving 200.
  for (Voice& v : d->voices) {
    alGenSources(1, &v.source);
    if (alGetError() != AL_NO_ERROR) {
      v.source = 0;
      break;
    }
  }
  // Keep the voices the mixer could give.
  while (!d->voices.empty() && d->voices.back().source == 0)
    d->voices.pop_back();
  if (d->voices.empty()) {
    if (error) *error = "the mixer gives no voices";
    return nullptr;
  }
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  // Needs the context field set above, since it switches back to that context when it is done.
  if (d->tapped) d->OpenTappedOutput();
  // Set last, so a failed Open leaves no current device behind and can be tried again.
  current = d.get();
  return d;
}

SndDevice::~SndDevice() {
  for (Voice& v : voices) {
    // Unlinks the stream, whose destructor would otherwise ask a device to detach a voice that is
    // gone.
    if (v.stream) v.stream->voice = -1;
    if (v.source) {
      alSourceStop(v.source);
      // Setting buffer 0 releases an attached buffer or a whole queue, which lets its owner delete
      // the buffers later.
      alSourcei(v.source, AL_BUFFER, 0);
      alDeleteSources(1, &v.source);
    }
  }
  // Comes after the sources are deleted, because a slot that a source still sends to can't be
  // deleted, and before the context goes, because these calls need it.
  if (efx.ok && effectCount) {
    efx.deleteSlots(effectCount, slots);
    efx.deleteEffects(effectCount, effects);
  }
  if (context) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context));
  }
  if (device) alcCloseDevice(static_cast<ALCdevice*>(device));
  if (outputContext) {
    // The output source and buffers belong to the second context, so that one must be current
    // while they are deleted.
    alcMakeContextCurrent(static_cast<ALCcontext*>(outputContext));
    alSourceStop(outputSource);
    alSourcei(outputSource, AL_BUFFER, 0);
    alDeleteSources(1, &outputSource);
    alDeleteBuffers(4, outputBuffers);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(outputContext));
    alcCloseDevice(static_cast<ALCdevice*>(outputDevice));
  }
  if (current == this) current = nullptr;
}

void SndDevice::SetMixTap(MixTap t, void* user) {
  tap = t;
  tapUser = user;
}

void SndDevice::OpenTappedOutput() {
  ALCdevice* dev = alcOpenDevice(nullptr);
  ALCcontext* ctx = dev ? alcCreateContext(dev, nullptr) : nullptr;
  if (!ctx) {
    if (dev) alcCloseDevice(dev);
    return;  // the mix still reaches the tap
  }
  alcMakeContextCurrent(ctx);
  alGenSources(1, &outputSource);
  alGenBuffers(4, outputBuffers);
  // The fields are filled in after this point, so a null outputContext reliably means there is no
  // real output to feed.
  alcMakeContextCurrent(static_cast<ALCcontext*>(context));
  outputDevice = dev;
  outputContext = ctx;
}

void SndDevice::FeedOutput(const float* mix, int frames) {
  if (!outputContext) return;
  // Every path past this line must reach the switch back at the end, or later voice calls would
  // act on the output's context.
  alcMakeContextCurrent(static_cast<ALCcontext*>(outputContext));
  ALint done = 0, queued = 0;
  alGetSourcei(outputSource, AL_BUFFERS_PROCESSED, &done);
  alGetSourcei(outputSource, AL_BUFFERS_QUEUED, &queued);
  unsigned free[4];
  int freeCount = 0;
  if (queued == 0) {
    for (unsigned b : outputBuffers)
      free[freeCount++] = b;
  } else if (done > 0) {
    alSourceUnqueueBuffers(outputSource, done, free);
    freeCount = done;
  }
  // A full queue drops the block: the output never holds the mixing back.
  if (freeCount > 0) {
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2);
    for (size_t i = 0; i < pcm.size(); i++) {
      // The float mix can go past full scale, and without the clamp the conversion to 16 bits
      // would overflow: 1.5 becomes 1.0 and then 32767.
      const float v = std::clamp(mix[i], -1.0f, 1.0f);
      pcm[i] = static_cast<int16_t>(v * 32767.0f);
    }
    alBufferData(free[0], AL_FORMAT_STEREO16, pcm.data(), static_cast<ALsizei>(pcm.size() * 2), rate);
    alSourceQueueBuffers(outputSource, 1, free);
    ALint state = AL_STOPPED;
    alGetSourcei(outputSource, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(outputSource);
  }
  alcMakeContextCurrent(static_cast<ALCcontext*>(context));
}

bool SndDevice::PumpMix(int frames) {
  if (!tapped || frames <= 0) return false;
  // Room for 1024 stereo frames, which suffices because a tapped mix has two channels. Longer
  // requests go in pieces: 2500 frames become 1024, 1024 and 452.
  float block[2 * 1024];
  for (int done = 0; done < frames;) {
    const int n = std::min(frames - done, 1024);
    if (!Render(block, n)) return false;
    // The tap gets a pointer to the stack block, valid for the length of the call; to keep the
    // samples it must copy them.
    if (tap) tap(block, n, tapUser);
    FeedOutput(block, n);
    done += n;
  }
  return true;
}

bool SndDevice::Render(float* out, int frames) {
  if (!loopback || frames <= 0) return false;
  static const auto render =
      reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!render) return false;
  // Writes frames times GetChannels() floats, so out must have room for that many. Rendering is
  // also what moves a loopback device's sounds forward in time.
  render(static_cast<ALCdevice*>(device), out, frames);
  return true;
}

void SndDevice::SetMasterGain(float gain) {
  masterGain = std::max(gain, 0.0f);
  alListenerf(AL_GAIN, masterGain);
}

void SndDevice::SetListener(const float position[3], const float velocity[3],
                            const float forward[3], const float up[3]) {
  float p[3], v[3], o[6];
  ToMixer(position, p);
  ToMixer(velocity, v);
  // The orientation is six floats in a row, the forward vector first and then the up vector.
  ToMixer(forward, o);
  ToMixer(up, o + 3);
  alListenerfv(AL_POSITION, p);
  alListenerfv(AL_VELOCITY, v);
  alListenerfv(AL_ORIENTATION, o);
}

void SndDevice::Set3DSettings(float dopplerScale, float distanceFactor, float rolloffFactor) {
  alDopplerFactor(std::max(dopplerScale, 0.0f));
  // Velocities are in metres per second; a distance factor scales the units.
  if (distanceFactor > 0) alSpeedOfSound(343.3f * distanceFactor);
  // Kept for ApplyPlacement, which uses it for voices placed later. 2D voices stay at 0, so
  // distance doesn't weaken them.
  rolloff = std::max(rolloffFactor, 0.0f);
  for (Voice& v : voices)
    alSourcef(v.source, AL_ROLLOFF_FACTOR, v.is2D ? 0.0f : rolloff);
}

SndDevice::Voice* SndDevice::Get(SndChannel ch) {
  if (ch.index < 0 || ch.index >= static_cast<int>(voices.size())) return nullptr;
  Voice& v = voices[ch.index];
  // TakeVoice raises the generation on reuse: handle {3, 5} stops resolving once voice 3 is at
  // generation 6. Stop doesn't raise it, so a stopped voice still answers to its handle until it
  // is taken again.
  return v.generation == ch.generation ? &v : nullptr;
}

const SndDevice::Voice* SndDevice::Get(SndChannel ch) const {
  return const_cast<SndDevice*>(this)->Get(ch);
}

int SndDevice::TakeVoice() {
  int best = -1;
  for (int i = 0; i < static_cast<int>(voices.size()); i++) {
    Voice& v = voices[i];
    ALint state = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    // The first unused or stopped voice wins. When there is none, the lowest startOrder decides,
    // so a paused sound can lose its voice too. Open guarantees at least one voice, so best is
    // valid after the loop.
    if (!v.inUse || state == AL_STOPPED) {
      best = i;
      break;
    }
    if (best < 0 || v.startOrder < voices[best].startOrder) best = i;
  }
  Voice& v = voices[best];
  alSourceStop(v.source);
  alSourcei(v.source, AL_BUFFER, 0);
  if (v.stream) v.stream->voice = -1;
  const uint32_t generation = v.generation + 1;
  const unsigned source = v.source;
  // Puts the bookkeeping back to defaults. The source must be carried over because it lives as
  // long as the device, and the raised generation because it is what retires the old handles.
  v = Voice{};
  v.source = source;
  v.generation = generation;
  v.inUse = true;
  v.startOrder = ++startCounter;
  // These settings stay on a source when its sound changes, so the last sound's gain, pitch and
  // looping would leak into the next.
  alSourcef(source, AL_GAIN, 1.0f);
  alSourcef(source, AL_PITCH, 1.0f);
  alSourcei(source, AL_LOOPING, AL_FALSE);
  ApplyPlacement(v);
  return best;
}

void SndDevice::ApplyPlacement(Voice& v) {
  static const float zero[3] = {0, 0, 0};
  float p[3], vel[3];
  ToMixer(v.position, p);
  ToMixer(v.velocity, vel);
  // Relative coordinates are measured from the listener. A 2D voice sits at zero there with no
  // rolloff, while a head-relative one keeps its position and still fades with distance.
  const bool relative = v.is2D || v.headRelative;
  alSourcei(v.source, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
  alSourcefv(v.source, AL_POSITION, v.is2D ? zero : p);
  alSourcefv(v.source, AL_VELOCITY, v.is2D ? zero : vel);
  alSourcef(v.source, AL_ROLLOFF_FACTOR, v.is2D ? 0.0f : rolloff);
}

SndChannel SndDevice::Play(const SndBuffer& buffer, bool paused) {
  if (!buffer.IsOK()) return {};
  const int i = TakeVoice();
  Voice& v = voices[i];
  // The sound's own rate is the base for SetFrequency; starting with both equal matches the pitch
  // of 1 set by TakeVoice.
  v.rate = v.frequency = static_cast<float>(buffer.GetRate());
  alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer.GetId()));
  for (int s = 0; s < effectCount; s++)
    alSource3i(v.source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(slots[s]), s, AL_FILTER_NULL);
  if (!paused) alSourcePlay(v.source);
  return {i, v.generation};
}

SndChannel SndDevice::PlayStream(SndStream& stream, bool paused) {
  if (!stream.IsOK()) return {};
  // A stream has one set of buffers and one file position, so it can feed a single voice and must
  // leave the old one first.
  if (stream.voice >= 0) DetachStream(&stream);
  const int i = TakeVoice();
  Voice& v = voices[i];
  v.rate = v.frequency = static_cast<float>(stream.GetRate());
  v.stream = &stream;
  stream.voice = i;
  // Queues the first buffers before playback, since a source with an empty queue would stop at
  // once.
  stream.Start(v.source);
  for (int s = 0; s < effectCount; s++)
    alSource3i(v.source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(slots[s]), s, AL_FILTER_NULL);
  if (!paused) alSourcePlay(v.source);
  return {i, v.generation};
}

void SndDevice::DetachStream(SndStream* stream) {
  if (!stream || stream->voice < 0 || stream->voice >= static_cast<int>(voices.size())) return;
  Voice& v = voices[stream->voice];
  stream->voice = -1;
  // The voice may have been given to another sound, which must not be stopped here.
  if (v.stream != stream) return;
  alSourceStop(v.source);
  // Empties the queue, which SndStream's destructor relies on before it deletes the buffers.
  alSourcei(v.source, AL_BUFFER, 0);
  v.stream = nullptr;
  v.inUse = false;
  v.onEnd = nullptr;
}

bool SndDevice::IsValid(SndChannel ch) const {
  return Get(ch) != nullptr;
}

bool SndDevice::IsPlaying(SndChannel ch) const {
  const Voice* v = Get(ch);
  if (!v || !v->inUse) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(v->source, AL_SOURCE_STATE, &state);
  // A paused voice counts as playing here; use IsPaused to tell the two apart.
  return state == AL_PLAYING || state == AL_PAUSED || state == AL_INITIAL;
}

bool SndDevice::IsPaused(SndChannel ch) const {
  const Voice* v = Get(ch);
  if (!v || !v->inUse) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(v->source, AL_SOURCE_STATE, &state);
  // AL_INITIAL is the state of a source that was never started, as after a paused start on a fresh
  // voice.
  return state == AL_PAUSED || state == AL_INITIAL;
}

void SndDevice::Stop(SndChannel ch) {
  Voice* v = Get(ch);
  if (!v) return;
  alSourceStop(v->source);
  // The buffer stays attached, which lets Rewind play the sound again through the same handle.
  v->inUse = false;
  v->onEnd = nullptr;
}

void SndDevice::Rewind(SndChannel ch) {
  Voice* v = Get(ch);
  // Rewinding the source wouldn't move the stream's file position, so streams are left out.
  if (!v || v->stream) return;
  alSourceRewind(v->source);
  alSourcePlay(v->source);
  v->inUse = true;
}

bool SndDevice::IsHrtfOn() const {
  ALCint on = ALC_FALSE;
  alcGetIntegerv(static_cast<ALCdevice*>(device), ALC_HRTF_SOFT, 1, &on);
  return on == ALC_TRUE;
}

void SndDevice::DetachBuffer(unsigned bufferId) {
  for (Voice& v : voices) {
    // A streaming voice holds the stream's own buffers, never one of a SndBuffer.
    if (v.stream) continue;
    ALint held = 0;
    alGetSourcei(v.source, AL_BUFFER, &held);
    if (static_cast<unsigned>(held) != bufferId) continue;
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    v.inUse = false;
  }
}

void SndDevice::SetPaused(SndChannel ch, bool paused) {
  Voice* v = Get(ch);
  // The handle outlives Stop, so without the inUse test unpausing would start a stopped sound
  // again.
  if (!v || !v->inUse) return;
  if (paused) {
    ALint state = AL_STOPPED;
    alGetSourcei(v->source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourcePause(v->source);
  } else {
    alSourcePlay(v->source);
  }
}

void SndDevice::SetGain(SndChannel ch, float gain) {
  if (Voice* v = Get(ch)) alSourcef(v->source, AL_GAIN, std::max(gain, 0.0f));
}

float SndDevice::GetGain(SndChannel ch) const {
  const Voice* v = Get(ch);
  if (!v) return 0.0f;
  float g = 0;
  alGetSourcef(v->source, AL_GAIN, &g);
  return g;
}

void SndDevice::SetFrequency(SndChannel ch, float hz) {
  Voice* v = Get(ch);
  if (!v || hz <= 0) return;
  v->frequency = hz;
  // Pitch is a ratio: 22050 Hz for a sound of 44100 gives 0.5, half speed and an octave lower.
  alSourcef(v->source, AL_PITCH, hz / v->rate);
}

float SndDevice::GetFrequency(SndChannel ch) const {
  const Voice* v = Get(ch);
  return v ? v->frequency : 0.0f;
}

void SndDevice::SetLooping(SndChannel ch, bool on) {
  Voice* v = Get(ch);
  // A stream loops by its own refills, not by the mixer.
  if (v && !v->stream) alSourcei(v->source, AL_LOOPING, on ? AL_TRUE : AL_FALSE);
}

void SndDevice::SetDirectChannels(SndChannel ch, bool on) {
  if (Voice* v = Get(ch)) alSourcei(v->source, AL_DIRECT_CHANNELS_SOFT, on ? AL_TRUE : AL_FALSE);
}

void SndDevice::Set2D(SndChannel ch, bool on) {
  Voice* v = Get(ch);
  if (!v) return;
  v->is2D = on;
  ApplyPlacement(*v);
}

void SndDevice::SetHeadRelative(SndChannel ch, bool on) {
  Voice* v = Get(ch);
  if (!v) return;
  v->headRelative = on;
  ApplyPlacement(*v);
}

void SndDevice::SetPosition(SndChannel ch, const float position[3], const float velocity[3]) {
  Voice* v = Get(ch);
  if (!v) return;
  // Stored even while the voice is 2D, so Set2D(false) puts it at the last position given.
  std::copy(position, position + 3, v->position);
  std::copy(velocity, velocity + 3, v->velocity);
  ApplyPlacement(*v);
}

// Update calls this for a stream that runs out. Stop, DetachStream and reuse of the voice drop the
// callback without calling it.
void SndDevice::SetEndCallback(SndChannel ch, EndCallback callback, void* user) {
  if (Voice* v = Get(ch)) {
    v->onEnd = callback;
    v->endUser = user;
  }
}

void SndDevice::Update() {
  if (tapped) {
    const int64_t now = static_cast<int64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count());
    // Zero means no pump has happened yet, so the first call just starts the clock and mixes
    // nothing.
    if (lastPumpUs == 0) lastPumpUs = now;
    // At most half a second at once: a long stall is not made up in one go.
    int64_t due = (now - lastPumpUs) * rate / 1000000;
    if (due > rate / 2) {
      due = rate / 2;
      lastPumpUs = now;
    } else {
      // Advances by the time the whole frames cover, not to now, so the remainder carries over: at
      // 44100 Hz, 16667 us give 735 frames, the clock moves 16666 us and 1 us is left for next
      // time.
      lastPumpUs += due * 1000000 / rate;
    }
    PumpMix(static_cast<int>(due));
  }
  for (Voice& v : voices) {
    if (!v.inUse || !v.stream) continue;
    const bool left = v.stream->Refill(v.source);
    ALint state = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    if (left && state == AL_STOPPED) {
      // Ran dry between two updates: go on with what was refilled.
      alSourcePlay(v.source);
    } else if (!left && state == AL_STOPPED) {
      // Copied out and cleared before the call, so the callback finds the voice free and may start
      // a sound or destroy the stream.
      EndCallback cb = v.onEnd;
      void* user = v.endUser;
      v.stream->voice = -1;
      v.stream = nullptr;
      v.inUse = false;
      v.onEnd = nullptr;
      if (cb) cb(user);
    }
  }
}

bool SndDevice::AddEffect(int type, const int* intParams, const float* floatParams, int count,
                          float wetGain) {
  // The effect's index is also its send number on each voice, so it must stay below the sends the
  // mixer granted.
  if (!efx.ok || effectCount >= maxSends) return false;
  alGetError();
  ALuint effect = 0, slot = 0;
  efx.genEffects(1, &effect);
  efx.effecti(effect, AL_EFFECT_TYPE, type);
  for (int i = 0; i < count; i++)
    efx.effectf(effect, intParams[i], floatParams[i]);
  efx.genSlots(1, &slot);
  efx.sloti(slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect));
  efx.slotf(slot, AL_EFFECTSLOT_GAIN, std::clamp(wetGain, 0.0f, 1.0f));
  // One check covers the whole chain above. On failure effectCount is unchanged, so the next
  // attempt uses the same index.
  if (alGetError() != AL_NO_ERROR) {
    if (slot) efx.deleteSlots(1, &slot);
    if (effect) efx.deleteEffects(1, &effect);
    return false;
  }
  effects[effectCount] = effect;
  slots[effectCount] = slot;
  // Voices already playing send to the new effect too.
  for (Voice& v : voices)
    alSource3i(v.source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(slot), effectCount,
               AL_FILTER_NULL);
  effectCount++;
  return true;
}

bool SndDevice::AddDistortion(float level) {
  const int keys[] = {AL_DISTORTION_EDGE, AL_DISTORTION_GAIN};
  // The mixer rejects out-of-range parameters, which would make AddEffect undo the effect; a level
  // of 1.7 is therefore passed as 1.0.
  const float values[] = {std::clamp(level, 0.0f, 1.0f), 1.0f};
  return AddEffect(AL_EFFECT_DISTORTION, keys, values, 2, 1.0f);
}

bool SndDevice::AddReverb(float wetMix) {
  // With a count of 0 the null arrays are never read, and the reverb keeps the mixer's default
  // parameters.
  return AddEffect(AL_EFFECT_REVERB, nullptr, nullptr, 0, wetMix);
}

bool SndDevice::AddFlanger(float dryMix, float wetMix, float depth, float flangeRate) {
  (void)dryMix;  // the dry path keeps each voice's own gain
  const int keys[] = {AL_FLANGER_DEPTH, AL_FLANGER_RATE};
  const float values[] = {std::clamp(depth, 0.0f, 1.0f), std::clamp(flangeRate, 0.0f, 10.0f)};
  return AddEffect(AL_EFFECT_FLANGER, keys, values, 2, wetMix);
}
