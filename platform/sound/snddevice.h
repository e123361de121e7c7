// SndDevice: the one sound output of the process, with its pool of voices
// (channels), the listener, the master gain and the effects on the whole mix.
// Voices are handed out as generation-checked handles: a voice that was
// reused for another sound no longer answers to an old handle. Positions are
// in the system's left-handed frame (x right, y up, z forward). Main thread
// only; stream refills and stream ends happen in Update.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SndBuffer;
class SndStream;

enum class SndOutput {
  Default,   // the system's default device
  NoSound,   // mixes into nothing: sounds load and play silently
  Loopback,  // mixes into memory on request (Render)
  // Mixes into memory as time passes (Update), hands each block of the mix to the tap and
  // plays it on the system's default device when there is one: the whole mix can be recorded.
  Tapped,
};

struct SndChannel {
  int index = -1;
  uint32_t generation = 0;
  bool IsNull() const { return index < 0; }
};

class SndDevice {
 public:
  static constexpr int kMaxVoices = 240;
  static constexpr int kMaxEffects = 3;
  using EndCallback = void (*)(void* user);
  // frames of interleaved stereo floats of the mix.
  using MixTap = void (*)(const float* mix, int frames, void* user);

  // Opens the device (only one may be open). voices: the size of the pool,
  // kept to 1..kMaxVoices. Null with the reason in *error.
  static std::unique_ptr<SndDevice> Open(SndOutput output, int voices, std::string* error);
  // For tests: while on, a Default open gives a loopback device of `channels` outputs (1, 2,
  // 4, 6 for 5.1 or 8 for 7.1; others give stereo).
  static void SetLoopbackOverride(bool on, int rate = 44100, int channels = 2);
  static SndDevice* Current();

  ~SndDevice();
  SndDevice(const SndDevice&) = delete;
  SndDevice& operator=(const SndDevice&) = delete;

  bool IsLoopback() const { return loopback; }
  int GetRate() const { return rate; }
  // Outputs of the mix (loopback devices: as asked; the system's device counts as stereo).
  int GetChannels() const { return channels; }
  int GetVoiceCount() const { return static_cast<int>(voices.size()); }
  // Whether the output renders through head-related filters.
  bool IsHrtfOn() const;
  // Voices still holding the buffer let go of it (before the buffer goes).
  void DetachBuffer(unsigned bufferId);
  // Loopback devices: mixes frames of interleaved floats (GetChannels per frame) into out.
  bool Render(float* out, int frames);
  // Tapped devices: the tap (null: none) sees every block of the mix from now on.
  void SetMixTap(MixTap tap, void* user);
  bool IsTapped() const { return tapped; }
  // Tapped devices: mixes that many frames now, for the tap and the output; Update mixes the
  // frames that real time has made due.
  bool PumpMix(int frames);
  bool HasTappedOutput() const { return outputContext != nullptr; }

  void SetMasterGain(float gain);
  float GetMasterGain() const { return masterGain; }
  void SetListener(const float position[3], const float velocity[3], const float forward[3],
                   const float up[3]);
  void Set3DSettings(float dopplerScale, float distanceFactor, float rolloffFactor);

  // A free voice, else the one started longest ago, plays the sound; a
  // paused start waits for SetPaused(false).
  SndChannel Play(const SndBuffer& buffer, bool paused);
  SndChannel PlayStream(SndStream& stream, bool paused);

  bool IsValid(SndChannel ch) const;
  bool IsPlaying(SndChannel ch) const;
  bool IsPaused(SndChannel ch) const;
  void Stop(SndChannel ch);
  // Starts the voice's sound again from its beginning.
  void Rewind(SndChannel ch);
  void SetPaused(SndChannel ch, bool paused);
  void SetGain(SndChannel ch, float gain);
  float GetGain(SndChannel ch) const;
  // Plays at hz samples per second whatever the sound's own rate.
  void SetFrequency(SndChannel ch, float hz);
  float GetFrequency(SndChannel ch) const;
  void SetLooping(SndChannel ch, bool on);
  // A multichannel sound's channels go straight to the speakers of the same name.
  void SetDirectChannels(SndChannel ch, bool on);
  // 2D: no position, heard straight ahead; 3D: placed by SetPosition.
  void Set2D(SndChannel ch, bool on);
  void SetHeadRelative(SndChannel ch, bool on);
  void SetPosition(SndChannel ch, const float position[3], const float velocity[3]);
  // Called from Update once the stream on this voice has played out.
  void SetEndCallback(SndChannel ch, EndCallback callback, void* user);

  // Per frame: refills streams and reports the ends of streams.
  void Update();

  // Effects on the whole mix, each on an effect send of every voice (the
  // wet part; the dry sound stays); false when the mixer lacks them or all
  // effect slots are used.
  bool AddDistortion(float level);
  bool AddReverb(float wetMix);
  bool AddFlanger(float dryMix, float wetMix, float depth, float rate);
  int GetEffectCount() const { return effectCount; }

  // A stream that goes stops its voice first.
  void DetachStream(SndStream* stream);

 private:
  struct Voice {
    unsigned source = 0;
    uint32_t generation = 1;
    uint64_t startOrder = 0;
    bool inUse = false;
    bool is2D = false;
    bool headRelative = false;
    float rate = 44100.0f;
    float frequency = 44100.0f;
    float position[3] = {};
    float velocity[3] = {};
    SndStream* stream = nullptr;
    EndCallback onEnd = nullptr;
    void* endUser = nullptr;
  };

  SndDevice() = default;
  Voice* Get(SndChannel ch);
  const Voice* Get(SndChannel ch) const;
  int TakeVoice();
  void ApplyPlacement(Voice& v);
  bool AddEffect(int type, const int* intParams, const float* floatParams, int count,
                 float wetGain);

  void OpenTappedOutput();
  void FeedOutput(const float* mix, int frames);

  void* device = nullptr;
  void* context = nullptr;
  bool loopback = false;
  bool tapped = false;
  MixTap tap = nullptr;
  void* tapUser = nullptr;
  // The real device that plays a tapped mix: its context, one source and its buffers.
  void* outputDevice = nullptr;
  void* outputContext = nullptr;
  unsigned outputSource = 0;
  unsigned outputBuffers[4] = {};
  int64_t lastPumpUs = 0;
  int rate = 44100;
  int channels = 2;
  float masterGain = 1.0f;
  float rolloff = 1.0f;
  uint64_t startCounter = 0;
  std::vector<Voice> voices;
  unsigned effects[kMaxEffects] = {};
  unsigned slots[kMaxEffects] = {};
  int effectCount = 0;
  int maxSends = 0;
};
